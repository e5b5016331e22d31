// PictureView: how the picture control shows its bitmap when asked for more than the plain copy:
// a whole-number view scale of 1x to 8x (each bitmap pixel a block, never smoothed), the item's
// frame at the top-left or centred, scroll bars when the scaled frame is larger than the control,
// and a light and dark checkerboard behind the picture's transparent index. Painting only: the
// bitmap, what the renderer draws and what is exported stay as they are. Scale, centring and
// checkerboard are the view state's: the setters change the state, and the view follows it.
// May touch: the picture control, the view state, and Qt.
#pragma once

#include "ViewSettings.h"
#include "ViewState.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class PictureBox;
class QPainter;
class QRegion;
class QScrollBar;

class PictureView : public QObject, public ViewObserver {
public:
    static constexpr int min_scale = ViewSettings::min_scale;
    static constexpr int max_scale = ViewSettings::max_scale;
    static constexpr int checker_square = 8; // pixels of the screen

    // The part of the bitmap the item's images are drawn in, and the palette index of the
    // background around it (-1 while there is none).
    struct Frame {
        QSize size;
        int background = -1;
    };

    PictureView(PictureBox& box, ViewState& state);
    ~PictureView() override;

    // Asked at every paint and layout; without it, or with an empty size, the frame is the
    // whole bitmap.
    std::function<Frame()> frame;

    int scale() const { return scale_; }
    // Held to 1 to 8; the point in the middle of what is seen stays there.
    void set_scale(int scale);
    bool centred() const { return centred_; }
    void set_centred(bool centred);
    bool checker() const { return checker_; }
    // Draws the picture's transparent index as the checkerboard.
    void set_checker(bool checker);
    // The frame's size as `frame` gives it (empty without it).
    QSize frame_size() const { return frame ? frame().size : QSize(); }
    // Anything but the plain copy of the bitmap at the top-left: also a frame larger than the
    // control at 1x, which scrolls as it does at every other scale.
    bool active() const { return scale_ != 1 || centred_ || checker_ || overflows(); }
    // Whether the frame at the scale shown is larger than the control, or scroll bars show.
    bool overflows() const;

    // The bitmap pixel shown at `point` of the control, none outside the frame.
    std::optional<QPoint> bitmap_at(QPoint point) const;
    // Where the frame's top-left pixel is painted, and the frame's size on the screen.
    QRect target() const;
    // The scroll bars, for tests and the keyboard; hidden while the frame fits.
    QScrollBar* horizontal() const { return horizontal_; }
    QScrollBar* vertical() const { return vertical_; }

    void paint(QPainter& painter, const QRegion& region);
    // The frame or the control's size has changed: the scroll bars follow.
    void layout();

    void changed(const ViewState& state, Parts parts) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect content() const;
    QSize viewport() const;
    void apply_scale(int scale);
    void apply_centred(bool centred);
    void apply_checker(bool checker);
    void repaint_view();

    PictureBox& box_;
    ViewState& state_;
    QScrollBar* horizontal_;
    QScrollBar* vertical_;
    int scale_ = 1;
    bool centred_ = false;
    bool checker_ = false;
    QSize shown_; // the frame's size on the screen at the last layout
};
