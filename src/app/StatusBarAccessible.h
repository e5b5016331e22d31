// StatusBarAccessible: what assistive technology sees of the status bar: the bar, and each of
// its panels as a static text of its own whose name is the panel's text and whose place is the
// panel's.
// May touch: the status bar (read only), and Qt's accessibility.
#pragma once

#include <QAccessibleWidget>

#include <vector>

class StatusBar;

class StatusBarAccessible : public QAccessibleWidget {
public:
    explicit StatusBarAccessible(StatusBar* bar);
    ~StatusBarAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    StatusBar* bar() const;
    // The panel's place on the screen.
    QRect panel_rect(int index) const;

    // Makes Qt use this interface for every StatusBar made from now on; StatusBar's constructor
    // calls it.
    static void install();

private:
    mutable std::vector<QAccessible::Id> panels_;
};
