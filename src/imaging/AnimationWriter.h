// AnimationWriter: pictures drawn as the PNG export draws them (background index 254, shadow 253)
// written as one looping animation, an animated GIF or an APNG, each picture stored as the
// rectangle that changed (FramePlanner.h). Memory holds four pictures at most, whatever the count.
// Core code: standard C++, src/platform and src/imaging; no UI.
#pragma once

#include "PngWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ApngEncoder;
class FramePlanner;
class GifEncoder;
class TBitmap;
class UnitsPal;

enum class AnimationFormat {
    gif,  // the export's 256 colours, index 254 transparent, the shadow opaque
    apng, // the PNG export's colours and transparency, the shadow at its alpha
};

// ".gif" or ".png".
const char* extension(AnimationFormat format);

class AnimationWriter {
public:
    // The colours of `pal` through its gamma of this moment, as PngWriter takes them; the shadow
    // alpha counts for APNG alone, as GIF has no partial transparency. `speed` is in pictures per
    // second, 1 or more.
    // With `use` (what survey() gathered over the same pictures), the file holds only the
    // colours used (and the transparent one), each index mapped to its place in that table
    // (CompactPalette, ranked by `use`), at the fewest bits; every picture then keeps to them.
    AnimationWriter(AnimationFormat format, const UnitsPal& pal, uint8_t shadow,
                    int32_t shadow_alpha, int32_t speed, const ColourUse* use = nullptr);
    ~AnimationWriter();
    AnimationWriter(const AnimationWriter&) = delete;
    AnimationWriter& operator=(const AnimationWriter&) = delete;

    // The next picture; every picture has the size of the first. Raises Exception for an empty
    // picture, one of another size, or one too large for the format.
    void add(const TBitmap& picture);
    // The whole file. Raises Exception when no picture was added.
    std::vector<uint8_t> finish();

    // Instead of add and finish: the pictures planned into frames as add plans them, and per
    // index its rank for the compact table that comes before them (0 unused; the colours of
    // the frames with the fewest colours rank highest).
    void survey(const TBitmap& picture);
    ColourUse surveyed();

    // A GIF frame's delay for `speed`: 1/100 s units, rounded, at least 1.
    static int32_t gif_delay(int32_t speed);

    const PngWriter& colours() const { return png_; }

private:
    AnimationFormat format_;
    PngWriter png_;
    int32_t speed_;
    std::optional<ColourUse> use_;
    std::vector<UsedIndices> surveyed_; // per planned frame, its colours
    bool surveying_ = false;
    std::unique_ptr<FramePlanner> planner_;
    std::unique_ptr<GifEncoder> gif_;
    std::unique_ptr<ApngEncoder> apng_;
};
