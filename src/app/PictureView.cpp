// PictureView: the frame is cut from the bitmap the control already converts, scaled by the
// painter without smoothing, and placed by the scroll bars or in the middle; what lies around it
// is the background's colour or the checkerboard.
#include "PictureView.h"

#include "PictureBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Scales, places and scrolls the picture inside its control. The setters write to the view state;
// its report comes back through changed(), and the apply methods take over what differs, lay out
// the scroll bars and ask for a repaint. The bars' values are the scroll position itself: target()
// turns them into the picture's place, which paint() and bitmap_at() share, so that what is seen
// and what is pointed at agree. Resizing and the wheel arrive through an event filter on the
// control.
QBrush checker_brush() {
    const int n = PictureView::checker_square;
    // One tile holds two squares across and two down, 16 x 16 pixels; the brush repeats it from
    // the control's corner, so the pattern stays put while the picture scrolls.
    QPixmap tile(2 * n, 2 * n);
    tile.fill(QColor(204, 204, 204));
    QPainter p(&tile);
    p.fillRect(n, 0, n, n, QColor(153, 153, 153));
    p.fillRect(0, n, n, n, QColor(153, 153, 153));
    p.end();
    return QBrush(tile);
}

} // namespace

PictureView::PictureView(PictureBox& box, ViewState& state)
    : QObject(&box), box_(box), state_(state) {
    horizontal_ = new QScrollBar(Qt::Horizontal, &box);
    vertical_ = new QScrollBar(Qt::Vertical, &box);
    horizontal_->setObjectName(QStringLiteral("img_horizontal"));
    vertical_->setObjectName(QStringLiteral("img_vertical"));
    for (QScrollBar* bar : {horizontal_, vertical_}) {
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::valueChanged, &box, [this] { box_.update(); });
    }
    box.set_view(this);
    box.installEventFilter(this);
    state_.add_observer(*this);
    // The settings the state already holds are taken over here; a value equal to the member's
    // default returns at once.
    apply_scale(state_.view().scale);
    apply_centred(state_.view().centre);
    apply_checker(state_.view().checkerboard);
}

PictureView::~PictureView() {
    state_.remove_observer(*this);
}

void PictureView::set_scale(int scale) {
    state_.set_scale(scale);
}

void PictureView::set_centred(bool centred) {
    state_.set_centre(centred);
}

void PictureView::set_checker(bool checker) {
    state_.set_checkerboard(checker);
}

void PictureView::changed(const ViewState& state, Parts parts) {
    if ((parts & part::view) == 0) return;
    apply_scale(state.view().scale);
    apply_centred(state.view().centre);
    apply_checker(state.view().checkerboard);
}

void PictureView::apply_scale(int scale) {
    scale = ViewSettings::held_scale(scale);
    if (scale == scale_) return;
    // The content point in the middle of the viewport, before and after.
    const QSize seen = viewport();
    // The bar's value counts screen pixels, so dividing by the old scale gives a bitmap position,
    // and scale_ must not change before this. At 2x with the bar at 100 and 400 pixels seen, the
    // middle is (100 + 200) / 2 = 150; at 4x the bar goes to 150 * 4 - 200 = 400.
    const double cx = (horizontal_->value() + seen.width() / 2.0) / scale_;
    const double cy = (vertical_->value() + seen.height() / 2.0) / scale_;
    scale_ = scale;
    // This must come before the values are set: it gives the bars their new ranges, which would
    // otherwise cut the values, and it resets the bars when the scaled size has changed.
    layout();
    const QSize now = viewport();
    horizontal_->setValue(int(cx * scale_ - now.width() / 2.0));
    vertical_->setValue(int(cy * scale_ - now.height() / 2.0));
    repaint_view();
}

void PictureView::apply_centred(bool centred) {
    if (centred == centred_) return;
    centred_ = centred;
    layout();
    // layout() repositions the bars when the scaled size changes, which centring alone need not
    // do, so they are put in the middle here.
    if (centred_) {
        horizontal_->setValue(horizontal_->maximum() / 2);
        vertical_->setValue(vertical_->maximum() / 2);
    }
    repaint_view();
}

void PictureView::apply_checker(bool checker) {
    if (checker == checker_) return;
    checker_ = checker;
    repaint_view();
}

void PictureView::repaint_view() {
    layout();
    box_.update();
}

QRect PictureView::content() const {
    const QSize bitmap = box_.HasBitmap() ? QSize(const_cast<PictureBox&>(box_).Bitmap().Width(),
                                                  const_cast<PictureBox&>(box_).Bitmap().Height())
                                          : QSize();
    QSize size = frame ? frame().size : QSize();
    if (size.isEmpty()) size = bitmap;
    // Cut to the bitmap, so that no pixels beyond it are asked for: a 300 x 200 frame on a 256 x
    // 256 bitmap gives 256 x 200. Without a bitmap the result is empty.
    return QRect(QPoint(0, 0), size.boundedTo(bitmap));
}

// Bars still showing count as overflow, so the view goes on painting the scrolled picture until
// layout() has hidden them.
bool PictureView::overflows() const {
    const QSize shown = content().size() * scale_;
    return shown.width() > box_.width() || shown.height() > box_.height() ||
           !horizontal_->isHidden() || !vertical_->isHidden();
}

QSize PictureView::viewport() const {
    return QSize(box_.width() - (!vertical_->isHidden() ? vertical_->width() : 0),
                 box_.height() - (!horizontal_->isHidden() ? horizontal_->height() : 0));
}

void PictureView::layout() {
    const QSize shown = active() ? content().size() * scale_ : QSize();
    const int extent = box_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &box_);
    const int width = box_.width(), height = box_.height();
    bool across = shown.width() > width;
    bool down = shown.height() > height;
    // A bar on one side takes room from the other.
    if (across && !down) down = shown.height() > height - extent;
    if (down && !across) across = shown.width() > width - extent;
    // With bars 16 pixels thick, a 250 x 190 frame in a 200 x 200 control needs the horizontal
    // bar, which leaves 184 in height, so the vertical one comes too. The ranges then end at 250 -
    // 184 = 66 and 190 - 184 = 6.
    const int seen_width = width - (down ? extent : 0);
    const int seen_height = height - (across ? extent : 0);
    horizontal_->setGeometry(0, height - extent, seen_width, extent);
    vertical_->setGeometry(width - extent, 0, extent, seen_height);
    horizontal_->setRange(0, across ? shown.width() - seen_width : 0);
    vertical_->setRange(0, down ? shown.height() - seen_height : 0);
    horizontal_->setPageStep(std::max(1, seen_width));
    vertical_->setPageStep(std::max(1, seen_height));
    horizontal_->setSingleStep(8 * scale_);
    vertical_->setSingleStep(8 * scale_);
    horizontal_->setVisible(across);
    vertical_->setVisible(down);
    // Another frame (a new item, Zoom) starts at the top-left, or in the middle when centred;
    // a new scale keeps its own place (set_scale).
    if (shown != shown_) {
        shown_ = shown;
        horizontal_->setValue(centred_ ? horizontal_->maximum() / 2 : 0);
        vertical_->setValue(centred_ ? vertical_->maximum() / 2 : 0);
    }
}

// Width and height are placed separately, so one can scroll while the other is centred. A scrolled
// origin is negative: a bar at 40 gives -40. A 300-pixel frame centred in 500 starts at 100.
QRect PictureView::target() const {
    const QSize shown = content().size() * scale_;
    const QSize seen = viewport();
    auto place = [this](int size, int room, const QScrollBar* bar) {
        if (size > room) return -bar->value();
        return centred_ ? (room - size) / 2 : 0;
    };
    return QRect(QPoint(place(shown.width(), seen.width(), horizontal_),
                        place(shown.height(), seen.height(), vertical_)),
                 shown);
}

std::optional<QPoint> PictureView::bitmap_at(QPoint point) const {
    const QRect frame_rect = content();
    if (!active()) {
        if (!frame_rect.contains(point)) return std::nullopt;
        return point;
    }
    // A scrolled frame can reach beneath the bars, so points on the bars are turned away first. At
    // 4x with the frame at -40, point 10 gives (10 + 40) / 4 = 12.
    const QSize seen = viewport();
    if (point.x() < 0 || point.y() < 0 || point.x() >= seen.width() || point.y() >= seen.height())
        return std::nullopt;
    const QRect at = target();
    if (!at.contains(point)) return std::nullopt;
    return QPoint((point.x() - at.x()) / scale_, (point.y() - at.y()) / scale_);
}

void PictureView::paint(QPainter& painter, const QRegion& region) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QImage& image = box_.shown();
    const QRect source = content();
    const QRect at = target();
    const int background = frame ? frame().background : -1;
    QBrush around = box_.palette().window();
    if (checker_) {
        around = checker_brush();
    } else if (background >= 0 && background < 256 && box_.HasBitmap()) {
        const auto& entry = box_.Bitmap().ColorTable()[size_t(background)];
        around = QColor(entry.red, entry.green, entry.blue);
    }
    // The checkerboard lies below the picture too, showing through its transparent index.
    QRegion rest = region;
    if (!checker_ && !image.isNull()) rest -= at;
    for (const QRect& r : rest)
        painter.fillRect(r, around);
    if (!image.isNull() && !source.isEmpty()) painter.drawImage(at, image, source);
    // The corner between two scroll bars.
    if (!horizontal_->isHidden() && !vertical_->isHidden())
        painter.fillRect(
            QRect(vertical_->x(), horizontal_->y(), vertical_->width(), horizontal_->height()),
            box_.palette().window());
}

bool PictureView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &box_ && event->type() == QEvent::Resize) layout();
    if (watched == &box_ && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int notches = wheel->angleDelta().y() / 120;
        if (wheel->modifiers() & Qt::ControlModifier) {
            // The sum may leave the permitted range, as apply_scale() holds it. With Ctrl the
            // event ends here even when the scale stays, so the picture does not scroll as well.
            if (notches != 0) set_scale(scale_ + notches);
            return true;
        }
        QScrollBar* bar = (wheel->modifiers() & Qt::ShiftModifier) || wheel->angleDelta().y() == 0
                              ? horizontal_
                              : vertical_;
        if (!bar->isHidden()) {
            const int delta =
                wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
            // Three steps a notch: at 2x a step is 16, so one notch up lowers the value by 48.
            bar->setValue(bar->value() - delta / 120 * bar->singleStep() * 3);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
