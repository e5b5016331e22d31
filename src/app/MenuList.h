// MenuList: the commands of the window's menus as a person reads them ("File > Export images",
// "View > Speed"), for `fsuview --list-commands`, so that the documents can be checked against
// the program itself. Submenus count as one command; their entries (speeds, scales, recent
// files) are choices, not commands. May touch: Qt's menus only.
#pragma once

#include <QStringList>

class QMenuBar;

QStringList menu_commands(const QMenuBar& bar);
