// StatusBar: panels drawn as sunken frames with their text inset, clipped to the panel.
#include "StatusBar.h"

#include "StatusBarAccessible.h"

#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    // Before the bar's first accessible name, which may already make its interface.
    StatusBarAccessible::install();
}

void StatusBar::add_panel(int width, Qt::Alignment alignment, const QString& text) {
    panels_.push_back({text, width, alignment});
    name_panels();
    update();
}

void StatusBar::set_text(int index, const QString& text) {
    panels_.at(index).text = text;
    name_panels();
    update();
}

void StatusBar::name_panels() {
    // What a screen reader announces for the bar: the texts of the panels that show one.
    QStringList texts;
    for (const Panel& panel : panels_)
        if (!panel.text.isEmpty()) texts.push_back(panel.text.trimmed());
    const QString name = texts.join(QStringLiteral(", "));
    if (name != accessibleName()) setAccessibleName(name);
}

void StatusBar::set_width(int index, int width) {
    panels_.at(index).width = width;
    update();
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    int x = 0;
    for (size_t i = 0; i < panels_.size(); ++i) {
        const Panel& panel = panels_[i];
        const bool last = i + 1 == panels_.size();
        const int width = last ? qMax(0, this->width() - x) : panel.width;
        const QRect frame(x, 0, width - 2, height());
        QStyleOptionFrame option;
        option.initFrom(this);
        option.rect = frame;
        option.lineWidth = 1;
        option.state |= QStyle::State_Sunken;
        option.frameShape = QFrame::StyledPanel;
        style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
        painter.save();
        const QRect inside = frame.adjusted(3, 1, -3, -1);
        painter.setClipRect(inside);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(inside, int(panel.alignment | Qt::AlignVCenter), panel.text);
        painter.restore();
        x += width;
    }
}

void StatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (on_resize) on_resize();
}
