// CompareWindow: the second archive is a session of its own that borrows the main session's
// palette (the same COMMON.FS and gamma) and display settings for every drawing; which items pair
// and which pixels differ, the picture and its note come from the core's Comparison.
#include "CompareWindow.h"

#include "BesideMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

// Builds the controls only. Nothing is drawn and no change is followed until start() registers the
// window with the state.
CompareWindow::CompareWindow(QWidget& main, ViewState& state,
                             std::shared_ptr<Comparison> comparison, const std::string& path_b)
    : QWidget(&main), main_(main), state_(state), path_b_(path_b),
      comparison_(std::move(comparison)) {
    // With a parent alone this would be a child laid inside the main window. The flag makes it a
    // separate window that the main window still owns and deletes.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("Compare"));
    const QString file = QFileInfo(QFile::decodeName(path_b.c_str())).fileName();
    setWindowTitle(QStringLiteral("Compare with ") + file);
    setAccessibleName(QStringLiteral("Comparison with ") + file);

    auto* layout = new QVBoxLayout(this);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("LblNote"));
    note_->setWordWrap(true);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ScrollCompare"));
    picture_label_ = new QLabel(scroll_);
    picture_label_->setObjectName(QStringLiteral("imgCompare"));
    picture_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_label_->setAccessibleName(QStringLiteral("image of ") + file);
    scroll_->setWidget(picture_label_);
    scroll_->setWidgetResizable(true);
    mark_ = new QCheckBox(QStringLiteral("&Mark changed pixels"), this);
    mark_->setObjectName(QStringLiteral("CBmark"));
    layout->addWidget(note_);
    layout->addWidget(scroll_, 1);
    layout->addWidget(mark_);
    // The box only writes the state; redraw() reads the mark back from there.
    connect(mark_, &QCheckBox::toggled, this, [this](bool on) { state_.set_mark_changed(on); });
    resize(360, 400);
}

// Also runs for a window never started or already closed, so the observer may no longer be
// registered at this point.
CompareWindow::~CompareWindow() {
    state_.remove_observer(*this);
}

// The guard keeps the observer from being added twice. closeEvent() clears it, so a closed window
// can be started again.
void CompareWindow::start() {
    if (started_) return;
    started_ = true;
    state_.add_observer(*this);
    follow();
}

// The end of the comparison is tested first, because close() must take the place of drawing from a
// comparison that is over.
void CompareWindow::changed(const ViewState& state, Parts parts) {
    if ((parts & part::comparison) && !state.comparing()) {
        close();
        return;
    }
    if (parts &
        (part::archive | part::item | part::image | part::display | part::view | part::comparison))
        follow();
}

void CompareWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Placed at the first showing only, so a later one keeps the spot the person moved it to.
    if (placed_) return;
    placed_ = true;
    // Beside the main window on its left (the all-images window takes its right), wholly on its
    // screen.
    const auto [main, deco, avail] = BesideMain(main_);
    const QSize size = this->size().boundedTo(avail.size().shrunkBy(deco));
    const QSize outer = size.grownBy(deco);
    constexpr int gap = 8;
    // With a main window at 500 and an outer width of 376, x is 500 - 8 - 376 = 116. At 100 it
    // would be -284 and is held at the screen's left edge. The max keeps the upper bound from
    // falling below the lower, which std::clamp does not allow; the + 1 is there because
    // QRect::right() is left + width - 1.
    const int x = std::clamp(main.left() - gap - outer.width(), avail.left(),
                             std::max(avail.left(), avail.right() + 1 - outer.width()));
    const int y = std::clamp(main.top(), avail.top(),
                             std::max(avail.top(), avail.bottom() + 1 - outer.height()));
    // setGeometry takes the client area, so the frame's left and top margins are added to the
    // outer corner.
    setGeometry(QRect(QPoint(x + deco.left(), y + deco.top()), size));
}

void CompareWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The observer is removed before the comparison ends, so that ending it cannot come back
    // through changed() and close the window again.
    if (started_) {
        started_ = false;
        state_.remove_observer(*this);
        state_.end_comparison();
    }
}

bool CompareWindow::image_differs(int item, int32_t index) const {
    return comparison_->image_differs(item, index);
}

void CompareWindow::follow() {
    comparison_->follow(state_.item());
    image_ = state_.image();
    redraw();
}

void CompareWindow::redraw() {
    const bool mark = state_.comparison().mark_changed;
    if (mark_->isChecked() != mark) {
        // Without the blocker, setChecked would emit toggled and write the state again in the
        // middle of a drawing.
        const QSignalBlocker quiet(mark_);
        mark_->setChecked(mark);
    }
    const Comparison::View view = comparison_->view(state_.session(), state_.item(), image_, mark);
    // The first QImage only borrows view.rgba, at four bytes a pixel, and view is gone when this
    // method returns. Converting to another format gives picture_ pixels of its own.
    picture_ = view.rgba.empty()
                   ? QImage()
                   : QImage(view.rgba.data(), view.width, view.height, view.width * 4,
                            QImage::Format_RGBA8888)
                         .convertToFormat(QImage::Format_RGB32);
    const QString text = QString::fromStdString(view.note);
    note_->setText(text);
    if (picture_.isNull()) {
        picture_label_->setPixmap(QPixmap());
        return;
    }
    // Only the pixmap is enlarged: a 20 x 30 picture at scale 3 shows as 60 x 90 while picture_
    // stays 20 x 30. The fast transformation repeats pixels without blending, so a marked pixel
    // keeps its exact colour.
    const int scale = state_.view().scale;
    picture_label_->setPixmap(QPixmap::fromImage(
        picture_.scaled(picture_.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}
