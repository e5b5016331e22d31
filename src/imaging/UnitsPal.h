// UnitsPal: the 256-colour palette built from UNITS.PAL and SYSTEM.PAL, the gamma table, and
// giving a bitmap the palette seen through the gamma. Core code: standard C++ and src/platform.
#pragma once

#include <cstdint>

struct FSentry;
class TBitmap;

class UnitsPal {
public:
    // Copies the colours of the two palette files (UNITS.PAL first, then SYSTEM.PAL), so the
    // archive they come from may go right after. Throws Exception for a missing entry or a file
    // of the wrong length. The gamma table starts as the identity (gamma 1).
    UnitsPal(const FSentry* units_pal, const FSentry* system_pal);

    // Rebuilds gamma_table for gamma `g`, clamped to 1..2.
    void set_gamma(double g);

    // Makes `bitmap` 8-bit indexed with the palette seen through gamma_table as its colours;
    // size and pixel indices stay. Returns 0, or 1 when `bitmap` is nullptr.
    int32_t apply(TBitmap* bitmap) const;

    uint8_t palette[768];     // 256 red, green, blue triples, raw 8-bit intensities
    uint8_t gamma_table[256]; // output intensity for each input intensity
};

static_assert(sizeof(UnitsPal) == 1024);
