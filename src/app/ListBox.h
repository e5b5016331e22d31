// ListBox: the list box LBfsu, a Qt list widget that the core fills through TListBox. It tells
// its owner when the person selects a line with the mouse or the keyboard; a selection made by
// code, or by the list being cleared or filled, says nothing.
#pragma once

#include "TListBox.h"

#include <QListWidget>

#include <functional>

class ListBox : public QListWidget, public TListBox, private TStrings {
public:
    // Every line is `item_height` pixels high.
    ListBox(QWidget* parent, int item_height);

    TStrings* Items() override { return this; }

    // Called when the person selects a line: a click on any line, the selected one included (as
    // a list box does), or another line made current by drag, arrows, Page Up/Down, Home/End or
    // typing a name's first letters.
    std::function<void()> on_click;

    // Selects line `row` as a click on it does: on_click follows, also when it was selected.
    void click_row(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Clear() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void Add(const std::wstring& line) override;

    // Runs the list's own handling of the person's input, during which a change of the current
    // line is theirs.
    template <class Handle> void by_person(Handle&& handle);
    void row_changed();

    bool by_person_ = false;
    bool changed_in_click_ = false; // the press or release of this click changed the line
};
