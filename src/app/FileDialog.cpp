// FileDialog: the filter translation for Qt's dialogs and the folder a dialog starts in.
#include "FileDialog.h"

#include "ExportNames.h"
#include "KeptPath.h"
#include "Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

// Carries a dialog's settings through a showing and turns them into the forms Qt takes.
// choose_path prepares the proposal, shows the dialog through execute and resolves the answer to a
// path. qt_name_filters builds the list of filters, and filter_index_of maps the dialog's report
// back to a place in that same list, so the two must agree on the " (" that joins description and
// patterns. The rest picks the starting folder, asks about overwriting and repaints the owner.
bool FileDialog::execute(Ui& ui, QWidget* owner) {
    return ui.run_file_dialog(owner, *this);
}

std::string FileDialog::choose_path(Ui& ui, QWidget* owner, const std::string& folder,
                                    const std::string& name) {
    std::string proposed = folder;
    if (!proposed.empty() && proposed.back() != '/') proposed += '/';
    // Folder "/out" and name "a.png" give "/out/a.png"; an empty folder gets no slash, so the name
    // stays relative.
    const KeptPath first(proposed + name);
    if (!keep_choice || file_name.isEmpty()) file_name = first.shown;
    if (!keep_choice || initial_dir.isEmpty()) initial_dir = KeptPath::display(folder);
    if (!execute(ui, owner)) return {};
    return first.resolve(file_name);
}

namespace {

QString case_blind(const QString& pattern) {
    if (pattern == QLatin1String("*.*")) return QStringLiteral("*");
    QString out;
    for (const QChar c : pattern) {
        // Characters without two cases are copied as they are: "u1.fsu" becomes
        // "[Uu]1.[Ff][Ss][Uu]".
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

QStringList qt_name_filters(const QString& filter, bool any_case) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Steps by pairs, so a last description without patterns is dropped: "A|*.a|B" yields one
    // filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << (any_case                                    ? case_blind(pattern.trimmed())
                         : pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*")
                                                                     : pattern.trimmed());
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

int filter_index_of(const QStringList& filters, const QString& chosen) {
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const QString& f = filters[i];
        // Cuts at the last " (", since a description may hold its own: "All files (*.*) (*)" gives
        // "All files (*.*)".
        if (f == chosen || f.left(f.lastIndexOf(QStringLiteral(" ("))) == chosen) return int(i);
    }
    return 0;
}

void repaint_after_dialog(QWidget* owner) {
    // repaint() paints before it returns, while update() would wait for the event loop.
    if (owner && owner->window()->isVisible()) owner->window()->repaint();
}

bool overwrite_agreed(Ui& ui, QWidget* owner) {
    return ui.message_box(owner,
                          QStringLiteral("Some files already exists in this folder!\n"
                                         "Do you want to overwrite them?"),
                          QStringLiteral("Warning ..."), MsgIcon::warning,
                          MsgButtons::yes_no) == MsgResult::yes;
}

bool may_write(Ui& ui, QWidget* owner, const std::vector<std::string>& paths) {
    return existing_paths(paths).empty() || overwrite_agreed(ui, owner);
}

QString start_folder(const FileDialog& dialog) {
    for (const QString& path : {dialog.initial_dir, dialog.file_name}) {
        if (path.isEmpty()) continue;
        const QFileInfo info(path);
        if (info.isDir()) return info.absoluteFilePath();
        // A path that is no folder falls back to its parent, so "/maps/a.fsu" gives "/maps" even
        // when the file is gone. A bare name counts from the current directory.
        if (info.absoluteDir().exists()) return info.absolutePath();
    }
    return {};
}
