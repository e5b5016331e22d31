// PictureBox: the picture control img. It owns the picture's 8-bit bitmap (through TImage) and
// shows it unscaled at its top-left corner in the bitmap's own colours.
#pragma once

#include "TImage.h"

#include <QImage>
#include <QWidget>

class PictureBox : public QWidget, public TImage {
public:
    explicit PictureBox(QWidget* parent);

    int32_t Width() const override { return width(); }
    int32_t Height() const override { return height(); }

    // The bitmap (its pixels or its colours) has changed: the control paints it anew.
    void Repaint();

    // The bitmap as an indexed image with its colour table, or a null image while there is no
    // bitmap or it is empty.
    QImage picture() const;
    // What the control paints: the bitmap in true colour, made when it was last changed.
    const QImage& shown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void convert();

    QImage shown_;
    bool stale_ = true;
};
