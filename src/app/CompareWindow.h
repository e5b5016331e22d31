// CompareWindow: "File > Compare with...": a second archive beside the shown one, in a window of
// its own. Its picture shows the same image of the same item (matched by name as the diff
// matches them) from the second archive, and follows the main window's item, bars, gamma, Zoom
// and view scale; "Mark changed pixels" paints the pixels that differ from the main picture's
// image. The diff of the two archives (the core's) also tells the all-images window which images
// differ. The main window is only read: closing the comparison leaves it as it was.
// May touch: the main window (read only), the core's session, diff and palette, and Qt.
#pragma once

#include "Comparison.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QScrollArea;
class TMForm;
class WindowExtras;

class CompareWindow : public QWidget {
public:
    // Compares the main window's archive at `path_a` with the archive at `path_b` (the file
    // system's bytes). Throws Exception with the text to show when either cannot be read.
    CompareWindow(TMForm& form, WindowExtras& extras, const std::string& path_a,
                  const std::string& path_b);

    // The main window's item, image, gamma, Zoom or view may have changed: the picture follows.
    void follow();
    // Image `index` of main item `item` draws otherwise in the second archive (changed, added or
    // removed, or the item is missing there).
    bool image_differs(int item, int32_t index) const;

    const std::string& path() const { return path_b_; }
    // The item of the second archive shown (-1 for none) and its image.
    int32_t item() const { return comparison_.item(); }
    int32_t image() const { return image_; }
    // The picture as painted at view scale 1: the image in true colour, changed pixels marked.
    const QImage& picture() const { return picture_; }
    QCheckBox* mark() const { return mark_; }
    QLabel* note() const { return note_; }
    // The colour of a marked pixel.
    static constexpr QRgb mark_colour = 0xffff00ff;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    TMForm& form_;
    WindowExtras& extras_;
    std::string path_b_;
    Comparison comparison_;
    QLabel* picture_label_;
    QScrollArea* scroll_;
    QCheckBox* mark_;
    QLabel* note_;
    QImage picture_;
    int32_t image_ = -1;
    bool placed_ = false;
};
