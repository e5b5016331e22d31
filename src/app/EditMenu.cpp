// EditMenu: items named as the window's own items are (Edit1, MMfind, MMcopy).
#include "EditMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

EditMenu::EditMenu(QMenuBar& bar, QMenu* before) : QObject(&bar) {
    menu = new QMenu(QStringLiteral("&Edit"), &bar);
    menu->setObjectName(QStringLiteral("Edit1"));
    bar.insertMenu(before->menuAction(), menu);
    find = menu->addAction(QStringLiteral("Find item..."));
    find->setObjectName(QStringLiteral("MMfind"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WindowShortcut);
    // Ctrl+C is the picture's key (WindowExtras); the text after the tab shows it in the menu.
    copy_image = menu->addAction(QStringLiteral("Copy image\tCtrl+C"));
    copy_image->setObjectName(QStringLiteral("MMcopy"));
}
