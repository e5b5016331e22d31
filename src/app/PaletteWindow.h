// PaletteWindow: "View > Palette" (F3): the 256 colours of the palette after gamma as a 16 x 16
// grid, the background and shadow indices of config.ini and the transparent (254) and shadow
// (253) codes marked with a letter; hovering a colour names its index and RGB and hex values
// (as a tooltip and in the line below the grid); a click on a colour paints every pixel of that
// index in the picture in magenta until the same colour is clicked again (or Esc). It follows
// gamma changes. "Save palette..." writes the colours as a palette file for other editors. The
// hover line and the marked colour are the view state's (palette_line, the view's highlight),
// so the line goes when the display changes under it.
// May touch: the view state, the session's palette (read only), Qt, and the person through Ui.
#pragma once

#include "ViewState.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class PaletteSave;
class QLabel;
class QPushButton;
class Ui;

class PaletteWindow : public QWidget, public ViewObserver {
public:
    // A window of its own over `owner`.
    PaletteWindow(QWidget& owner, ViewState& state, Ui& ui);

    // The colours as the picture shows them now; repaints when they have changed.
    void follow();

    static constexpr int swatch = 22; // pixels of one colour's square
    const std::array<QColor, 256>& colours() const { return colours_; }
    // The index under `at` in the grid widget's coordinates, -1 outside.
    static int index_at(QPoint at);
    // Where index `i` is in the grid widget.
    static QRect swatch_rect(int i);
    // "144: RGB 120, 130, 110 (#78826E), background" and the like.
    QString describe(int index) const;
    // Toggles the picture's highlight of `index`.
    void choose(int index);
    QWidget* grid() const { return grid_; }
    bool was_shown() const { return shown_once_; }
    QLabel* line() const { return line_; }
    QPushButton* save_button() const { return save_button_; }
    ~PaletteWindow() override;

    void changed(const ViewState& state, Parts parts) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class PaletteGrid;
    QString mark(int index) const;

    ViewState& state_;
    Ui& ui_;
    QWidget* grid_;
    QLabel* line_;
    QPushButton* save_button_;
    std::unique_ptr<PaletteSave> save_;
    std::array<QColor, 256> colours_{};
    bool shown_once_ = false;
};
