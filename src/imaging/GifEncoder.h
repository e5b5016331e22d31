// GifEncoder: planned frames (FramePlanner.h) as an animated GIF through giflib: one global table
// of 256 colours, one index transparent (or a compact table, CompactPalette.h), looping forever,
// each frame with its delay and disposal.
// Core code: standard C++, src/platform and giflib; no UI.
#pragma once

#include "CompactPalette.h"
#include "FramePlanner.h"
#include "Palette.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class GifEncoder {
public:
    // GIF sizes are 16-bit: a side above 65535 raises Exception, as does a giflib failure.
    GifEncoder(int32_t width, int32_t height,
               const std::array<PALETTEENTRY, ColorPalette::entry_count>& colours,
               uint8_t transparent, int32_t delay_centiseconds);
    // With only the opaque colours of `compact` (rounded up to a power of two, as GIF needs),
    // the frames' indices mapped through it; the pixels of `transparent` in each frame take the
    // lowest index that frame's colours leave free, and its codes the fewest bits.
    GifEncoder(int32_t width, int32_t height, const CompactPalette& compact, uint8_t transparent,
               int32_t delay_centiseconds);
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    void add(const PlannedFrame& frame);
    // The whole file; the encoder takes no more frames.
    std::vector<uint8_t> finish();

    static constexpr int32_t max_side = 65535;

private:
    struct File;
    void open(int32_t width, int32_t height, const PALETTEENTRY* colours, int count);

    // A frame's indices as the file holds them: mapped through a compact table, with its
    // transparent index and first code width; `bits` is the full table's.
    struct Coded {
        std::vector<uint8_t> pixels;
        int transparent = -1;
        int bits = 8;
    };
    Coded code(const std::vector<uint8_t>& pixels, int bits) const;

    std::unique_ptr<File> file_;
    uint8_t transparent_;
    int32_t delay_;
    // A compact table: old index -> new, see_through for the transparent one.
    static constexpr uint8_t see_through = 255;
    std::optional<std::array<uint8_t, ColorPalette::entry_count>> remap_;
};
