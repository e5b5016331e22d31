/*
 * Runs one animation export: proposes a name from the item and the group shown, asks for a path
 * and file type, asks before overwriting, then has the session's images written. Each early exit
 * returns an empty string, so a caller gets a folder only after a write that succeeded.
 */
#include "AnimationSave.h"

#include "AnimationExport.h"
#include "AnimationPlan.h"
#include "Application.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "Session.h"
#include "Text.h"
#include "Ui.h"

#include <vector>

namespace {

// The dialog's file types, in the order of AnimationFormat.
AnimationFormat format_of(int filter_index) {
    return filter_index == 1 ? AnimationFormat::apng : AnimationFormat::gif;
}

} // namespace

AnimationSave::AnimationSave()
    : dialog(FileDialog::save,
             QStringLiteral("Animated GIF (*.gif)|*.gif|Animated PNG, APNG (*.png)|*.png")) {
    dialog.title = QStringLiteral("Export animation");
}

std::string AnimationSave::run(Ui& ui, QWidget* owner, const Session& session,
                               const std::string& folder, const QString& item_name,
                               const Shown& shown) {
    if (!session.has_images() || !session.palette()) return {};
    AnimationChoice choice;
    choice.kind = shown.standing ? AnimationChoice::standing : AnimationChoice::one_azimuth;
    choice.azimuth = shown.azimuth;
    const AnimationFormat proposed_format = format_of(dialog.filter_index);
    const std::vector<AnimationFile> files = animation_files(
        session.grouping(), safe_file_name(item_name.toStdString()), choice, proposed_format);
    if (files.empty()) return {};

    const std::string chosen = dialog.choose_path(ui, owner, folder, files.front().name);
    if (chosen.empty()) return {};
    // Read again because the person may have changed the file type in the dialog: index 1 now
    // gives APNG even if a GIF name was proposed.
    const AnimationFormat format = format_of(dialog.filter_index);
    const std::string path = animation_path(chosen, format);
    // Asked about the path as adjusted for the format, since that is the file written, not the one
    // typed.
    if (!may_write(ui, owner, {path})) return {};
    int32_t refused = -1;
    try {
        refused = write_animation(session, {files.front().images, format, shown.speed}, path);
    } catch (...) {
        // With no TApplication running this throws the exception on, so it leaves run() instead of
        // ending in an empty result.
        TApplication::ReportCurrentException();
        return {};
    }
    // Image 0 can be refused too, hence -1 for none.
    if (refused >= 0) {
        const std::string message = export_failed_message(session.archive()->images[refused]);
        ui.message_box(owner, QString::fromStdWString(widen(message)), QStringLiteral("Error ..."),
                       MsgIcon::error, MsgButtons::ok);
        return {};
    }
    ui.message_box(owner, QStringLiteral("Animation successfully exported!"),
                   QStringLiteral("Info ..."), MsgIcon::information, MsgButtons::ok);
    return folder_part(path);
}
