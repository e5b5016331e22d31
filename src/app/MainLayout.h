// MainLayout: the main window's menu and controls made and placed as the classic window lays
// them out: the File and Help menus with their icons and shortcuts, the item list, the picture,
// the display settings, the group box and bars, and the status bar's panels, each anchored to
// the edges it follows; and the gamma label's text in the user's locale. It connects nothing.
// May touch: the window it builds into, the controls' classes, and Qt.
#pragma once

#include <QString>

class Anchors;
class QMainWindow;
struct MainControls;

class MainLayout {
public:
    // Into `window`'s menu bar: the File and Help menus and their items.
    static void build_menu(QMainWindow& window, MainControls& controls);
    // The client area below the menu, placed with `anchors`.
    static void build_controls(QMainWindow& window, MainControls& controls, Anchors& anchors);

    // "Gamma (1.30):" with the user's decimal separator.
    static QString gamma_label(double gamma);
    // The user's decimal separator as one character ('.' where the locale's is not one byte).
    static char decimal_separator();
};
