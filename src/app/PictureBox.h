// PictureBox: the picture control img. It owns the picture's 8-bit bitmap (through TImage) and
// shows it unscaled at its top-left corner in the bitmap's own colours.
#pragma once

#include "TImage.h"

#include <QWidget>

class PictureBox : public QWidget, public TImage {
public:
    explicit PictureBox(QWidget* parent);

    int32_t Width() const override { return width(); }
    int32_t Height() const override { return height(); }

    // What the control shows now: the bitmap as an indexed image with its colour table, or a
    // null image while there is no bitmap or it is empty.
    QImage picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
