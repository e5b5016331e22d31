// PixelInspector: the bitmap pixel comes from the view's mapping, the kind from the image's row
// spans (PixelProbe), the index and colour from the bitmap as drawn.
#include "PixelInspector.h"

#include "FSUarchive.h"
#include "PictureBox.h"
#include "PictureView.h"
#include "PixelProbe.h"

#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>

// Watches the picture control's events and turns each mouse move into a tooltip about the pixel
// under the cursor. The view maps the point to a bitmap pixel, dividing by the zoom gives the
// item's pixel for the probe, and the index and colour come from the bitmap. Mouse tracking is
// switched on because moves without a pressed button would otherwise not arrive.
PixelInspector::PixelInspector(PictureBox& box, const PictureView& view)
    : QObject(&box), box_(box), view_(view) {
    box.setMouseTracking(true);
    box.installEventFilter(this);
}

QString PixelInspector::text_at(QPoint point) const {
    if (!shown || !box_.HasBitmap()) return {};
    const Shown now = shown();
    // Also guards what follows: the image number must exist in the archive before it is probed,
    // and a zoom of 0 would divide by zero.
    if (!now.fsu || now.image < 0 || now.image >= now.fsu->image_count || now.zoom < 1) return {};
    const std::optional<QPoint> at = view_.bitmap_at(point);
    if (!at) return {};
    TBitmap& bitmap = box_.Bitmap();
    if (at->x() >= bitmap.Width() || at->y() >= bitmap.Height()) return {};
    // With a zoom of 2, bitmap pixels 6 and 7 both belong to item pixel 3.
    const int x = at->x() / now.zoom, y = at->y() / now.zoom;
    const PixelProbe probe = probe_pixel(*now.fsu, now.image, x, y);
    int index = bitmap.ScanLine(at->y())[at->x()];
    // The bitmap may be drawn with another background index than the one given in Shown. Replacing
    // it before the table look-up keeps index and colour in agreement.
    if (probe.kind == PixelKind::background && now.background >= 0) index = now.background;
    const PALETTEENTRY& c = bitmap.ColorTable()[size_t(index)];
    const char* kind = probe.kind == PixelKind::sprite   ? "sprite pixel"
                       : probe.kind == PixelKind::shadow ? "shadow pixel"
                                                         : "background";
    const QString hex = QStringLiteral("#%1%2%3")
                            .arg(c.red, 2, 16, QLatin1Char('0'))
                            .arg(c.green, 2, 16, QLatin1Char('0'))
                            .arg(c.blue, 2, 16, QLatin1Char('0'))
                            .toUpper();
    // Widened to 64 bits before adding, so that an extreme x_min or y_min cannot overflow.
    return QStringLiteral("column %1, row %2\nindex %3, RGB %4 %5 %6, %7\n%8")
        .arg(int64_t(now.fsu->x_min) + x)
        .arg(int64_t(now.fsu->y_min) + y)
        .arg(index)
        .arg(c.red)
        .arg(c.green)
        .arg(c.blue)
        .arg(hex, QLatin1String(kind));
}

bool PixelInspector::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &box_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        text_ = text_at(move->position().toPoint());
        if (text_.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(move->globalPosition().toPoint(), text_, &box_);
    } else if (event->type() == QEvent::Leave) {
        // Cleared along with the tooltip, so the stored text never outlasts what is on screen.
        text_.clear();
        QToolTip::hideText();
    } else if (event->type() == QEvent::ToolTip) {
        return true; // the inspector's own text, not the control's
    }
    return QObject::eventFilter(watched, event);
}
