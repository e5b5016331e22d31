// FindBox: the small box of "Edit > Find item...", over the foot of the item list: as one types,
// the list shows only the items the text finds (ItemFind: a part of the name in any case, or
// "#N" for item N); Enter selects the first of them through the list's own click path, and
// Enter or Esc closes the box and shows every item again. Type-ahead in the list itself is
// untouched. May touch: the item list, the core's ItemFind, and Qt.
#pragma once

#include <QFrame>

#include <string>
#include <vector>

class ListBox;
class QLabel;
class QLineEdit;

class FindBox : public QFrame {
public:
    // Over the foot of `list`, inside `list`'s parent.
    explicit FindBox(ListBox& list);

    // Shows the box with an empty field and gives it the focus.
    void open();
    // Hides it and shows every line of the list again.
    void close_box();
    QLineEdit* field() const { return field_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filter();
    void pick();

    ListBox& list_;
    QLineEdit* field_;
    QLabel* none_; // "No match" while the text finds no item
};
