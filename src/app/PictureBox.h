// PictureBox: the picture control img. It owns the picture's 8-bit bitmap (through TImage) and
// shows it unscaled at its top-left corner in the bitmap's own colours, or as its PictureView
// shows it while the view's scale, centring or checkerboard is on.
#pragma once

#include "TImage.h"

#include <QImage>
#include <QWidget>

#include <functional>

class PictureView;

class PictureBox : public QWidget, public TImage {
public:
    explicit PictureBox(QWidget* parent);

    // The size the picture is drawn at: the control's, or the view's frame where that is
    // larger, so that a frame larger than the control is drawn whole and scrolls.
    int32_t Width() const override;
    int32_t Height() const override;
    static constexpr int64_t max_drawn_pixels = int64_t(1) << 24;

    // The bitmap (its pixels or its colours) has changed: the control paints it anew.
    void Repaint();

    // The bitmap as an indexed image with its colour table, or a null image while there is no
    // bitmap or it is empty.
    QImage picture() const;
    // What the control paints: the bitmap in true colour, made when it was last changed.
    const QImage& shown();

    // The view that paints the picture while it is active; none by default.
    void set_view(PictureView* view) { view_ = view; }
    // A palette index shown as transparent (what lies below shows through), or -1 for none;
    // the image is then made with an alpha channel.
    void set_transparent_index(int index);
    int transparent_index() const { return transparent_; }
    // A palette index whose pixels are painted in `highlight_colour`, so that they stand out
    // (the palette window's choice), or -1 for none. Only the painting changes, not the bitmap.
    void set_highlight_index(int index);
    int highlight_index() const { return highlight_; }
    static constexpr QRgb highlight_colour = 0xffff00ff; // opaque magenta
    // Called by every Repaint, after the bitmap has been marked changed.
    std::function<void()> on_repaint;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize drawn_size() const;
    void convert();

    QImage shown_;
    bool stale_ = true;
    PictureView* view_ = nullptr;
    int transparent_ = -1;
    int highlight_ = -1;
};
