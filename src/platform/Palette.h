// The platform's palette object: 256 colour entries that a bitmap hands out and takes back,
// and SetPaletteEntries to write them. Standard C++ only; no Qt.
#pragma once

#include <array>
#include <cstdint>

// One colour of a palette: 8-bit intensities and a flags byte (always 0 here).
struct PALETTEENTRY {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;

    bool operator==(const PALETTEENTRY&) const = default;
};

class ColorPalette {
public:
    static constexpr int entry_count = 256;

    std::array<PALETTEENTRY, entry_count> entries{};
};

// Writes `count` entries from `start` on; entries past the end of the palette are dropped.
// Returns the number of entries written, 0 for a missing palette or a start outside it.
uint32_t SetPaletteEntries(ColorPalette* palette, uint32_t start, uint32_t count,
                           const PALETTEENTRY* entries);
