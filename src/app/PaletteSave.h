// PaletteSave: the Palette window's "Save palette...": the colours the window shows (the
// palette through the gamma of this moment) as a palette file for other editors, its type
// chosen in the save dialog, with the export's overwrite question and messages. The file's
// content is the core's (PaletteFile). May touch: the core's palette file, Qt, and the person
// only through Ui.
#pragma once

#include "FileDialog.h"

#include <string>

class QWidget;
class Ui;
class UnitsPal;
struct PaletteLabels;

class PaletteSave {
public:
    PaletteSave();

    // Proposes `folder` (the file system's bytes)/units-palette.gpl or the last name, asks through
    // the dialog, adds the chosen type's extension when the name lacks it, asks before replacing
    // a file, writes and says so. Returns the path written, empty when nothing was.
    std::string run(Ui& ui, QWidget* owner, const UnitsPal& pal, const PaletteLabels& labels,
                    const std::string& folder);

    FileDialog dialog;
};
