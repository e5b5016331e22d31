// PictureBox: the bitmap is turned into a true-colour image once per change (a colour look-up
// per pixel, a fill for a row of one index), so that painting is a plain copy, even during a drag
// of a bar; the image is drawn pixel for pixel, never smoothed, and the control paints all of its
// area itself.
#include "PictureBox.h"

#include "PictureView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cstring>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted here, so nothing is drawn below the picture first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize PictureBox::drawn_size() const {
    const QSize frame = view_ ? view_->frame_size() : QSize();
    // A frame of a damaged or hostile archive's bounding box may be enormous: past a picture of
    // 16 Mi pixels (64 MiB with its true-colour copy) it is cut at the control's size instead.
    if (int64_t(frame.width()) * frame.height() > max_drawn_pixels) return size();
    return size().expandedTo(frame);
}

int32_t PictureBox::Width() const {
    return drawn_size().width();
}

int32_t PictureBox::Height() const {
    return drawn_size().height();
}

void PictureBox::Repaint() {
    stale_ = true;
    update();
    if (on_repaint) on_repaint();
}

void PictureBox::set_highlight_index(int index) {
    if (index == highlight_) return;
    highlight_ = index;
    stale_ = true;
    update();
}

void PictureBox::set_transparent_index(int index) {
    if (index == transparent_) return;
    transparent_ = index;
    Repaint();
}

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

const QImage& PictureBox::shown() {
    if (stale_) convert();
    return shown_;
}

void PictureBox::convert() {
    stale_ = false;
    const TBitmap* bitmap = HasBitmap() ? &Bitmap() : nullptr;
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) {
        shown_ = QImage();
        return;
    }
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    const QImage::Format format =
        transparent_ < 0 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    if (shown_.size() != QSize(width, height) || shown_.format() != format)
        shown_ = QImage(width, height, format);
    if (shown_.isNull()) return; // no memory: nothing is painted
    std::array<QRgb, 256> colors;
    for (size_t i = 0; i < colors.size(); ++i) {
        const PALETTEENTRY& entry = bitmap->ColorTable()[i];
        colors[i] = qRgb(entry.red, entry.green, entry.blue);
    }
    if (transparent_ >= 0 && transparent_ < 256) colors[size_t(transparent_)] = qRgba(0, 0, 0, 0);
    if (highlight_ >= 0 && highlight_ < 256) colors[size_t(highlight_)] = highlight_colour;
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = bitmap->ScanLine(row);
        auto* out = reinterpret_cast<QRgb*>(shown_.scanLine(row));
        // Most rows of a unit's picture are background only; finding that out and filling the
        // row costs a fraction of a look-up per pixel.
        if (std::memcmp(in, in + 1, size_t(width - 1)) == 0) {
            std::fill_n(out, width, colors[in[0]]);
            continue;
        }
        for (int x = 0; x < width; ++x)
            out[x] = colors[in[x]];
    }
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (view_ && view_->active()) return view_->paint(painter, event->region());
    // On a screen of more than one device pixel per pixel each bitmap pixel becomes a block of
    // device pixels of its own colour.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QImage& image = shown();
    QRegion rest = event->region();
    if (!image.isNull()) {
        painter.drawImage(QPoint(0, 0), image);
        rest -= QRect(QPoint(0, 0), image.size());
    }
    // Beside and below a bitmap smaller than the control (none yet, or the control has grown
    // since the last redraw) lies the window's background.
    for (const QRect& r : rest)
        painter.fillRect(r, palette().window());
}
