// ColourMatch: a picture file turned back into the export's palette indices by its colours, for
// files an image editor saved with a colour table of its own (reordered, trimmed, true colour,
// grey, 16-bit). Each colour takes the entry of the export's table that holds exactly it; a
// file whose table is the export's own keeps its indices as they are.
// Core code: standard C++ and src/platform only.
#pragma once

#include "IndexedImage.h"
#include "Palette.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

// The indices of a matched picture, and what did not match.
struct ColourMatchResult {
    std::vector<uint8_t> indices;       // width x height
    int64_t unmatched = 0;              // pixels of a colour in no entry (set to the nearest entry)
    int32_t first_x = -1, first_y = -1; // the first of them, row by row
};

class ColourMatch {
public:
    // The PNG export's table (PngWriter's colours and alpha): alpha 0 is transparent (254), and
    // every entry but 254 takes its own colour, 253 the shadow's.
    static ColourMatch for_png(const std::array<PALETTEENTRY, ColorPalette::entry_count>& colours,
                               const std::array<uint8_t, ColorPalette::entry_count>& alpha);
    // The BMP export's table (the palette through its gamma): every entry opaque, all 256 taken.
    static ColourMatch for_bmp(const std::array<PALETTEENTRY, ColorPalette::entry_count>& colours);

    // The file's table is the export's own: all 256 entries the same colours and alpha (a PNG's
    // tRNS may end early; the reader fills the rest as opaque), except a PNG's shadow entry 253,
    // which is the shadow whatever colour an export gave it.
    bool own_table(const std::vector<Rgba>& table) const;

    // The export's indices of `picture`. A colour held by several entries takes the entry the
    // pixel had: its index in an indexed file when that is one of them, else its index in
    // `before` (the drawing the file was exported from, at 1x or doubled, when there is one),
    // else a PNG's shadow entry 253 when it is one of them, else the lowest. A colour in no entry
    // (or an index past the file's table) counts as unmatched and takes the nearest entry, or entry
    // 0 without `find_nearest` (for a caller that refuses the picture then). Colours are looked up
    // in a table of the export's own, so the memory taken is the indices alone, however many
    // colours the file holds.
    ColourMatchResult match(const FilePicture& picture, const IndexedImage* before = nullptr,
                            bool find_nearest = true) const;

private:
    // What a colour takes, with `had` its index in an indexed file (-1 for none).
    struct Choice {
        bool matched = true;
        bool kept = false; // the file's own index
        uint8_t entry = 0; // the file's own index, else the shadow or lowest, else the nearest
        std::bitset<ColorPalette::entry_count> tied;
    };
    class ExportColours;
    class NearestCache;
    Choice choose(const Rgba& colour, int32_t had) const;
    uint8_t nearest(const Rgba& colour) const;

    std::array<Rgba, ColorPalette::entry_count> own_{};
    std::array<bool, ColorPalette::entry_count> entry_{}; // takes part in matching
    bool alpha_zero_transparent_ = false;
};
