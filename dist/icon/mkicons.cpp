// mkicons: writes the window's icon, as the viewer draws it, to FOLDER/SIZE/fsuview.png for every
// size of the desktop's icon theme. Run at build time, so the installed icons and the window's
// icon are one drawing. Usage: mkicons FOLDER
#include "Icons.h"

#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkicons FOLDER\n");
        return 1;
    }
    // No application object: drawing paths into a QImage needs no display, and a build
    // machine may have none.
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = folder + QLatin1Char('/') + QString::number(size);
        const QString file = dir + QStringLiteral("/fsuview.png");
        if (!QDir().mkpath(dir) || !app_icon_image(size).save(file, "PNG")) {
            std::fprintf(stderr, "mkicons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
