/*
 * Copies a caller's colours into a palette, clipped to its 256 entries.
 */
#include "Palette.h"

#include <algorithm>

uint32_t SetPaletteEntries(ColorPalette* palette, uint32_t start, uint32_t count,
                           const PALETTEENTRY* entries) {
    if (palette == nullptr || entries == nullptr || start >= ColorPalette::entry_count) return 0;
    // Start 250 with count 10 writes 6 entries.
    const uint32_t written = std::min<uint32_t>(count, ColorPalette::entry_count - start);
    std::copy_n(entries, written, palette->entries.begin() + start);
    return written;
}
