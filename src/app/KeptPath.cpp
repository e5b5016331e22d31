/*
 * Turns path bytes into dialog text by way of wide strings.
 */
#include "KeptPath.h"

#include "Text.h"

QString KeptPath::display(const std::string& path) {
    return QString::fromStdWString(widen(path));
}
