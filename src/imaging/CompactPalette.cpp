// CompactPalette: the used entries, their order and the packing of remapped pixels.
#include "CompactPalette.h"

#include "TBitmap.h"

#include <algorithm>
#include <numeric>

// Flags are only ever set here, so calling it for one picture after another gathers the union of
// their indices; the caller starts from a cleared set.
void mark_used(UsedIndices& used, const uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i)
        used[pixels[i]] = true;
}

void mark_used(UsedIndices& used, const TBitmap& bitmap) {
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        mark_used(used, bitmap.ScanLine(y), size_t(bitmap.Width()));
}

CompactPalette::CompactPalette(const std::array<PALETTEENTRY, ColorPalette::entry_count>& table,
                               const std::array<uint8_t, ColorPalette::entry_count>& alphas,
                               UsedIndices used, uint8_t keep, const ColourUse* rank) {
    // `used` is a by-value copy, so the caller's set stays as it was. Marking `keep` also means
    // the new table has at least one entry, even for an empty set.
    used[keep] = true;
    std::array<int, ColorPalette::entry_count> order;
    std::iota(order.begin(), order.end(), 0);
    if (rank != nullptr)
        std::stable_sort(order.begin(), order.end(),
                         [rank](int a, int b) { return (*rank)[size_t(a)] > (*rank)[size_t(b)]; });
    // Two passes: the entries that are not opaque, then the opaque ones.
    for (int opaque = 0; opaque < 2; ++opaque)
        for (const int n : order) {
            if (!used[size_t(n)] || (alphas[size_t(n)] == 255) != (opaque == 1)) continue;
            // The size before the push is the new entry's position; with at most 256 entries it is
            // 255 at most and fits a byte.
            index[size_t(n)] = uint8_t(colours.size());
            colours.push_back(table[size_t(n)]);
            if (opaque == 0) alpha.push_back(alphas[size_t(n)]);
        }
    alpha_count = int32_t(alpha.size());
    // A reader by colour takes any alpha 0 for the transparent entry, and a colour that several
    // entries hold for one of them: such used entries are named.
    const auto same = [&](int a, int b) {
        return alphas[size_t(a)] == alphas[size_t(b)] && table[size_t(a)].red == table[size_t(b)].red &&
               table[size_t(a)].green == table[size_t(b)].green &&
               table[size_t(a)].blue == table[size_t(b)].blue;
    };
    for (int n = 0; n < ColorPalette::entry_count; ++n) {
        if (!used[size_t(n)] || n == keep) continue;
        bool tied = alphas[size_t(n)] == 0;
        // `other` is compared whether used or not, because a reader matches colours against the
        // full table, where an unused twin ties just as well.
        for (int other = 0; other < ColorPalette::entry_count && !tied; ++other)
            tied = other != n && other != keep && same(other, n);
        if (!tied) continue;
        ties.push_back(index[size_t(n)]);
        ties.push_back(uint8_t(n));
    }
    bits = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
}

void CompactPalette::pack(const uint8_t* pixels, size_t count, uint8_t* out) const {
    if (bits == 8) {
        for (size_t i = 0; i < count; ++i)
            out[i] = index[pixels[i]];
        return;
    }
    const size_t per_byte = size_t(8 / bits);
    for (size_t i = 0; i < count; i += per_byte) {
        uint8_t byte = 0;
        for (size_t k = 0; k < per_byte; ++k) {
            // Positions past the last pixel are padded with 0 bits. With `bits` 2, three pixels
            // mapped to 1, 2, 3 give 01 10 11 00, the byte 0x6C. Each call starts on a fresh byte,
            // so rows that must be byte-aligned are packed one call each.
            const uint8_t value = i + k < count ? index[pixels[i + k]] : 0;
            byte = uint8_t(byte | value << (8 - bits * int(k + 1)));
        }
        out[i / per_byte] = byte;
    }
}
