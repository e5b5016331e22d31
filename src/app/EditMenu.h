// EditMenu: the "Edit" menu between "File" and "View": "Find item..." (Ctrl+F) and "Copy image"
// (Ctrl+C while the picture has the focus, so that the list and the edit fields keep their own
// Ctrl+C), and the setting "Only the colours each file uses" for every PNG, sheet and animation
// the window writes or copies. The menu only holds the items; Windows connects them.
// May touch: the menu bar, and Qt.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

class EditMenu : public QObject {
public:
    // The menu goes into `bar` before `before`.
    EditMenu(QMenuBar& bar, QMenu* before);

    QMenu* menu;
    QAction* find;       // Ctrl+F
    QAction* copy_image; // Ctrl+C on the picture
    QAction* palette_used; // checkable: compact colour tables (Session::palette_choice)
};
