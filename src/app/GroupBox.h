// GroupBox: a group box drawn as the layout expects it: an etched frame whose top line runs
// through the middle of the title, the title 8 pixels in from the left.
#pragma once

#include <QGroupBox>

class GroupBox : public QGroupBox {
public:
    GroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

    // The title's width in the box's font; the box must be at least this wide plus 16.
    int title_width() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
