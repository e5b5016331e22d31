// BesideMain: what a window placed beside the main window goes by before its first showing: the
// main window's frame, that frame around its client area (standing for the new window's own,
// which a window manager gives only after the first showing: placed by its frame, the title bar
// could land above the screen), and the room of the main window's screen. Qt Widgets only.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

struct BesideMain {
    explicit BesideMain(const QWidget& main_window);

    QRect main;    // the main window's frame
    QMargins deco; // between that frame and its client area
    QRect avail;   // the available area of its screen (its own frame where it has none)
};
