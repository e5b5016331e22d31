// ApplyMod: the File menu's "Apply mod...": a patch file chosen in an open dialog, applied to the
// open archive by the session's ArchivePatch, the patched archive written where the save dialog
// says (with the export's overwrite question). Conflicts are shown and nothing is written.
// May touch: the session's patches, Qt, and the person only through Ui.
#pragma once

#include "FileDialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class Ui;

class ApplyMod {
public:
    ApplyMod();

    // Asks for the patch, applies it to the archive at `archive` (the file system's bytes),
    // asks where to write, asks before replacing a file, writes it through the safe write and
    // says so. Returns the path written, empty when nothing was (cancelled, declined, refused).
    // `shown`: the archive's bytes as the window shows it (the session's), applied in place of
    // the file's, which may have changed since; nullptr reads the file.
    std::string run(Ui& ui, QWidget* owner, const std::string& archive,
                    const std::shared_ptr<const std::vector<uint8_t>>& shown = nullptr);

    FileDialog patch_dialog;
    FileDialog save_dialog;
};
