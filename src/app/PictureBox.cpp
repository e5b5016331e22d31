// PictureBox: copies the bitmap's rows into a QImage of Format_Indexed8 and draws it, pixel for
// pixel, never smoothed.
#include "PictureBox.h"

#include <QImage>
#include <QPainter>

#include <cstring>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

QImage PictureBox::picture() const {
    if (!HasBitmap()) return {};
    const TBitmap& bitmap = const_cast<PictureBox*>(this)->Bitmap();
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return {};
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_Indexed8);
    if (image.isNull()) return {};
    QList<QRgb> colors;
    colors.reserve(256);
    for (const PALETTEENTRY& entry : bitmap.ColorTable())
        colors.push_back(qRgb(entry.red, entry.green, entry.blue));
    image.setColorTable(colors);
    for (int row = 0; row < bitmap.Height(); ++row)
        std::memcpy(image.scanLine(row), bitmap.ScanLine(row), size_t(bitmap.Width()));
    return image;
}

void PictureBox::paintEvent(QPaintEvent*) {
    const QImage image = picture();
    if (image.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPoint(0, 0), image);
}
