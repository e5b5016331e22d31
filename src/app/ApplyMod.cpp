// ApplyMod: the two dialogs, the question, the session's patch applied and the file written.
#include "ApplyMod.h"

#include "ArchivePatch.h"
#include "Exception.h"
#include "FileOpen.h"
#include "IndexedImage.h"
#include "PngWriter.h"
#include "Text.h"
#include "Ui.h"

#include <QFile>
#include <QFileInfo>

ApplyMod::ApplyMod()
    : patch_dialog(FileDialog::open,
                   QStringLiteral("Mod patch (*.fsupatch)|*.fsupatch|All files (*.*)|*.*")),
      save_dialog(FileDialog::save, QStringLiteral("FSU archive (*.fsu)|*.fsu")) {
    patch_dialog.title = QStringLiteral("Apply mod");
    save_dialog.title = QStringLiteral("Save the modded archive as");
}

// The whole patched archive is built in memory first. Conflicts, the target's name and the
// overwrite question are settled before save_file runs, so each early return leaves the disk as it
// was.
std::string ApplyMod::run(Ui& ui, QWidget* owner, const std::string& archive,
                          const std::shared_ptr<const std::vector<uint8_t>>& shown) {
    const auto error_box = [&](const std::string& text) {
        ui.message_box(owner, QString::fromStdWString(widen(text)), QStringLiteral("Error ..."),
                       MsgIcon::error, MsgButtons::ok);
    };
    const QString folder = QFileInfo(QFile::decodeName(archive.c_str())).absolutePath();
    // Filled only while empty: the first run starts in the archive's folder, later ones where the
    // last patch was chosen, even if that patch was then refused. The save dialog is given the
    // archive's folder every time.
    if (patch_dialog.initial_dir.isEmpty()) patch_dialog.initial_dir = folder;
    // The folder of the last patch is kept, not its name: a name kept selected in the list
    // would be taken together with the one typed next.
    patch_dialog.file_name.clear();
    if (!patch_dialog.execute(ui, owner)) return {};
    const std::string patch_path = QFile::encodeName(patch_dialog.file_name).toStdString();
    patch_dialog.initial_dir = QFileInfo(patch_dialog.file_name).absolutePath();
    PatchResult applied;
    try {
        const Patch patch =
            read_patch_file(read_whole_file(patch_path, max_patch_file), patch_path);
        // The file is read only when no shown bytes were passed. Its limit is 4294967296 bytes,
        // and the 1 is widened before the shift because a 32-bit int cannot be shifted by 32.
        if (shown)
            applied = apply_patch(*shown, archive, patch);
        else
            applied = apply_patch(read_whole_file(archive, uint64_t(1) << 32), archive, patch);
    } catch (const Exception& error) {
        error_box(error.Message());
        return {};
    }
    // Conflicts come back in the result, not as an exception, so the catch above does not cover
    // them.
    if (!applied.conflicts.empty()) {
        error_box(conflicts_message(applied));
        return {};
    }
    // Only the last suffix is dropped: units.v2.fsu is offered as units.v2-modded.FSU.
    const std::string base =
        QFileInfo(QFile::decodeName(archive.c_str())).completeBaseName().toStdString();
    const std::string path = save_dialog.choose_path(
        ui, owner, QFile::encodeName(folder).toStdString(), base + "-modded.FSU");
    if (path.empty()) return {};
    if (!may_write(ui, owner, {path})) return {};
    repaint_after_dialog(owner);
    try {
        save_file(path, applied.bytes);
    } catch (const Exception& error) {
        error_box(error.Message());
        return {};
    }
    ui.message_box(owner, QStringLiteral("Mod successfully applied!"), QStringLiteral("Info ..."),
                   MsgIcon::information, MsgButtons::ok);
    return path;
}
