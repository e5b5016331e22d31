// mkicons: writes the window's icon, as the viewer draws it, to FOLDER/SIZE/fsuview.png for every
// size of the desktop's icon theme, or of the SIZEs given (the web page's manifest wants others).
// Run at build time, so the installed icons, the page's and the window's icon are one drawing.
// Usage: mkicons FOLDER [SIZE...]
#include "Icons.h"

#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkicons FOLDER [SIZE...]\n");
        return 1;
    }
    std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
    if (argc > 2) sizes.clear();
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "mkicons: size out of 1 to 1024: %s\n", argv[i]);
            return 1;
        }
        sizes.push_back(size);
    }
    // No application object: drawing paths into a QImage needs no display, and a build
    // machine may have none.
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int size : sizes) {
        const QString dir = folder + QLatin1Char('/') + QString::number(size);
        const QString file = dir + QStringLiteral("/fsuview.png");
        if (!QDir().mkpath(dir) || !app_icon_image(size).save(file, "PNG")) {
            std::fprintf(stderr, "mkicons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
