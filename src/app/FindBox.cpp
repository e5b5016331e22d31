// FindBox: the lines are hidden and shown, never removed, so the list's rows and the items'
// indices stay as they are.
#include "FindBox.h"

#include "ItemFind.h"
#include "ListBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

// Filters the item list while the person types, by hiding rows. Each text change runs filter(),
// which matches the lines' texts and hides the others; eventFilter() catches Enter and Esc on the
// field and hands them to pick() or close_box(). The hidden flags of the list's rows are the
// shared state: filter() sets them, pick() reads them and close_box() clears them. The box is a
// sibling of the list, so both use the same parent's coordinates.
FindBox::FindBox(ListBox& list) : QFrame(list.parentWidget()), list_(list) {
    setObjectName(QStringLiteral("FindBox"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 2, 3, 2);
    auto* label = new QLabel(QStringLiteral("Find:"), this);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("FindField"));
    field_->setPlaceholderText(QStringLiteral("name or #number"));
    field_->setAccessibleName(QStringLiteral("Find item"));
    label->setBuddy(field_);
    none_ = new QLabel(QStringLiteral("No match"), this);
    none_->setObjectName(QStringLiteral("FindNone"));
    none_->hide();
    layout->addWidget(label);
    layout->addWidget(field_);
    layout->addWidget(none_);
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this, [this] { filter(); });
    hide();
}

void FindBox::open() {
    // Over the list's foot, where a filtered list has no lines.
    const QRect over = list_.geometry();
    const int height = sizeHint().height();
    // bottom() is the last pixel row inside the list, hence the + 1: a list from 10 to 209 and a
    // height of 24 put the box at 186 to 209.
    setGeometry(over.left(), over.bottom() + 1 - height, over.width(), height);
    field_->clear();
    // clear() signals a change only when the field held text, so this call brings rows and label
    // up to date when it was already empty.
    filter();
    show();
    raise();
    field_->setFocus();
}

void FindBox::close_box() {
    for (int row = 0; row < list_.count(); ++row)
        list_.setRowHidden(row, false);
    hide();
    list_.setFocus();
}

void FindBox::filter() {
    std::vector<std::string> names;
    names.reserve(size_t(list_.count()));
    for (int row = 0; row < list_.count(); ++row)
        names.push_back(list_.item(row)->text().toStdString());
    // The results are used as row numbers, so names must hold one entry per row, in row order.
    const std::vector<int32_t> found = found_items(names, field_->text().toStdString());
    std::vector<bool> shown(names.size(), false);
    for (const int32_t i : found)
        shown[size_t(i)] = true;
    for (int row = 0; row < list_.count(); ++row)
        list_.setRowHidden(row, !shown[size_t(row)]);
    if (!found.empty()) list_.scrollToItem(list_.item(found.front()));
    // An empty field never shows "No match", even when the list has no lines.
    none_->setVisible(found.empty() && !field_->text().isEmpty());
}

void FindBox::pick() {
    int first = -1;
    // Must run before close_box(), which shows every row again and would make row 0 the first each
    // time. With no match, first stays -1 and the box closes without selecting anything.
    for (int row = 0; row < list_.count() && first < 0; ++row)
        if (!list_.isRowHidden(row)) first = row;
    close_box();
    if (first >= 0) list_.click_row(first);
}

bool FindBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pick();
            // Returning true ends the key here, so the field never sees it.
            return true;
        case Qt::Key_Escape:
            close_box();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
