/*
 * Lists a menu bar's commands as "Menu > Command" in menu order, skipping separators, blank
 * captions and top entries without a menu; a submenu appears as one entry and is not entered.
 */
#include "MenuList.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// "&Open recent\tCtrl+R" reads "Open recent".
QString shown(const QString& caption) {
    // Without a tab indexOf gives -1, and left(-1) returns the whole caption.
    QString text = caption.left(caption.indexOf(QLatin1Char('\t')));
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

} // namespace

QStringList menu_commands(const QMenuBar& bar) {
    QStringList commands;
    for (const QAction* top : bar.actions()) {
        const QMenu* menu = top->menu();
        if (menu == nullptr) continue;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator() && !shown(action->text()).isEmpty())
                commands << shown(menu->title()) + QStringLiteral(" > ") + shown(action->text());
    }
    return commands;
}
