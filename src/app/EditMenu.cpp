// EditMenu: items named as the window's own items are (Edit1, MMfind, MMcopy, MMpaletteUsed).
#include "EditMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

EditMenu::EditMenu(QMenuBar& bar, QMenu* before) : QObject(&bar) {
    menu = new QMenu(QStringLiteral("&Edit"), &bar);
    menu->setObjectName(QStringLiteral("Edit1"));
    bar.insertMenu(before->menuAction(), menu);
    find = menu->addAction(QStringLiteral("&Find item..."));
    find->setObjectName(QStringLiteral("MMfind"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WindowShortcut);
    // Ctrl+C copies the image wherever the focus is in the window (Windows lets it pass the
    // controls that would take it).
    copy_image = menu->addAction(QStringLiteral("&Copy image"));
    copy_image->setObjectName(QStringLiteral("MMcopy"));
    copy_image->setShortcut(QKeySequence::Copy);
    copy_image->setShortcutContext(Qt::WindowShortcut);
    menu->addSeparator();
    // A setting, not a command: it belongs to what Copy image and every export write.
    palette_used = menu->addAction(QStringLiteral("&Only the colours each file uses"));
    palette_used->setObjectName(QStringLiteral("MMpaletteUsed"));
    palette_used->setCheckable(true);
}
