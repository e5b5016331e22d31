// ListBox: lines of a fixed height; an update holds the repaint until it ends.
#include "ListBox.h"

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
