// PixelTooltip: the bitmap pixel comes from the view's mapping, what is said of it from the
// session's pixel report.
#include "PixelTooltip.h"

#include "FSUarchive.h"
#include "PictureBox.h"
#include "PictureView.h"
#include "PixelReport.h"

#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>

// Filters the picture control's events: each move is mapped through the view to a bitmap pixel,
// report_pixel examines it, and describe turns the report into the tooltip's text. An empty text
// at any stage hides the tooltip.
PixelTooltip::PixelTooltip(PictureBox& box, const PictureView& view)
    : QObject(&box), box_(box), view_(view) {
    box.setMouseTracking(true);
    box.installEventFilter(this);
}

QString PixelTooltip::text_at(QPoint point) const {
    if (!shown || !box_.HasBitmap()) return {};
    const Shown now = shown();
    // Only the archive is checked here, because it is dereferenced below; a missing report covers
    // the other cases.
    if (!now.fsu) return {};
    const std::optional<QPoint> at = view_.bitmap_at(point);
    if (!at) return {};
    // The position is passed in bitmap pixels, not divided by the zoom, which goes along as 0 for
    // 1 and 1 for 2.
    const std::optional<PixelReport> report = report_pixel(
        *now.fsu, now.image, now.zoom - 1, box_.Bitmap(), at->x(), at->y(), now.background);
    if (!report) return {};
    return QString::fromStdString(describe(*report));
}

// Moves and leaves are passed on after use, so the control still receives them; only its tooltip
// request is consumed.
bool PixelTooltip::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &box_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        text_ = text_at(move->position().toPoint());
        if (text_.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(move->globalPosition().toPoint(), text_, &box_);
    } else if (event->type() == QEvent::Leave) {
        text_.clear();
        QToolTip::hideText();
    } else if (event->type() == QEvent::ToolTip) {
        return true; // the pixel's own text, not the control's
    }
    return QObject::eventFilter(watched, event);
}
