// Anchors: keeps each placed control at its distance to the edges of its parent that it is
// anchored to, as the parent is resized. A control anchored to both left and right (or top and
// bottom) stretches; one anchored to neither keeps its centre at the same share of the parent.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

enum Anchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
constexpr unsigned akDefault = akLeft | akTop;

class Anchors : public QObject {
public:
    explicit Anchors(QObject* owner) : QObject(owner) {}

    // Gives `parent` its design size; the bounds of the controls placed in it are taken against
    // that size.
    void design(QWidget* parent, QSize size);
    // Places `control` at `bounds` (left, top, width, height within its parent, at the parent's
    // design size) with `anchors`, and keeps it there from now on.
    void place(QWidget* control, QRect bounds, unsigned anchors = akDefault);

    // The bounds of a control for a parent of `size`, designed at `design_size`.
    static QRect bounds_for(QRect bounds, unsigned anchors, QSize design_size, QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placed {
        QWidget* control;
        QRect bounds;
        unsigned anchors;
    };
    struct Parent {
        QWidget* widget;
        QSize design;
        std::vector<Placed> controls;
    };
    Parent& parent_of(QWidget* widget);
    void arrange(const Parent& parent);

    std::vector<Parent> parents_;
};
