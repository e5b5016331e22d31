// Look: the face is picked once from the fonts the system has.
#include "Look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyleFactory>

namespace {

struct Face {
    QString family;
    int stretch;
};

Face ui_face() {
    static const Face face = [] {
        // Tahoma's own metrics first; then DejaVu Sans Condensed, a humanist face about 10%
        // narrower than Tahoma (every label is sized to its text, so narrower is safe); then
        // the common grotesques, which are close in width; then the system's sans-serif.
        const QString condensed = QStringLiteral("DejaVu Sans");
        if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
            return Face{QStringLiteral("Tahoma"), int(QFont::Unstretched)};
        if (QFontDatabase::styles(condensed).contains(QStringLiteral("Condensed")))
            return Face{condensed, int(QFont::Condensed)};
        for (const char* name : {"Verdana", "Liberation Sans", "Arimo", "Arial", "Nimbus Sans",
                                 "Helvetica", "DejaVu Sans", "Noto Sans"}) {
            const QString family = QString::fromLatin1(name);
            if (QFontDatabase::hasFamily(family)) return Face{family, int(QFont::Unstretched)};
        }
        QFont fallback;
        fallback.setStyleHint(QFont::SansSerif);
        return Face{fallback.defaultFamily(), int(QFont::Unstretched)};
    }();
    return face;
}

} // namespace

QFont ui_font(int pixel_height, bool bold, bool italic) {
    const Face face = ui_face();
    QFont font(face.family);
    font.setStyleHint(QFont::SansSerif);
    font.setStretch(face.stretch);
    font.setPixelSize(pixel_height);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void apply_look() {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setFont(ui_font(11));
}
