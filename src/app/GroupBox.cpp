// GroupBox: frame and title painted directly, independent of the style's own group box.
#include "GroupBox.h"

#include <QPainter>

int GroupBox::title_width() const {
    return fontMetrics().horizontalAdvance(title());
}

void GroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics metrics = fontMetrics();
    const int top = metrics.height() / 2;
    // The pixel left free at the right and bottom holds the light line, drawn one pixel down and
    // right of the dark one. In a 100 wide box the dark frame covers columns 0 to 98, the light
    // one 1 to 99.
    const QRect frame = rect().adjusted(0, top, -1, -1);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.adjusted(1, 1, 0, 0));
    const QRect caption(8, 0, std::min(title_width(), width() - 16), metrics.height());
    // Wipes out the frame's top line behind the title, so it must come after both frames and
    // before the text.
    p.fillRect(caption, palette().window());
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
}
