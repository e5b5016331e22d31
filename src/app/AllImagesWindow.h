// AllImagesWindow: every image of the loaded item in one window beside the main one, as a grid
// of cells at the item's frame size (doubled with Zoom), laid out as the sprite sheet is
// (SheetLayout): azimuth rows by frame (or slope) columns, the standing images in a row of their
// own, and a last row for the images no bar position reaches; each cell labelled with its
// image's name (in italics for an image no bar reaches), drawn crisp at the largest whole scale
// that fits. A click on a cell, or Enter on the cell chosen with the arrow keys, shows its
// image in the main picture (the view state's show_image); Esc closes the window. It observes
// the view state: the grid follows the item, gamma, Zoom, the colours and the image shown, and
// marks the images that draw otherwise while a comparison is on. At its first showing it is placed
// wholly on the main window's screen, beside the main window where there is room, and sized to show
// the widest row when the screen allows; where neither side has room for that, it takes the wider
// room beside the main window (or, with too little there, beside its picture) and no more, and
// scrolls. Until the person resizes it, it is sized anew for each item. May touch: the view state,
// the session's renderer and palette (read only), the main window's geometry (to be placed beside
// it), and Qt.
#pragma once

#include "ViewState.h"

#include <QImage>
#include <QRect>
#include <QScrollArea>
#include <QStaticText>

#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

class AllImagesWindow : public QScrollArea, public ViewObserver {
public:
    struct Cell {
        int32_t image;
        int row;
        int column;
        bool unreached;    // no bar position shows it
        bool differs;      // draws otherwise in the compared archive
        QImage picture;    // the image as drawn, in true colour
        QString name;      // its label
        QStaticText label; // the name laid out once, in italics for an image no bar reaches
    };

    // The name of item `row` as the list shows it.
    using ItemName = std::function<QString(int row)>;
    // Image `index` of item `item` draws otherwise in the archive compared with.
    using Differs = std::function<bool(int32_t item, int32_t index)>;

    // A window of its own over `main`, placed beside it and its `picture` at its first showing.
    AllImagesWindow(QWidget& main, const QWidget& picture, ViewState& state, ItemName item_name,
                    Differs differs);
    ~AllImagesWindow() override;

    // The item, gamma, Zoom or the image shown may have changed: the grid follows.
    void follow();
    // The same, drawn anew.
    void refresh();

    void changed(const ViewState& state, Parts parts) override;

    const std::vector<Cell>& cells() const { return cells_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // Screen pixels per bitmap pixel.
    int scale() const { return scale_; }
    int32_t selected() const { return selected_; }
    // Where the picture of image `index` is painted in the grid widget (empty for none).
    QRect picture_rect(int32_t index) const;
    // The area of image `index`'s cell that shows it: its picture, label and selection frame.
    QRect cell_rect(int32_t index) const;
    // Shows image `index` in the main window, as a click on its cell does.
    void choose(int32_t index);
    // The window keeps the place it was given, instead of being placed at its first showing.
    void keep_place() { placed_ = true; }
    bool was_shown() const { return shown_once_; }
    // How many cells the grid's last paint drew.
    int painted_cells() const;
    QWidget* grid() const { return grid_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class CellGrid;
    void rebuild();
    void fit();
    void move_selection(int rows, int columns);
    // Makes `index` the selected image, repainting its cell and the one selected before.
    void select(int32_t index);
    const Cell* cell_at(int row, int column) const;
    const Cell* cell_of(int32_t index) const;
    QSize cell_size() const { return cell_; }
    QSize cell_size(int scale) const;
    // The cells' places looked up by image and by grid position, and the cell size, made anew
    // whenever the cells or the scale change.
    void index_cells();
    // The client size that shows every cell at scale 1, the widest row whole.
    QSize wanted_size() const;
    // Sized for wanted_size and moved wholly onto the main window's screen, beside it where
    // there is room.
    void place();

    QWidget& main_;
    const QWidget& picture_;
    ViewState& state_;
    ItemName item_name_;
    Differs differs_;
    QWidget* grid_;
    std::vector<Cell> cells_;
    std::vector<int> cell_of_image_; // image index -> index into cells_, -1 for none
    std::vector<int> cell_at_;       // row * columns_ + column -> index into cells_, -1 for none
    QSize cell_;
    int label_height_ = 0; // the grid font's line height, measured once per rebuild
    int rows_ = 0;
    int columns_ = 0;
    QSize frame_;
    int scale_ = 1;
    int32_t selected_ = -1;
    bool placed_ = false;
    QSize placed_size_; // the client size place() gave it last
    bool shown_once_ = false;
    // What the cells were drawn for: archive, item, image count, gamma, zoom, background, shadow.
    std::tuple<const void*, int, int32_t, int, bool, int, int> drawn_for_{};
};
