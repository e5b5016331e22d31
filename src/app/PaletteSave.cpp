// PaletteSave: the dialog, the question, then the core's palette file written by the safe write.
#include "PaletteSave.h"

#include "Application.h"
#include "ExportNames.h"
#include "KeptPath.h"
#include "PaletteFile.h"
#include "PngWriter.h"
#include "Ui.h"

#include <cctype>

namespace {

// In the order of the dialog's types.
constexpr PaletteFormat formats[] = {PaletteFormat::gpl, PaletteFormat::pal, PaletteFormat::act,
                                     PaletteFormat::png, PaletteFormat::json};

PaletteFormat format_of(int filter_index) {
    return filter_index >= 0 && filter_index < 5 ? formats[filter_index] : PaletteFormat::gpl;
}

} // namespace

PaletteSave::PaletteSave()
    : dialog(FileDialog::save,
             QStringLiteral("GIMP palette (*.gpl)|*.gpl|JASC-PAL palette (*.pal)|*.pal|"
                            "Adobe colour table (*.act)|*.act|PNG swatch, 16 x 16 (*.png)|*.png|"
                            "JSON (*.json)|*.json")) {
    dialog.keep_choice = true;
}

std::string PaletteSave::run(Ui& ui, QWidget* owner, const UnitsPal& pal,
                             const PaletteLabels& labels, const std::string& folder) {
    std::string path = dialog.choose_path(ui, owner, folder,
                                          std::string("units-palette.") +
                                              palette_format_name(format_of(dialog.filter_index)));
    if (path.empty()) return {};
    // A typed name with one of the five extensions is written as typed, in the type it names
    // (mine.pal is a JASC-PAL whichever type the combo shows); any other name gets the chosen
    // type's extension.
    PaletteFormat format = format_of(dialog.filter_index);
    if (!palette_format_of_path(path, format))
        path += std::string(".") + palette_format_name(format);
    if (!may_write(ui, owner, {path})) return {};
    repaint_after_dialog(owner);
    try {
        save_file(path, palette_file_bytes(palette_colours(pal), format, labels));
    } catch (...) {
        TApplication::ReportCurrentException();
        return {};
    }
    ui.message_box(owner,
                   QStringLiteral("Palette successfully saved!\n%1").arg(KeptPath::display(path)),
                   QStringLiteral("Info ..."), MsgIcon::information, MsgButtons::ok);
    return path;
}
