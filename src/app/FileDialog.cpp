// FileDialog: the filter translation for Qt's dialogs and the folder a dialog starts in.
#include "FileDialog.h"

#include "Ui.h"

#include <QDir>
#include <QFileInfo>

bool FileDialog::execute(Ui& ui, QWidget* owner) {
    return ui.run_file_dialog(owner, *this);
}

namespace {

QString any_case(const QString& pattern) {
    if (pattern == QLatin1String("*.*")) return QStringLiteral("*");
    QString out;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toUpper() != c.toLower()) {
            out += QLatin1Char('[');
            out += c.toUpper();
            out += c.toLower();
            out += QLatin1Char(']');
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QStringList qt_name_filters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << any_case(pattern.trimmed());
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

QString plain_extension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0) return path;
    const qsizetype length = path.size() - dot - 1;
    if (length == 0 || length % 4 != 0) return path;
    QString plain;
    for (qsizetype at = dot + 1; at < path.size(); at += 4) {
        const QChar upper = path[at + 1], lower = path[at + 2];
        if (path[at] != QLatin1Char('[') || path[at + 3] != QLatin1Char(']') ||
            upper != lower.toUpper() || upper == lower)
            return path;
        plain += lower;
    }
    return path.left(dot + 1) + plain;
}

QString start_folder(const FileDialog& dialog) {
    for (const QString& path : {dialog.initial_dir, dialog.file_name}) {
        if (path.isEmpty()) continue;
        const QFileInfo info(path);
        if (info.isDir()) return info.absoluteFilePath();
        if (info.absoluteDir().exists()) return info.absolutePath();
    }
    return {};
}
