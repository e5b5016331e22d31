/*
 * Builds a 256-colour table from two palette blocks and gives it to bitmaps through a brightness
 * curve. The constructor ends with set_gamma, so gamma_table is filled before the first apply.
 * set_gamma rewrites only gamma_table and leaves the raw palette as loaded, so repeated changes do
 * not add up. apply combines the two tables when it is called, so a later gamma change needs
 * another apply.
 */
#include "UnitsPal.h"

#include "Exception.h"
#include "FSarchive.h"
#include "Palette.h"
#include "TBitmap.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t units_pal_size = 288; // 96 colours for indices 128 to 223
constexpr int32_t system_pal_size = 96; // 32 colours for indices 224 to 255
constexpr size_t units_pal_first = 128 * 3;
constexpr size_t system_pal_first = 224 * 3;

} // namespace

UnitsPal::UnitsPal(const FSentry* units_pal, const FSentry* system_pal) {
    if (units_pal == nullptr || system_pal == nullptr)
        throw Exception("Can't load palettes! Invalid parameter.");
    // Neither file covers indices 0 to 127, so those stay black.
    std::memset(palette, 0, sizeof palette);
    if (units_pal->size != units_pal_size || units_pal->data == nullptr)
        throw Exception("Can't load palettes! Invalid UNITS.PAL file length.");
    std::memcpy(palette + units_pal_first, units_pal->data, units_pal_size);
    if (system_pal->size != system_pal_size || system_pal->data == nullptr)
        throw Exception("Can't load palettes! Invalid SYSTEM.PAL file length.");
    std::memcpy(palette + system_pal_first, system_pal->data, system_pal_size);
    set_gamma(1.0);
}

void UnitsPal::set_gamma(double g) {
    if (!(g >= 1)) g = 1; // also NaN
    if (g > 2) g = 2;
    for (int i = 0; i < 256; ++i) {
        // 3.1415 rather than pi: the angle stops just short of a half turn.
        const double angle = i * (1.0 / 512) * 3.1415 * 2;
        // The lift is a half sine wave, strongest in the middle. At g = 2, i = 128 gives just
        // under 100, cut to 99, so 227; i = 255 gives 1, so 256, which the clamp brings back to
        // 255.
        const double lift = std::sin(angle) * (g - 1) * 100;
        int v = i + static_cast<int>(lift); // truncation toward zero
        if (v > 255) v = 255;
        if (v < 0) v = 0;
        gamma_table[i] = static_cast<uint8_t>(v);
    }
}

int32_t UnitsPal::apply(TBitmap* bitmap) const {
    if (bitmap == nullptr) return 1;
    PALETTEENTRY entries[ColorPalette::entry_count];
    for (int n = 0; n < ColorPalette::entry_count; ++n) {
        entries[n].red = gamma_table[palette[3 * n]];
        entries[n].green = gamma_table[palette[3 * n + 1]];
        entries[n].blue = gamma_table[palette[3 * n + 2]];
        entries[n].flags = 0;
    }
    bitmap->SetPixelFormat(pf8bit);
    std::unique_ptr<ColorPalette> colours = bitmap->ReleasePalette();
    SetPaletteEntries(colours.get(), 0, ColorPalette::entry_count, entries);
    bitmap->SetPalette(std::move(colours));
    bitmap->SetIgnorePalette(false);
    bitmap->SetPaletteModified(true);
    return 0;
}
