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

PixelTooltip::PixelTooltip(PictureBox& box, const PictureView& view, ViewState& state)
    : QObject(&box), box_(box), view_(view), state_(state) {
    box.setMouseTracking(true);
    box.installEventFilter(this);
    state_.add_observer(*this);
}

PixelTooltip::~PixelTooltip() {
    state_.remove_observer(*this);
}

void PixelTooltip::changed(const ViewState& state, Parts parts) {
    if ((parts & part::status) == 0) return;
    const QString now = QString::fromStdString(state.pixel_line());
    if (now == text_) return;
    // A pixel line taken away by a change of what is shown takes its tooltip with it.
    if (now.isEmpty() && !text_.isEmpty()) QToolTip::hideText();
    text_ = now;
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

bool PixelTooltip::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &box_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        state_.set_pixel_line(text_at(move->position().toPoint()).toStdString());
        if (text_.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(move->globalPosition().toPoint(), text_, &box_);
    } else if (event->type() == QEvent::Leave) {
        state_.set_pixel_line(std::string());
        QToolTip::hideText();
    } else if (event->type() == QEvent::ToolTip) {
        return true; // the pixel's own text, not the control's
    }
    return QObject::eventFilter(watched, event);
}
