/*
 * Measures the main window once, at construction, so a BesideMain must be made anew after that
 * window moves, resizes or changes screen.
 */
#include "BesideMain.h"

#include <QScreen>
#include <QWidget>

BesideMain::BesideMain(const QWidget& main_window) : main(main_window.frameGeometry()) {
    const QRect inner = main_window.geometry();
    deco = QMargins(inner.left() - main.left(), inner.top() - main.top(),
                    main.right() - inner.right(), main.bottom() - inner.bottom());
    const QScreen* screen = main_window.screen();
    avail = screen ? screen->availableGeometry() : QRect(QPoint(), main.size());
}
