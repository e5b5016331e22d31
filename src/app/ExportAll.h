// ExportAll: "File > Export all items...": every item of the open archive into one folder as
// BMP or PNG files (an INDEX-NAME folder per item) or as sprite sheets (INDEX-NAME.png and
// .json), as fsutool's export --all and sheet --all write them (ArchiveExport). A dialog takes
// the folder, the format and, for PNG, whether each file holds only the colours it uses
// (fsutool's --palette used); one question covers everything that exists; a progress dialog
// names the item being written, and its Cancel stops after the file being written, taking back
// the unfinished item's new files; a message sums up. The window's own session is left alone:
// the export opens the archive afresh with the window's palette and display settings.
// May touch: the session and core, the file system through ArchiveExport, Qt, and the person
// through Ui and its own dialogs.
#pragma once

#include "ArchiveExport.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class Session;
class Ui;

// The dialog of the command: a folder (typed, or chosen with "Browse...") and the format.
class ExportAllDialog : public QDialog {
public:
    ExportAllDialog(Ui& ui, QWidget* owner, const QString& folder, ArchiveExportKind kind,
                    bool palette_used);

    QString folder() const;
    ArchiveExportKind kind() const;

    QLineEdit* folder_field;
    QPushButton* browse;
    QComboBox* format;
    QCheckBox* palette_used; // only for PNG files and sheets
    QDialogButtonBox* buttons;
};

class ExportAll {
public:
    // Runs the command over `owner` for the archive at `archive_path` (its bytes), whose items
    // are listed as `names`, drawn with `session`'s palette and settings; `folder` is where the
    // dialog starts. Returns the folder written to, empty when nothing was written.
    std::string run(Ui& ui, QWidget* owner, const Session& session, const std::string& archive_path,
                    const std::vector<std::string>& names, const std::string& folder);

    // The format and palette choice made last, offered again.
    ArchiveExportKind kind = ArchiveExportKind::bmp;
    bool palette_used = false;
};
