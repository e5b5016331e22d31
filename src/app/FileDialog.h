// FileDialog: the settings of an open or save dialog (OD1, SD1) kept between showings: filter,
// filter index, file name and initial folder. Showing it goes through Ui.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class Ui;

struct FileDialog {
    enum Kind { open, save };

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
};

// The filters of `filter` in the form Qt's dialogs take ("description (patterns)"). Every pattern
// matches without regard to case (UNITS.FSU becomes [Uu][Nn][Ii][Tt][Ss].[Ff][Ss][Uu]), since game
// files copied from a disc are often lower case on a file system that tells case apart, and "*.*"
// becomes "*", which also matches names without a dot.
QStringList qt_name_filters(const QString& filter);

// `path` with a last extension in the any-case form of qt_name_filters ("A0a.[Pp][Nn][Gg]", which
// Qt's save dialog puts in place of the typed extension when the file type changes) turned back
// into its lower-case letters ("A0a.png"); any other path as it is.
QString plain_extension(const QString& path);

// The folder a dialog starts in: `initial_dir` itself when it is a folder, the folder of the file
// it names otherwise, else the folder of `file_name`; empty when none of them exists.
QString start_folder(const FileDialog& dialog);
