// ListBox: lines of a fixed height; an update holds the repaint until it ends; a change of the
// current line while the list handles a mouse or key event is the person's selection.
#include "ListBox.h"

#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace {

class FixedHeight : public QStyledItemDelegate {
public:
    FixedHeight(QObject* parent, int height) : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height_);
    }

private:
    int height_;
};

} // namespace

ListBox::ListBox(QWidget* parent, int item_height) : QListWidget(parent) {
    setItemDelegate(new FixedHeight(this, item_height));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int) { row_changed(); });
    // The line shown stays highlighted: a click on the blank area below the lines, or Ctrl with
    // a click on the selected line, would otherwise take the highlight away while its item is
    // still the one shown.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (selectedItems().isEmpty() && currentItem()) currentItem()->setSelected(true);
    });
}

template <class Handle> void ListBox::by_person(Handle&& handle) {
    const QScopedValueRollback<bool> during(by_person_, true);
    handle();
}

void ListBox::row_changed() {
    if (!by_person_ || !on_click) return;
    // What the owner does in turn (clearing the list after a failed load, say) is not the
    // person's selection.
    const QScopedValueRollback<bool> owner(by_person_, false);
    changed_in_click_ = true;
    on_click();
}

void ListBox::click_row(int row) {
    if (row < 0 || row >= count()) return;
    changed_in_click_ = false;
    by_person([&] { setCurrentRow(row); });
    if (!changed_in_click_ && on_click) on_click();
    changed_in_click_ = false;
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    changed_in_click_ = false;
    by_person([&] { QListWidget::mousePressEvent(event); });
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
    by_person([&] { QListWidget::mouseMoveEvent(event); });
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    by_person([&] { QListWidget::mouseReleaseEvent(event); });
    // A click on the line that already was the selected one selects it again.
    const QListWidgetItem* under = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && !changed_in_click_ && under != nullptr &&
        under == currentItem() && on_click)
        on_click();
    changed_in_click_ = false;
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    by_person([&] { QListWidget::mouseDoubleClickEvent(event); });
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    by_person([&] { QListWidget::keyPressEvent(event); });
}

void ListBox::Clear() {
    clear();
}

void ListBox::BeginUpdate() {
    setUpdatesEnabled(false);
}

void ListBox::EndUpdate() {
    setUpdatesEnabled(true);
}

void ListBox::Add(const std::wstring& line) {
    addItem(QString::fromStdWString(line));
}
