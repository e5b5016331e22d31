// Look: the program's fonts and widget style. The windows are laid out in fixed pixels for Tahoma
// at 11 pixels; where that font is missing the closest sans-serif that is present stands in.
#pragma once

#include <QFont>
#include <QString>

// Tahoma, else the nearest in width and shape of the faces present, with the given pixel height.
QFont ui_font(int pixel_height, bool bold = false, bool italic = false);

// Fusion on every desktop, so that the fixed layout keeps its proportions whatever style the
// desktop prefers, and the program's font everywhere.
void apply_look();
