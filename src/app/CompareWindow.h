// CompareWindow: "File > Compare with...": a second archive beside the shown one, in a window of
// its own. Its picture shows the same image of the same item (matched by name as the diff
// matches them) from the second archive, and follows the view state's item, image, gamma, Zoom
// and view scale; "Mark changed pixels" (the state's mark_changed) paints the pixels that differ
// from the main picture's image. The comparison itself is the state's: the window closes when it
// ends (another archive opened), and closing the window ends it, leaving the rest as it was.
// May touch: the view state, the core's Comparison, the main window's geometry (to be placed
// beside it), and Qt.
#pragma once

#include "Comparison.h"
#include "ViewState.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QScrollArea;

class CompareWindow : public QWidget, public ViewObserver {
public:
    // A window of its own over `main` for `comparison`, open on the archive at `path_b` (the
    // file system's bytes).
    CompareWindow(QWidget& main, ViewState& state, std::shared_ptr<Comparison> comparison,
                  const std::string& path_b);
    ~CompareWindow() override;
    // The state compares now: the window follows it from here on.
    void start();

    // The state's item, image, gamma, Zoom or view may have changed: the picture follows.
    void follow();
    // Image `index` of main item `item` draws otherwise in the second archive (changed, added or
    // removed, or the item is missing there).
    bool image_differs(int item, int32_t index) const;

    const std::string& path() const { return path_b_; }
    // The item of the second archive shown (-1 for none) and its image.
    int32_t item() const { return comparison_->item(); }
    int32_t image() const { return image_; }
    // The picture as painted at view scale 1: the image in true colour, changed pixels marked.
    const QImage& picture() const { return picture_; }
    QCheckBox* mark() const { return mark_; }
    QLabel* note() const { return note_; }
    // The colour of a marked pixel.
    static constexpr QRgb mark_colour = 0xffff00ff;

    void changed(const ViewState& state, Parts parts) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    QWidget& main_;
    ViewState& state_;
    std::string path_b_;
    std::shared_ptr<Comparison> comparison_;
    bool started_ = false;
    QLabel* picture_label_;
    QScrollArea* scroll_;
    QCheckBox* mark_;
    QLabel* note_;
    QImage picture_;
    int32_t image_ = -1;
    bool placed_ = false;
};
