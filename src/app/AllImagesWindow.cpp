// AllImagesWindow: the cells are drawn once per item, gamma, Zoom or colour change with the
// core's renderer into bitmaps of their own (never the main picture's), through the palette's
// gamma, and painted scaled without smoothing.
#include "AllImagesWindow.h"

#include "BesideMain.h"
#include "FSUarchive.h"
#include "Session.h"
#include "SheetLayout.h"
#include "TBitmap.h"
#include "Text.h"
#include "UnitsPal.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int pad = 6;
constexpr int max_scale = 8;

QImage true_colour(const TBitmap& bitmap) {
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) {
            const PALETTEENTRY& c = bitmap.ColorTable()[in[x]];
            out[x] = qRgb(c.red, c.green, c.blue);
        }
    }
    return image;
}

} // namespace

// The grid itself, inside the scroll area. A paint draws only the cells its area touches, found
// by their row and column, so a step of the bars, which repaints two cells, costs two cells.
class CellGrid : public QWidget {
public:
    explicit CellGrid(AllImagesWindow& owner) : QWidget(&owner), owner_(owner) {
        setObjectName(QStringLiteral("grid"));
        // Every pixel of a paint's area is painted here, so a scroll may move what is shown and
        // paint only what it uncovers.
        setAttribute(Qt::WA_OpaquePaintEvent);
        italic_ = font();
        italic_.setItalic(true);
    }
    int painted_cells = 0; // by the last paint, for the benchmark and tests

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QRect area = event->rect();
        painter.fillRect(area, palette().base());
        painted_cells = 0;
        const QSize cell = owner_.cell_size();
        if (cell.isEmpty() || owner_.columns_ <= 0) return;
        const int first_row = std::max(0, area.top() / cell.height());
        const int last_row = std::min(owner_.rows_ - 1, area.bottom() / cell.height());
        const int first_column = std::max(0, area.left() / cell.width());
        const int last_column = std::min(owner_.columns_ - 1, area.right() / cell.width());
        const QFont plain = font();
        const QColor text = palette().color(QPalette::Text);
        const QPen frame(palette().color(QPalette::Highlight), 2);
        for (int row = first_row; row <= last_row; ++row)
            for (int column = first_column; column <= last_column; ++column) {
                const AllImagesWindow::Cell* c = owner_.cell_at(row, column);
                if (!c) continue;
                ++painted_cells;
                const QRect at = owner_.picture_rect(c->image);
                painter.drawImage(at, c->picture);
                // An image no bar position reaches is named in italics.
                painter.setFont(c->unreached ? italic_ : plain);
                painter.setPen(text);
                const QSizeF size = c->label.size();
                painter.drawStaticText(
                    QPointF(at.left() + (at.width() - size.width()) / 2, at.bottom() + 1),
                    c->label);
                if (c->differs) {
                    painter.setPen(QPen(QColor(220, 0, 0), 2));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(at.adjusted(-1, -1, 0, 0));
                }
                if (c->image == owner_.selected_) {
                    painter.setPen(frame);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(at.adjusted(-2, -2, 1, 1 + owner_.label_height_));
                }
            }
    }
    void mousePressEvent(QMouseEvent* event) override {
        const QSize cell = owner_.cell_size();
        if (cell.isEmpty()) return;
        const QPoint at = event->position().toPoint();
        const AllImagesWindow::Cell* c =
            owner_.cell_at(at.y() / cell.height(), at.x() / cell.width());
        if (c && owner_.picture_rect(c->image).adjusted(0, 0, 0, owner_.label_height_).contains(at))
            owner_.choose(c->image);
    }

private:
    AllImagesWindow& owner_;
    QFont italic_;
};

AllImagesWindow::AllImagesWindow(QWidget& main, const QWidget& picture, ViewState& state,
                                 ItemName item_name, Differs differs)
    : QScrollArea(&main), main_(main), picture_(picture), state_(state),
      item_name_(std::move(item_name)), differs_(std::move(differs)) {
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("AllImages"));
    setWindowTitle(QStringLiteral("All images"));
    setAccessibleName(QStringLiteral("All images of the item"));
    setFocusPolicy(Qt::StrongFocus);
    grid_ = new CellGrid(*this);
    setWidget(grid_);
    setWidgetResizable(false);
    resize(620, 560);
    state_.add_observer(*this);
}

AllImagesWindow::~AllImagesWindow() {
    state_.remove_observer(*this);
}

void AllImagesWindow::changed(const ViewState&, Parts parts) {
    if (parts & part::comparison)
        refresh(); // the marks anew, also for a comparison with the same file
    else if (parts & (part::archive | part::item | part::image | part::display))
        follow();
}

void AllImagesWindow::showEvent(QShowEvent* event) {
    shown_once_ = true;
    if (!placed_) {
        placed_ = true;
        place();
    }
    QScrollArea::showEvent(event);
}

QSize AllImagesWindow::wanted_size() const {
    if (cells_.empty()) return QSize(620, 560);
    const QSize cell = cell_size(1);
    const int frame = 2 * frameWidth();
    return QSize(columns_ * cell.width() + frame, rows_ * cell.height() + frame);
}

void AllImagesWindow::place() {
    const auto [main, deco, avail] = BesideMain(main_);
    const QSize room = avail.size().shrunkBy(deco);
    QSize size = wanted_size();
    // Taller than the screen: the rows scroll, and their scroll bar takes room beside them.
    if (size.height() > room.height())
        size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QSize smallest(160, 120);
    size = size.boundedTo(room).expandedTo(smallest).boundedTo(room);
    constexpr int gap = 8;
    // The widths beside the main window, and beside its picture (over the item list) where the
    // window leaves too little: what the person looks at stays in sight.
    const QRect picture(picture_.mapToGlobal(QPoint(0, 0)), picture_.size());
    const int frame = deco.left() + deco.right();
    const int right = avail.right() - main.right() - gap - frame;
    const int left = main.left() - avail.left() - gap - frame;
    const int beside_picture = picture.left() - avail.left() - gap - frame;
    int x;
    if (size.width() <= right) {
        x = main.right() + 1 + gap; // on its right
    } else if (size.width() <= left) {
        x = main.left() - gap - (size.width() + frame); // on its left
    } else if (std::max(right, left) >= smallest.width()) {
        // Neither side has room for all of it: the wider side, as wide as it is, scrolling.
        if (right >= left) {
            size.setWidth(right);
            x = main.right() + 1 + gap;
        } else {
            size.setWidth(left);
            x = avail.left();
        }
    } else if (std::max(right, beside_picture) >= smallest.width()) {
        if (right >= beside_picture) {
            size.setWidth(right);
            x = main.right() + 1 + gap;
        } else {
            size.setWidth(beside_picture);
            x = avail.left();
        }
    } else if (avail.right() - main.right() >= main.left() - avail.left()) {
        x = avail.right() + 1 -
            (size.width() + frame); // over its right side, the one with more room
    } else {
        x = avail.left(); // over its left side
    }
    const QSize outer = size.grownBy(deco);
    x = std::clamp(x, avail.left(), std::max(avail.left(), avail.right() + 1 - outer.width()));
    const int y = std::clamp(main.top(), avail.top(),
                             std::max(avail.top(), avail.bottom() + 1 - outer.height()));
    // The client area's place: a window not yet shown has no frame to be moved by.
    placed_size_ = size;
    setGeometry(QRect(QPoint(x + deco.left(), y + deco.top()), size));
}

QSize AllImagesWindow::cell_size(int scale) const {
    const QFontMetrics metrics(grid_->font());
    return QSize(
        std::max(frame_.width() * scale, metrics.horizontalAdvance(QStringLiteral("WWW"))) +
            2 * pad,
        frame_.height() * scale + metrics.height() + 2 * pad);
}

const AllImagesWindow::Cell* AllImagesWindow::cell_of(int32_t index) const {
    if (index < 0 || size_t(index) >= cell_of_image_.size()) return nullptr;
    const int at = cell_of_image_[size_t(index)];
    return at < 0 ? nullptr : &cells_[size_t(at)];
}

QRect AllImagesWindow::picture_rect(int32_t index) const {
    const Cell* cell = cell_of(index);
    if (!cell) return {};
    const int left = cell->column * cell_.width() + (cell_.width() - frame_.width() * scale_) / 2;
    return QRect(left, cell->row * cell_.height() + pad, frame_.width() * scale_,
                 frame_.height() * scale_);
}

QRect AllImagesWindow::cell_rect(int32_t index) const {
    const Cell* cell = cell_of(index);
    if (!cell) return {};
    return QRect(cell->column * cell_.width(), cell->row * cell_.height(), cell_.width(),
                 cell_.height());
}

void AllImagesWindow::index_cells() {
    label_height_ = QFontMetrics(grid_->font()).height();
    cell_ = cell_size(scale_);
    int32_t images = 0;
    for (const Cell& cell : cells_)
        images = std::max(images, cell.image + 1);
    cell_of_image_.assign(size_t(images), -1);
    cell_at_.assign(size_t(std::max(0, rows_ * columns_)), -1);
    for (size_t i = 0; i < cells_.size(); ++i) {
        cell_of_image_[size_t(cells_[i].image)] = int(i);
        const Cell& c = cells_[i];
        if (c.row >= 0 && c.row < rows_ && c.column >= 0 && c.column < columns_)
            cell_at_[size_t(c.row * columns_ + c.column)] = int(i);
    }
}

void AllImagesWindow::follow() {
    const FSUarchive* fsu = state_.session().archive();
    const DisplaySettings& display = state_.display();
    const auto now = std::make_tuple(
        static_cast<const void*>(fsu), state_.item(), state_.image_count(), display.gamma_position,
        display.zoom != 0, int(display.background), int(display.shadow));
    if (now != drawn_for_) {
        drawn_for_ = now;
        rebuild();
    }
    const int32_t shown = state_.image();
    if (shown != selected_) select(shown);
}

void AllImagesWindow::refresh() {
    drawn_for_ = {};
    follow();
}

void AllImagesWindow::rebuild() {
    cells_.clear();
    rows_ = columns_ = 0;
    frame_ = QSize();
    const Session& session = state_.session();
    const FSUarchive* fsu = session.archive();
    const int item = state_.item();
    if (fsu && state_.image_count() > 0 && session.palette()) {
        // The sprite sheet's cells: the same rows and columns, the same last row.
        const SheetLayout layout = sheet_layout(SheetGrouping::of(*fsu), state_.display().zoom);
        rows_ = layout.rows;
        columns_ = layout.columns;
        for (const SheetCell& place : layout.cells) {
            TBitmap bitmap;
            if (session.render(place.index, bitmap) != 0) continue;
            session.palette()->apply(&bitmap);
            // Whether the bars reach it is the session's rule (the sheet's last row also holds the
            // one image an item without azimuths shows at every position).
            const bool unreached = !session.bar_position(place.index);
            const bool differs = state_.comparing() && differs_ && differs_(item, place.index);
            const FSUimage* image = nullptr;
            QString name;
            if (fsu->get_image(place.index, &image) == 0)
                name = QString::fromStdWString(widen(image->name));
            QStaticText label(name);
            label.setTextFormat(Qt::PlainText);
            QFont font = grid_->font();
            font.setItalic(unreached);
            label.prepare(QTransform(), font);
            cells_.push_back({place.index, place.row, place.column, unreached, differs,
                              true_colour(bitmap), name, label});
            frame_ = frame_.expandedTo(cells_.back().picture.size());
        }
    }
    QString title = QStringLiteral("All images");
    if (fsu && item >= 0 && item_name_)
        title += QStringLiteral(": ") + item_name_(item) + QStringLiteral(" (#%1)").arg(item + 1);
    setWindowTitle(title);
    selected_ = -1;
    // Sized per item while it keeps the size it was placed with (the person has not resized it).
    if (isVisible() && !placed_size_.isEmpty() && size() == placed_size_) place();
    fit();
}

void AllImagesWindow::fit() {
    scale_ = 1;
    if (!frame_.isEmpty() && columns_ > 0 && rows_ > 0) {
        const QFontMetrics metrics(grid_->font());
        const QSize room = maximumViewportSize();
        const int across = (room.width() / columns_ - 2 * pad) / frame_.width();
        const int down = (room.height() / rows_ - 2 * pad - metrics.height()) / frame_.height();
        scale_ = std::clamp(std::min(across, down), 1, max_scale);
    }
    index_cells();
    const QSize cell = cell_size();
    // At least what is seen of it, so that the grid's background fills the window; a scroll bar
    // on one side takes room from the other.
    const QSize needed(columns_ * cell.width(), rows_ * cell.height());
    const QSize room = maximumViewportSize();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool across = needed.width() > room.width(), down = needed.height() > room.height();
    if (across && !down) down = needed.height() > room.height() - extent;
    if (down && !across) across = needed.width() > room.width() - extent;
    const QSize seen = room - QSize(down ? extent : 0, across ? extent : 0);
    grid_->resize(needed.expandedTo(seen));
    grid_->update();
}

void AllImagesWindow::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fit();
}

const AllImagesWindow::Cell* AllImagesWindow::cell_at(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    const int at = cell_at_[size_t(row * columns_ + column)];
    return at < 0 ? nullptr : &cells_[size_t(at)];
}

void AllImagesWindow::select(int32_t index) {
    // Only the cells whose frame changes are painted again.
    const QRect before = cell_rect(selected_);
    selected_ = index;
    const QRect now = cell_rect(selected_);
    if (!before.isEmpty()) grid_->update(before);
    if (!now.isEmpty()) {
        grid_->update(now);
        // A cell out of sight is brought to the near edge of the window, the way the selection
        // travels: playback, stepping along a row, then scrolls once per window's width of
        // cells, not at every step (each scroll repaints what it uncovers).
        const QRect seen(-grid_->pos(), viewport()->size());
        QScrollBar* across = horizontalScrollBar();
        QScrollBar* down = verticalScrollBar();
        if (now.right() > seen.right())
            across->setValue(now.left());
        else if (now.left() < seen.left())
            across->setValue(now.right() + 1 - seen.width());
        if (now.bottom() > seen.bottom())
            down->setValue(now.top());
        else if (now.top() < seen.top())
            down->setValue(now.bottom() + 1 - seen.height());
    }
}

void AllImagesWindow::move_selection(int rows, int columns) {
    const Cell* from = cell_of(selected_);
    if (!from) {
        if (!cells_.empty()) select(cells_.front().image);
        return;
    }
    // The next cell in that direction, passing gaps; a row's end leads into the next row.
    int row = from->row, column = from->column;
    for (int steps = 0; steps < rows_ * columns_; ++steps) {
        row += rows;
        column += columns;
        if (column < 0) column = columns_ - 1, row -= 1;
        if (column >= columns_) column = 0, row += 1;
        if (row < 0 || row >= rows_) return;
        if (const Cell* to = cell_at(row, column)) return select(to->image);
    }
}

void AllImagesWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        return move_selection(0, -1);
    case Qt::Key_Right:
        return move_selection(0, 1);
    case Qt::Key_Up:
        return move_selection(-1, 0);
    case Qt::Key_Down:
        return move_selection(1, 0);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return choose(selected_);
    case Qt::Key_Escape:
        close();
        return;
    default:
        QScrollArea::keyPressEvent(event);
    }
}

void AllImagesWindow::choose(int32_t index) {
    if (index < 0) return;
    select(index);
    state_.show_image(index);
}

int AllImagesWindow::painted_cells() const {
    return static_cast<const CellGrid*>(grid_)->painted_cells;
}
