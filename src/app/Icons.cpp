// Icons: drawn with QPainter at the size they are shown (crisp at 16 x 16), reduced to 256
// colours where the picture is an indexed one.
#include "Icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so without the fill stray pixels would show around the
    // drawing.
    image.fill(Qt::transparent);
    return image;
}

// Gives `paint` an antialiased painter on a transparent canvas. The painter is ended before the
// image is read, so that the drawing is finished when the pixmap is made.
QPixmap draw(int width, int height, const std::function<void(QPainter&)>& paint) {
    QImage image = canvas(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return QPixmap::fromImage(image);
}

// A floppy disk with a picture on its label: saving images.
void paint_export(QPainter& p) {
    // With a pen 1 wide, outline points on half pixels give sharp edges: a line at x 1.5 covers
    // exactly the column from 1 to 2. The other menu icons place their straight edges the same
    // way.
    p.setPen(QPen(QColor(20, 40, 90), 1));
    p.setBrush(QColor(50, 90, 170));
    QPainterPath body;
    body.moveTo(1.5, 1.5);
    body.lineTo(12.5, 1.5);
    body.lineTo(14.5, 3.5);
    body.lineTo(14.5, 14.5);
    body.lineTo(1.5, 14.5);
    body.closeSubpath();
    p.drawPath(body);
    // The parts inside the body are plain fills; an outline would swallow shapes of two or three
    // pixels.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(4, 2, 7, 4));
    p.setBrush(QColor(40, 60, 110));
    p.drawRect(QRectF(8, 2.5, 2, 3));
    p.setBrush(QColor(245, 245, 235));
    p.drawRect(QRectF(3, 8, 10, 6));
    p.setBrush(QColor(60, 150, 70));
    QPainterPath hill;
    // The hill stands on y 14, the lower edge of the label (8 + 6), so the two meet without a gap.
    hill.moveTo(3, 14);
    hill.lineTo(6.5, 10);
    hill.lineTo(9, 12.5);
    hill.lineTo(10.5, 11);
    hill.lineTo(13, 14);
    hill.closeSubpath();
    p.drawPath(hill);
    p.setBrush(QColor(230, 170, 30));
    p.drawEllipse(QPointF(11, 9.8), 1.1, 1.1);
}

// A blue ball with a question mark.
void paint_help(QPainter& p) {
    // Centred up and left of the ball's own centre (8, 8), which puts the highlight there and
    // makes the disc look round.
    QRadialGradient shade(QPointF(6, 5), 9);
    shade.setColorAt(0, QColor(120, 170, 240));
    shade.setColorAt(1, QColor(30, 70, 160));
    p.setPen(QPen(QColor(20, 45, 110), 1));
    p.setBrush(shade);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath() also fills open paths, as if closed, so the ball's brush has to be taken off
    // before the hook of the question mark is stroked.
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(5.6, 6.2);
    mark.cubicTo(5.6, 3.6, 10.4, 3.6, 10.4, 6.0);
    mark.cubicTo(10.4, 7.6, 8.0, 7.8, 8.0, 9.6);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 12.2), 1.2, 1.2);
}

// An open door with an arrow leaving through it.
void paint_exit(QPainter& p) {
    p.setPen(QPen(QColor(70, 50, 30), 1));
    p.setBrush(QColor(235, 225, 200));
    p.drawRect(QRectF(5.5, 1.5, 9, 13));
    p.setBrush(QColor(150, 95, 45));
    QPolygonF door;
    // The left edge lies on the frame's left side, from 1.5 to 14.5, while the free edge sits
    // lower, 3.5 to 15.5, so the leaf seems to swing towards the viewer.
    door << QPointF(5.5, 1.5) << QPointF(10.5, 3.5) << QPointF(10.5, 15.5) << QPointF(5.5, 14.5);
    p.drawPolygon(door);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 220, 90));
    p.drawEllipse(QPointF(9.3, 9), 0.8, 0.8);
    p.setBrush(QColor(200, 30, 30));
    p.setPen(QPen(QColor(120, 10, 10), 1));
    QPolygonF arrow;
    arrow << QPointF(0.5, 7) << QPointF(4, 7) << QPointF(4, 4.5) << QPointF(8, 8.5)
          << QPointF(4, 12.5) << QPointF(4, 10) << QPointF(0.5, 10);
    p.drawPolygon(arrow);
}

// A yellow folder, opened.
void paint_open(QPainter& p) {
    p.setPen(QPen(QColor(140, 100, 10), 1));
    p.setBrush(QColor(225, 180, 60));
    QPainterPath back;
    back.moveTo(0.5, 13.5);
    back.lineTo(0.5, 3.5);
    back.lineTo(5, 3.5);
    back.lineTo(6.5, 5);
    back.lineTo(13.5, 5);
    back.lineTo(13.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(250, 215, 100));
    QPolygonF front;
    // The top edge is moved 3 to the right of the bottom one, which tilts the flap; drawn last, it
    // covers the lower part of the back.
    front << QPointF(0.5, 13.5) << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(12.5, 13.5);
    p.drawPolygon(front);
}

// A unit of the game seen from above at an angle: a round hull with a turret and a barrel.
void paint_unit(QPainter& p, qreal size) {
    // Everything below is laid out in a 32 x 32 square and scaled, pens included: at size 16 the
    // 1.2 outline is 0.6 wide. save() and restore() hand the caller's transform, pen and brush
    // back unchanged.
    p.save();
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // The translucent shadow comes first, so the hull covers all but its lower and right rim.
    p.drawEllipse(QRectF(5, 17, 25, 12));
    QLinearGradient hull(0, 8, 0, 28);
    hull.setColorAt(0, QColor(150, 175, 90));
    hull.setColorAt(1, QColor(60, 85, 35));
    p.setPen(QPen(QColor(35, 45, 20), 1.2));
    p.setBrush(hull);
    p.drawRoundedRect(QRectF(3, 12, 25, 13), 5, 5);
    p.setBrush(QColor(90, 110, 50));
    p.drawEllipse(QRectF(9, 8, 13, 11));
    p.setPen(QPen(QColor(35, 45, 20), 3, Qt::SolidLine, Qt::RoundCap));
    // The round cap adds half the pen's width, 1.5, so the barrel ends at about x 31, still inside
    // the square.
    p.drawLine(QPointF(20, 11), QPointF(29.5, 4.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 200, 90));
    p.drawEllipse(QRectF(13, 10.5, 4, 3));
    p.restore();
}

// Applied to a finished drawing, because QPainter cannot paint on an Indexed8 image.
QPixmap indexed(const QPixmap& pixmap) {
    return QPixmap::fromImage(pixmap.toImage().convertToFormat(QImage::Format_Indexed8));
}

} // namespace

QList<QIcon> menu_icons() {
    // Each at 16 x 16 first, then the same drawing at twice the size for screens of two device
    // pixels per pixel, so that the menus stay crisp there.
    auto icon = [](void (*paint)(QPainter&)) {
        QIcon both(draw(16, 16, paint));
        QPixmap twice = draw(32, 32, [paint](QPainter& p) {
            // Scales the painter rather than the finished picture, so curves and edges are
            // rasterized anew at 32 x 32.
            p.scale(2, 2);
            paint(p);
        });
        // Makes the 32 pixels count as 16 logical ones. It has to be set before addPixmap(), since
        // the icon takes its own copy of the pixmap.
        twice.setDevicePixelRatio(2);
        both.addPixmap(twice);
        return both;
    };
    // Callers tell the icons apart by position, so this order must stay in step with the list in
    // the header.
    return {icon(paint_export), icon(paint_help), icon(paint_exit), icon(paint_open)};
}

QImage app_icon_image(int size) {
    QImage image = canvas(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_unit(painter, size);
    return image;
}

QIcon window_icon() {
    QIcon icon;
    // Each size is drawn on its own, so the icon need not be scaled from another size where one of
    // these fits.
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(app_icon_image(size)));
    return icon;
}

QPixmap about_emblem() {
    return indexed(draw(75, 68, [](QPainter& p) {
        // A shield with the unit on it, over a marsh at dusk.
        QPainterPath shield;
        shield.moveTo(37.5, 3);
        shield.cubicTo(50, 8, 60, 8, 68, 7);
        shield.cubicTo(69, 35, 58, 55, 37.5, 65);
        shield.cubicTo(17, 55, 6, 35, 7, 7);
        shield.cubicTo(15, 8, 25, 8, 37.5, 3);
        QLinearGradient sky(0, 3, 0, 65);
        sky.setColorAt(0, QColor(60, 80, 140));
        sky.setColorAt(0.55, QColor(220, 140, 70));
        // Two stops this close make a hard edge, the horizon: over the gradient's 62 pixels from y
        // 3, 0.55 falls at about 37.1 and 0.56 at 37.7.
        sky.setColorAt(0.56, QColor(70, 110, 80));
        sky.setColorAt(1, QColor(30, 60, 45));
        p.setPen(QPen(QColor(40, 30, 20), 2));
        p.setBrush(sky);
        p.drawPath(shield);
        p.save();
        // Keeps the water lines, which run from x 10 to 66, inside the narrowing shield. The
        // restore() after them lifts the clip before the unit is drawn.
        p.setClipPath(shield);
        p.setPen(QPen(QColor(150, 200, 190, 160), 1));
        for (int y = 42; y < 64; y += 5)
            p.drawLine(QPointF(10, y), QPointF(30, y + 1));
        for (int y = 45; y < 64; y += 6)
            p.drawLine(QPointF(44, y), QPointF(66, y - 1));
        p.restore();
        // At size 46 the unit spans x 14 to 60, centred on 37, next to the shield's axis at 37.5.
        p.translate(14, 18);
        paint_unit(p, 46);
    }));
}

QPixmap about_figure() {
    return indexed(draw(64, 78, [](QPainter& p) {
        // A standing soldier with a banner, as the units of the game stand.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 80));
        p.drawEllipse(QRectF(14, 68, 34, 8));
        p.setPen(QPen(QColor(60, 40, 20), 2));
        // The pole is drawn before the body, so that the right arm, x 40 to 47, later covers it at
        // x 46 and seems to hold it.
        p.drawLine(QPointF(46, 8), QPointF(46, 72));
        p.setPen(QPen(QColor(110, 20, 20), 1));
        p.setBrush(QColor(190, 40, 40));
        QPolygonF banner;
        banner << QPointF(47, 8) << QPointF(62, 12) << QPointF(47, 20);
        p.drawPolygon(banner);
        const QPen outline(QColor(30, 30, 30), 1.2);
        // This outline stays set for all the shapes that follow; they change just the brush.
        p.setPen(outline);
        p.setBrush(QColor(70, 60, 50));
        p.drawRoundedRect(QRectF(22, 50, 7, 22), 2, 2);
        p.drawRoundedRect(QRectF(33, 50, 7, 22), 2, 2);
        p.setBrush(QColor(80, 110, 60));
        // Parts overlap on purpose, the later one hiding the joint: the torso reaches down to 54
        // over legs that start at 50, and the head reaches to 27 over a torso that starts at 26.
        p.drawRoundedRect(QRectF(19, 26, 24, 28), 5, 5);
        p.setBrush(QColor(150, 120, 60));
        p.drawRect(QRectF(19, 44, 24, 4));
        p.setBrush(QColor(80, 110, 60));
        p.drawRoundedRect(QRectF(40, 28, 7, 18), 3, 3);
        p.drawRoundedRect(QRectF(13, 28, 7, 20), 3, 3);
        p.setBrush(QColor(235, 195, 150));
        p.drawEllipse(QRectF(23, 11, 16, 16));
        p.setBrush(QColor(90, 100, 70));
        QPainterPath helmet;
        helmet.moveTo(21, 19);
        // The curve peaks at y 9.25 (a quarter of 19 plus three quarters of 6), just above the
        // head's top at 11, and closes along y 19, the middle of the head.
        helmet.cubicTo(21, 6, 41, 6, 41, 19);
        helmet.closeSubpath();
        p.drawPath(helmet);
    }));
}
