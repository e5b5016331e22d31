// CompactPalette: the colour table `--palette used` writes: only the entries a picture (or all
// pictures of an animation) uses, in a new order with each used index mapped to its new one, and
// the smallest bit depth that holds them. Entries that are not opaque (the transparent one, the
// shadow at its alpha) come first, so a PNG's tRNS ends early; the rest keep their order.
// Core code: standard C++ and src/platform; no UI.
#pragma once

#include "Palette.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TBitmap;

// The private PNG chunk that names the export's index of compact entries whose colour another
// entry shares: ancillary, private, not safe to copy (an editor that changes the image drops it).
inline constexpr char compact_ties_chunk[5] = "fsIX";

// Which of the 256 indices occur.
using UsedIndices = std::array<bool, ColorPalette::entry_count>;
// Per index, how many of an animation's frames hold it (0: none).
using ColourUse = std::array<uint32_t, ColorPalette::entry_count>;

// Marks the indices of `count` pixels at `pixels`, or of every pixel of `bitmap`.
void mark_used(UsedIndices& used, const uint8_t* pixels, size_t count);
void mark_used(UsedIndices& used, const TBitmap& bitmap);

// The export's palette choice: the exact 256-entry table (the default), or the colours used.
enum class PaletteChoice { full, used };

struct CompactPalette {
    // The used entries of `colours` with their `alpha` (255 opaque); `keep` is marked used too
    // (the transparent index, which a reader and a player need even in a picture without it).
    // With `rank`, the entries of each kind come in falling rank (then by index): a GIF frame
    // that holds only the colours of many frames then needs fewer bits per code.
    CompactPalette(const std::array<PALETTEENTRY, ColorPalette::entry_count>& colours,
                   const std::array<uint8_t, ColorPalette::entry_count>& alpha, UsedIndices used,
                   uint8_t keep, const ColourUse* rank = nullptr);

    std::array<uint8_t, ColorPalette::entry_count> index{}; // old index -> new (0 when unused)
    std::vector<PALETTEENTRY> colours;                      // the new table, 1 to 256 entries
    std::vector<uint8_t> alpha;                             // of the first alpha_count entries
    int32_t alpha_count = 0;
    int32_t bits = 8; // 1, 2, 4 or 8: the fewest bits per pixel that hold every entry

    // The used entries a reader by colour could take for another (an entry of the full table has
    // the same colour and alpha, or the alpha is 0, which reads as the transparent entry): pairs
    // of (new index, old index), the bytes of a PNG's private "fsIX" chunk; empty for none.
    std::vector<uint8_t> ties;

    // `count` pixels remapped and packed `bits` to a byte, first pixel in the high bits, into
    // `out` ((count * bits + 7) / 8 bytes).
    void pack(const uint8_t* pixels, size_t count, uint8_t* out) const;
};
