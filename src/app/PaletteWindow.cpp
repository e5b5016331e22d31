// PaletteWindow: the colours are read from the picture bitmap's colour table, which the palette
// fills through the gamma of this moment, so the grid shows exactly what the picture shows.
#include "PaletteWindow.h"

#include "PaletteFile.h"
#include "PaletteSave.h"
#include "PictureBox.h"
#include "Session.h"
#include "TBitmap.h"
#include "UnitsPal.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Shows the palette's colours as a grid of squares and ties the mouse over it to the shared view
// state. follow() copies the colours into colours_, from which the grid paints and describe()
// makes its text. Hovering and clicking write to the view state, and changed() brings the result
// back to the label and the grid, so a change made elsewhere shows here in the same way.
constexpr int transparent_code = 254;
constexpr int shadow_code = 253;

} // namespace

class PaletteGrid : public QWidget {
public:
    explicit PaletteGrid(PaletteWindow& owner) : QWidget(&owner), owner_(owner) {
        setObjectName(QStringLiteral("PaletteGrid"));
        setMouseTracking(true);
        // 16 squares of 22 pixels make 352; the one pixel more closes the grid with a line at the
        // right and at the bottom.
        setFixedSize(16 * PaletteWindow::swatch + 1, 16 * PaletteWindow::swatch + 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The squares below leave their top row and left column of pixels free, and this fill
        // shows there as the grid's lines.
        p.fillRect(rect(), palette().window());
        const int chosen = owner_.state_.view().highlight;
        for (int i = 0; i < 256; ++i) {
            const QRect r = PaletteWindow::swatch_rect(i);
            const QColor c = owner_.colours_[size_t(i)];
            p.fillRect(r.adjusted(1, 1, 0, 0), c);
            const QString mark = owner_.mark(i);
            if (!mark.isEmpty()) {
                p.setPen(c.lightness() > 128 ? Qt::black : Qt::white);
                p.drawText(r.adjusted(1, 1, 0, 0), Qt::AlignCenter, mark);
            }
            if (i == chosen) {
                p.setPen(QPen(QColor::fromRgba(PictureBox::highlight_colour), 2));
                p.drawRect(r.adjusted(1, 1, -1, -1));
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const int i = PaletteWindow::index_at(event->position().toPoint());
        const QString text = i < 0 ? QString() : owner_.describe(i);
        // The state holds the text, and changed() copies it to the label. Off the squares the text
        // is empty, which clears both the line and the tooltip.
        owner_.state_.set_palette_line(text.toStdString());
        setToolTip(text);
        if (!text.isEmpty()) QToolTip::showText(event->globalPosition().toPoint(), text, this);
    }
    void leaveEvent(QEvent*) override {
        // The line names the colour under the mouse, and there is none now.
        owner_.state_.set_palette_line(std::string());
        setToolTip(QString());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const int i = PaletteWindow::index_at(event->position().toPoint());
        if (i >= 0) owner_.choose(i);
    }

private:
    PaletteWindow& owner_;
};

// The order matters: follow() may repaint the grid, so the grid must exist by then, and the window
// joins the observers last, when changed() finds its widgets ready.
PaletteWindow::PaletteWindow(QWidget& owner, ViewState& state, Ui& ui)
    : QWidget(&owner, Qt::Window), state_(state), ui_(ui) {
    setObjectName(QStringLiteral("Palette"));
    setWindowTitle(QStringLiteral("Palette"));
    auto* layout = new QVBoxLayout(this);
    grid_ = new PaletteGrid(*this);
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("PaletteLine"));
    line_->setMinimumWidth(grid_->width());
    auto* legend = new QLabel(
        QStringLiteral("B background, S shadow colour, T transparent (254), H shadow (253).\n"
                       "Click a colour to mark its pixels in the picture."),
        this);
    layout->addWidget(grid_);
    layout->addWidget(line_);
    layout->addWidget(legend);
    save_button_ = new QPushButton(QStringLiteral("Save palette..."), this);
    save_button_->setObjectName(QStringLiteral("PaletteSave"));
    save_ = std::make_unique<PaletteSave>();
    connect(save_button_, &QPushButton::clicked, this, [this] {
        // Palette, gamma and indices are read at the click, so the file gets the values of that
        // moment. run() reports the outcome itself, so its path is not used.
        const UnitsPal* pal = state_.session().palette();
        if (!pal) return;
        PaletteLabels labels;
        labels.gamma = state_.display().gamma();
        labels.shadow = state_.display().shadow;
        labels.background = state_.display().background;
        save_->run(ui_, this, *pal, labels, {});
    });
    layout->addWidget(save_button_, 0, Qt::AlignLeft);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    follow();
    state_.add_observer(*this);
}

PaletteWindow::~PaletteWindow() {
    state_.remove_observer(*this);
}

// `parts` is a set of bits and one call may carry several, so the tests are independent.
void PaletteWindow::changed(const ViewState& state, Parts parts) {
    if (parts & part::display) follow();
    if (parts & part::view) grid_->update(); // the colour marked
    if (parts & part::status) {
        const QString line = QString::fromStdString(state.palette_line());
        if (line_->text() != line) line_->setText(line);
        // The line can be emptied while the mouse rests on a square, and the tooltip would then
        // still describe the old colour.
        if (line.isEmpty()) grid_->setToolTip(QString());
    }
}

QRect PaletteWindow::swatch_rect(int i) {
    return QRect((i % 16) * swatch, (i / 16) * swatch, swatch, swatch);
}

int PaletteWindow::index_at(QPoint at) {
    // Division rounds towards zero, so x = -5 would land in column 0; negative points are turned
    // away first. (115, 50) gives column 5 and row 2, so index 37, whose square starts at (110,
    // 44).
    if (at.x() < 0 || at.y() < 0) return -1;
    const int column = at.x() / swatch, row = at.y() / swatch;
    return column < 16 && row < 16 ? row * 16 + column : -1;
}

// The palette fills the colour table of a temporary bitmap. Without a palette the colours stay
// default-made, like the initial colours_. Comparing first spares a repaint when nothing differs.
void PaletteWindow::follow() {
    std::array<QColor, 256> now{};
    if (const UnitsPal* pal = state_.session().palette()) {
        TBitmap colours;
        pal->apply(&colours);
        for (size_t i = 0; i < now.size(); ++i) {
            const PALETTEENTRY& e = colours.ColorTable()[i];
            now[i] = QColor(e.red, e.green, e.blue);
        }
    }
    if (now == colours_) return;
    colours_ = now;
    grid_->update();
}

QString PaletteWindow::mark(int index) const {
    QString m;
    if (index == state_.display().background) m += QLatin1Char('B');
    if (index == state_.display().shadow) m += QLatin1Char('S');
    if (index == transparent_code) m += QLatin1Char('T');
    if (index == shadow_code) m += QLatin1Char('H');
    return m;
}

// `index` must be 0 to 255, as it goes unchecked into colours_; the grid sorts out the -1 of
// index_at() first.
QString PaletteWindow::describe(int index) const {
    const QColor c = colours_[size_t(index)];
    QString text = QStringLiteral("%1: RGB %2, %3, %4 (%5)")
                       .arg(index)
                       .arg(c.red())
                       .arg(c.green())
                       .arg(c.blue())
                       .arg(c.name(QColor::HexRgb).toUpper());
    QStringList roles;
    if (index == state_.display().background) roles << QStringLiteral("background");
    if (index == state_.display().shadow) roles << QStringLiteral("shadow colour");
    if (index == transparent_code) roles << QStringLiteral("transparent");
    if (index == shadow_code) roles << QStringLiteral("shadow");
    if (!roles.isEmpty()) text += QStringLiteral(", ") + roles.join(QStringLiteral(", "));
    return text;
}

// With 40 marked, a click on 40 sets -1 and a click on 41 moves the mark there.
void PaletteWindow::choose(int index) {
    state_.set_highlight(state_.view().highlight == index ? -1 : index);
}

void PaletteWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void PaletteWindow::showEvent(QShowEvent* event) {
    shown_once_ = true;
    QWidget::showEvent(event);
}

void PaletteWindow::hideEvent(QHideEvent* event) {
    // The mark belongs to the window: closed, the picture shows its own colours again.
    state_.set_highlight(-1);
    // Escape can close the window with the mouse still over a square, so the hover text is emptied
    // here and not left to leaveEvent().
    state_.set_palette_line(std::string());
    grid_->setToolTip(QString());
    QWidget::hideEvent(event);
}
