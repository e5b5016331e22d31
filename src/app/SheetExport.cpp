// SheetExport: the dialog, the question, the window painted anew, then the session's write.
#include "SheetExport.h"

#include "Application.h"
#include "ExportNames.h"
#include "Session.h"
#include "Text.h"
#include "Ui.h"

#include <vector>

// Takes one export from the save dialog to the finished files: the chosen path gives both file
// names, one question covers replacing either, and only then does the session draw and write. Each
// early way out returns an empty string, so the folder comes back only after a successful write.
SheetExport::SheetExport()
    : dialog(FileDialog::save, QStringLiteral("Sprite sheet, PNG with JSON (*.png)|*.png")) {
    dialog.title = QStringLiteral("Export sprite sheet");
}

std::string SheetExport::run(Ui& ui, QWidget* owner, const Session& session,
                             const std::string& folder, const QString& item_name, int item_index) {
    if (!session.has_images() || !session.palette()) return {};
    const std::string chosen =
        dialog.choose_path(ui, owner, folder, safe_file_name(item_name.toStdString()) + ".png");
    if (chosen.empty()) return {};
    const std::string png = path_for_format(chosen, ExportFormat::png);
    // Derived from the PNG's final path, so the question below names the very two files that are
    // written.
    const std::string json = Session::sheet_json_path(png);
    if (!may_write(ui, owner, {png, json})) return {};
    repaint_after_dialog(owner);
    try {
        // A non-zero result is a failure the session words itself; an exception goes to the
        // application's report.
        if (session.write_sheet(png, json, item_name.toStdString(), item_index, 0, false) != 0) {
            ui.message_box(owner, QString::fromStdWString(widen(session.sheet_failed_message())),
                           QStringLiteral("Error ..."), MsgIcon::error, MsgButtons::ok);
            return {};
        }
    } catch (...) {
        TApplication::ReportCurrentException();
        return {};
    }
    ui.message_box(owner, QStringLiteral("Sprite sheet successfully exported!"),
                   QStringLiteral("Info ..."), MsgIcon::information, MsgButtons::ok);
    return folder_part(png);
}
