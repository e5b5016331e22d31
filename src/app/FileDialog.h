// FileDialog: the settings of an open or save dialog (OD1, SD1) kept between showings: filter,
// filter index, file name and initial folder; the save dialogs' proposal and overwrite question.
// Showing it goes through Ui.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QWidget;
class Ui;

struct FileDialog {
    enum Kind { open, save, folder }; // folder: an existing folder, file_name its path

    FileDialog(Kind kind, QString filter) : kind(kind), filter(std::move(filter)) {}

    // Shows the dialog over `owner`; true when the person accepted a file.
    bool execute(Ui& ui, QWidget* owner);

    // Shows the dialog over `owner` in `folder`, proposing the file `name` there (both as the
    // file system's bytes); with `keep_choice` a name and folder chosen before are proposed
    // again. The path chosen, as bytes while the proposal's text is kept, else the person's text
    // in UTF-8; empty when the person cancels.
    std::string choose_path(Ui& ui, QWidget* owner, const std::string& folder,
                            const std::string& name);

    Kind kind;
    // Pairs of a description and its patterns, all separated by "|"; several patterns of one
    // filter are separated by ";".
    QString filter;
    int filter_index = 0; // 0 is the first filter
    QString file_name;
    QString initial_dir;
    QString title;            // empty: the dialog's own ("Open", "Save As")
    bool keep_choice = false; // choose_path proposes the last name chosen
};

// The filters of `filter` in the form Qt's dialogs take ("description (patterns)"), and "*.*"
// becomes "*", which also matches names without a dot. With `any_case` every pattern matches
// without regard to case (UNITS.FSU becomes [Uu][Nn][Ii][Tt][Ss].[Ff][Ss][Uu]), since game files
// copied from a disc are often lower case on a file system that tells case apart. A save
// dialog takes its patterns plain: choosing a type puts the pattern's extension into the name
// field, which must read ".png", not ".[Pp][Nn][Gg]" (its listing ignores case by itself).
QStringList qt_name_filters(const QString& filter, bool any_case = true);

// The index in `filters` (as qt_name_filters gives them) of `chosen`, the filter a dialog
// reports: the whole filter, or only its description when the dialog hides the patterns. 0 when
// it is none of them.
int filter_index_of(const QStringList& filters, const QString& chosen);

// Paints `owner`'s window at once: a long write right after a dialog or box has closed would
// otherwise leave its picture standing in the window until the write ends.
void repaint_after_dialog(QWidget* owner);

// The exports' question before files that exist are replaced ("Some files already exists in
// this folder!"); true when the person answers Yes.
bool overwrite_agreed(Ui& ui, QWidget* owner);
// True when none of `paths` exists, or when one does and the person agrees to replace them.
bool may_write(Ui& ui, QWidget* owner, const std::vector<std::string>& paths);

// The folder a dialog starts in: `initial_dir` itself when it is a folder, the folder of the file
// it names otherwise, else the folder of `file_name`; empty when none of them exists.
QString start_folder(const FileDialog& dialog);
