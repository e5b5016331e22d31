// StatusBarAccessible: panels are no widgets, so each has a small interface of its own,
// registered with Qt's cache once and dropped with the bar's interface.
#include "StatusBarAccessible.h"

#include "StatusBar.h"

#include <QWidget>
#include <QWindow>

namespace {

// Presents each panel of the status bar to assistive technology as a child with text and a place
// but no widget behind it. A factory makes the bar's interface; that one creates panel interfaces
// on demand, registers them with Qt and keeps their ids in panel order. The panels read text and
// geometry from the bar at each call, so nothing has to be updated when a text or width changes.
class PanelAccessible : public QAccessibleInterface {
public:
    PanelAccessible(const StatusBarAccessible& bar, int index) : bar_(bar), index_(index) {}

    bool isValid() const override { return index_ < bar_.bar()->panel_count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_.window(); }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        // Qt asks for a non-const parent, while the panel holds the bar's interface as const
        // because child() that made it is const.
        return const_cast<StatusBarAccessible*>(&bar_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        // Only the name is answered; other kinds of text, and an index the bar does not have, give
        // an empty string.
        if (t != QAccessible::Name || !isValid()) return {};
        return bar_.bar()->panel(index_).text.trimmed();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return bar_.panel_rect(index_); }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override { return {}; }

private:
    const StatusBarAccessible& bar_;
    int index_;
};

QAccessibleInterface* make(const QString&, QObject* object) {
    // For any other object the null result lets Qt go on to its other factories.
    if (auto* bar = dynamic_cast<StatusBar*>(object)) return new StatusBarAccessible(bar);
    return nullptr;
}

} // namespace

StatusBarAccessible::StatusBarAccessible(StatusBar* bar)
    : QAccessibleWidget(bar, QAccessible::StatusBar) {}

StatusBarAccessible::~StatusBarAccessible() {
    // The panels hold a reference to this object, so their interfaces must leave Qt's cache before
    // it is gone.
    for (QAccessible::Id id : panels_)
        QAccessible::deleteAccessibleInterface(id);
}

StatusBar* StatusBarAccessible::bar() const {
    return static_cast<StatusBar*>(widget());
}

void StatusBarAccessible::install() {
    // Every StatusBar constructor calls this, but the factory is installed only the first time.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(make);
}

int StatusBarAccessible::childCount() const {
    return bar()->panel_count();
}

QAccessibleInterface* StatusBarAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    // Fills the gap up to `index`, so that an id's position is its panel's index: with none made
    // yet, child(2) registers panels 0, 1 and 2.
    while (int(panels_.size()) <= index)
        panels_.push_back(QAccessible::registerAccessibleInterface(
            new PanelAccessible(*this, int(panels_.size()))));
    return QAccessible::accessibleInterface(panels_[size_t(index)]);
}

int StatusBarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Compares only with panels already handed out by child(); anything else is no child and gives
    // -1.
    for (size_t i = 0; i < panels_.size(); ++i)
        if (QAccessible::accessibleInterface(panels_[i]) == child) return int(i);
    return -1;
}

QAccessibleInterface* StatusBarAccessible::childAt(int x, int y) const {
    for (int i = 0; i < childCount(); ++i)
        if (panel_rect(i).contains(x, y)) return child(i);
    return nullptr;
}

QRect StatusBarAccessible::panel_rect(int index) const {
    const StatusBar* status = bar();
    // Must match the layout in StatusBar::paintEvent. With widths 100, 50 and 80 in a bar 400
    // wide, panel 2 starts at 150 and, being last, is 250 wide whatever its own width says.
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += status->panel(i).width;
    const bool last = index + 1 == status->panel_count();
    const int width = last ? qMax(0, status->width() - left) : status->panel(index).width;
    return QRect(status->mapToGlobal(QPoint(left, 0)), QSize(width, status->height()));
}
