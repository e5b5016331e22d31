// Anchors: an event filter on every parent that re-places its anchored controls on each resize.
#include "Anchors.h"

#include <QEvent>
#include <QWidget>

void Anchors::design(QWidget* parent, QSize size) {
    // Recorded before the resize, because a visible parent gets its resize event at once and
    // arrange() then computes with this size.
    parent_of(parent).design = size;
    parent->resize(size);
}

// The control must already have a parent widget. Without an earlier design() call, the parent's
// size at its first use serves as the design size.
void Anchors::place(QWidget* control, QRect bounds, unsigned anchors) {
    Parent& parent = parent_of(control->parentWidget());
    parent.controls.push_back({control, bounds, anchors});
    control->setGeometry(bounds_for(bounds, anchors, parent.design, parent.widget->size()));
}

// Finds the parent's record or makes one, installing the filter just once per widget. The
// reference holds only until another parent is added, which may move the vector's elements.
Anchors::Parent& Anchors::parent_of(QWidget* widget) {
    for (Parent& parent : parents_)
        if (parent.widget == widget) return parent;
    widget->installEventFilter(this);
    parents_.push_back({widget, widget->size(), {}});
    return parents_.back();
}

QRect Anchors::bounds_for(QRect bounds, unsigned anchors, QSize design_size, QSize size) {
    // With design 435 and now 500, grow is 65: position 96 with length 339 moves to 161 if only
    // far is set, while position 0 with length 96 stretches to 161 if both are.
    auto axis = [](int pos, int length, bool near, bool far, int design, int now) {
        const int grow = now - design;
        if (near && far) return std::pair(pos, qMax(0, length + grow));
        if (far) return std::pair(pos + grow, length);
        if (near) return std::pair(pos, length);
        // Guards the division below against a parent designed with no extent.
        if (design <= 0) return std::pair(pos, length);
        // Neither edge: the centre keeps its share of the parent.
        const int centre = int((pos + length / 2.0) * now / design);
        return std::pair(centre - length / 2, length);
    };
    const auto [x, w] = axis(bounds.x(), bounds.width(), anchors & akLeft, anchors & akRight,
                             design_size.width(), size.width());
    const auto [y, h] = axis(bounds.y(), bounds.height(), anchors & akTop, anchors & akBottom,
                             design_size.height(), size.height());
    return QRect(x, y, w, h);
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        for (const Parent& parent : parents_)
            if (parent.widget == watched) arrange(parent);
    }
    return QObject::eventFilter(watched, event);
}

// Starts from the design bounds each time, not the current geometry, so rounding does not build up
// over many resizes.
void Anchors::arrange(const Parent& parent) {
    for (const Placed& placed : parent.controls)
        placed.control->setGeometry(
            bounds_for(placed.bounds, placed.anchors, parent.design, parent.widget->size()));
}
