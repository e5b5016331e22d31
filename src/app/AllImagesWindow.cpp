// AllImagesWindow: the cells are drawn once per item, gamma, Zoom or colour change with the
// core's renderer into bitmaps of their own (never the main picture's), through the palette's
// gamma, and painted scaled without smoothing.
#include "AllImagesWindow.h"

#include "CompareWindow.h"

#include "FSUarchive.h"
#include "ListBox.h"
#include "Main.h"
#include "Session.h"
#include "SheetLayout.h"
#include "TBitmap.h"
#include "Text.h"
#include "UnitsPal.h"
#include "WindowExtras.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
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

// The grid itself, inside the scroll area.
class CellGrid : public QWidget {
public:
    explicit CellGrid(AllImagesWindow& owner) : QWidget(&owner), owner_(owner) {
        setObjectName(QStringLiteral("grid"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.fillRect(rect(), palette().base());
        const QFontMetrics metrics(font());
        for (const AllImagesWindow::Cell& cell : owner_.cells_) {
            const QRect at = owner_.picture_rect(cell.image);
            painter.drawImage(at, cell.picture);
            const QRect label(at.left(), at.bottom() + 1, at.width(), metrics.height());
            const FSUimage* image = nullptr;
            QString name;
            if (owner_.form_.fsu && owner_.form_.fsu->get_image(cell.image, &image) == 0)
                name = QString::fromStdWString(widen(image->name));
            // An image no bar position reaches is named in italics.
            QFont font = painter.font();
            font.setItalic(cell.unreached);
            painter.setFont(font);
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, name);
            if (cell.differs) {
                painter.setPen(QPen(QColor(220, 0, 0), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(at.adjusted(-1, -1, 0, 0));
            }
            if (cell.image == owner_.selected_) {
                painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(at.adjusted(-2, -2, 1, 1 + metrics.height()));
            }
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        for (const AllImagesWindow::Cell& cell : owner_.cells_) {
            const QRect at = owner_.picture_rect(cell.image);
            if (at.adjusted(0, 0, 0, fontMetrics().height())
                    .contains(event->position().toPoint())) {
                owner_.choose(cell.image);
                return;
            }
        }
    }

private:
    AllImagesWindow& owner_;
};

AllImagesWindow::AllImagesWindow(TMForm& form, WindowExtras& extras)
    : QScrollArea(&form), form_(form), extras_(extras) {
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("AllImages"));
    setWindowTitle(QStringLiteral("All images"));
    setAccessibleName(QStringLiteral("All images of the item"));
    setFocusPolicy(Qt::StrongFocus);
    grid_ = new CellGrid(*this);
    setWidget(grid_);
    setWidgetResizable(false);
    resize(620, 560);
}

void AllImagesWindow::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // Beside the main window, on its right.
    move(form_.frameGeometry().topRight() + QPoint(8, 0));
}

QSize AllImagesWindow::cell_size() const {
    const QFontMetrics metrics(grid_->font());
    return QSize(
        std::max(frame_.width() * scale_, metrics.horizontalAdvance(QStringLiteral("WWW"))) +
            2 * pad,
        frame_.height() * scale_ + metrics.height() + 2 * pad);
}

QRect AllImagesWindow::picture_rect(int32_t index) const {
    for (const Cell& cell : cells_) {
        if (cell.image != index) continue;
        const QSize size = cell_size();
        const int left = cell.column * size.width() + (size.width() - frame_.width() * scale_) / 2;
        return QRect(left, cell.row * size.height() + pad, frame_.width() * scale_,
                     frame_.height() * scale_);
    }
    return {};
}

void AllImagesWindow::follow() {
    const FSUarchive* fsu = form_.fsu;
    const auto now = std::make_tuple(
        static_cast<const void*>(fsu), form_.LBfsu->currentRow(), fsu ? fsu->image_count : 0,
        form_.TBgma->value(), form_.CBzoom->isChecked(), int(form_.background), int(form_.shadow));
    if (now != drawn_for_) {
        drawn_for_ = now;
        rebuild();
    }
    const int32_t shown = extras_.shown_image();
    if (shown != selected_) {
        selected_ = shown;
        const QRect at = picture_rect(selected_);
        if (!at.isEmpty())
            ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + pad,
                          at.height() / 2 + pad);
        grid_->update();
    }
}

void AllImagesWindow::refresh() {
    drawn_for_ = {};
    follow();
}

void AllImagesWindow::rebuild() {
    cells_.clear();
    rows_ = columns_ = 0;
    frame_ = QSize();
    const FSUarchive* fsu = form_.fsu;
    if (fsu && fsu->image_count > 0 && form_.pal) {
        // The sprite sheet's cells: the same rows and columns, the same last row.
        const SheetLayout layout =
            sheet_layout(SheetGrouping::of(*fsu), form_.session.settings.zoom);
        rows_ = layout.rows;
        columns_ = layout.columns;
        for (const SheetCell& place : layout.cells) {
            TBitmap bitmap;
            if (form_.session.render(place.index, bitmap) != 0) continue;
            form_.pal->apply(&bitmap);
            // Whether the bars reach it is the session's rule (the sheet's last row also holds the
            // one image an item without azimuths shows at every position).
            const bool unreached = !form_.session.bar_position(place.index);
            const CompareWindow* compare = extras_.comparison();
            const bool differs =
                compare && compare->image_differs(form_.LBfsu->currentRow(), place.index);
            cells_.push_back(
                {place.index, place.row, place.column, unreached, differs, true_colour(bitmap)});
            frame_ = frame_.expandedTo(cells_.back().picture.size());
        }
    }
    QString title = QStringLiteral("All images");
    if (fsu && form_.LBfsu->currentItem())
        title += QStringLiteral(": ") + form_.LBfsu->currentItem()->text() +
                 QStringLiteral(" (#%1)").arg(form_.LBfsu->currentRow() + 1);
    setWindowTitle(title);
    selected_ = -1;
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
    for (const Cell& cell : cells_)
        if (cell.row == row && cell.column == column) return &cell;
    return nullptr;
}

void AllImagesWindow::move_selection(int rows, int columns) {
    const Cell* from = nullptr;
    for (const Cell& cell : cells_)
        if (cell.image == selected_) from = &cell;
    if (!from) {
        if (!cells_.empty()) selected_ = cells_.front().image;
        grid_->update();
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
        if (const Cell* to = cell_at(row, column)) {
            selected_ = to->image;
            const QRect at = picture_rect(selected_);
            ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + pad,
                          at.height() / 2 + pad);
            grid_->update();
            return;
        }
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
    default:
        QScrollArea::keyPressEvent(event);
    }
}

void AllImagesWindow::choose(int32_t index) {
    if (index < 0) return;
    selected_ = index;
    extras_.show_image(index);
    grid_->update();
}
