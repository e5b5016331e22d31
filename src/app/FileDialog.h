// FileDialog: the settings of an open or save dialog (OD1, SD1) kept between showings: filter,
// filter index, file name and initial folder. Showing it goes through Ui.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class Ui;

struct FileDialog {
    enum Kind { open, save, folder }; // folder: an existing folder, file_name its path

    FileDialog(Kind kind, QString filter) : kind(kind), filter(std::move(filter)) {}

    // Shows the dialog over `owner`; true when the person accepted a file.
    bool execute(Ui& ui, QWidget* owner);

    Kind kind;
    // Pairs of a description and its patterns, all separated by "|"; several patterns of one
    // filter are separated by ";".
    QString filter;
    int filter_index = 0; // 0 is the first filter
    QString file_name;
    QString initial_dir;
    QString title; // empty: the dialog's own ("Open", "Save As")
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

// The folder a dialog starts in: `initial_dir` itself when it is a folder, the folder of the file
// it names otherwise, else the folder of `file_name`; empty when none of them exists.
QString start_folder(const FileDialog& dialog);
