// SheetExport: the File menu's "Export sprite sheet...": the loaded item's sheet PNG and its
// JSON through a save dialog, with the export's overwrite question and messages. The drawing and
// writing are the session's. May touch: the session, Qt, and the person only through Ui.
#pragma once

#include "FileDialog.h"

#include <QString>

#include <string>

class QWidget;
class Session;
class Ui;

class SheetExport {
public:
    SheetExport();

    // Proposes `folder` (the file system's bytes)/NAME.png, NAME the item's safe file name, asks
    // through the dialog, asks before replacing the PNG or its JSON, writes both and says so.
    // Returns the folder written to, or an empty string when nothing was written (no item,
    // cancelled, declined, failed).
    std::string run(Ui& ui, QWidget* owner, const Session& session, const std::string& folder,
                    const QString& item_name, int item_index);

    FileDialog dialog;
};
