// FramePlanner: turns the full pictures of an animation into the frames a GIF or APNG stores:
// for each picture the smallest rectangle that differs from what the player shows at that moment,
// its pixels with the transparent index wherever the canvas shows the right pixel already, and
// whether the rectangle is cleared to transparency after it was shown.
// Core code: standard C++ only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct FrameRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const FrameRect&) const = default;
};

// One stored frame. Its pixels are drawn over the canvas: the transparent index leaves the canvas
// as it is, an opaque index replaces it, an index of partial alpha lands only where the canvas is
// transparent. After it was shown, `clear` makes its rectangle transparent.
struct PlannedFrame {
    FrameRect rect;
    bool clear = false;
    std::vector<uint8_t> pixels; // rect.width x rect.height, row by row
    // The picture's own indices in the rectangle. Where they differ from `pixels` (which hold the
    // transparent index there), the canvas shows that index already: an encoder whose indices
    // are all opaque or transparent (a GIF) may draw either and show the same.
    std::vector<uint8_t> own;
};

class FramePlanner {
public:
    // Pictures of `width` x `height` indices (both above 0); `transparent` is the background's
    // index and `opaque[i]` tells whether index i covers what lies below it completely.
    FramePlanner(int32_t width, int32_t height, uint8_t transparent,
                 const std::array<bool, 256>& opaque);

    // Takes the next picture (width x height indices, row by row). The frame of a picture is
    // planned once the next one is known, since that decides whether it must be cleared: the
    // call returns the frame of the picture before, none for the first.
    std::optional<PlannedFrame> add(std::vector<uint8_t> picture);
    // The frame of the last picture, with the first picture (shown next as the animation
    // loops) as the one after it. Raises std::logic_error when no picture was added.
    PlannedFrame finish();

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    PlannedFrame plan(const std::vector<uint8_t>& next);

    int32_t width_, height_;
    uint8_t transparent_;
    std::array<bool, 256> opaque_;
    int64_t added_ = 0;
    int64_t planned_ = 0;
    std::vector<uint8_t> canvas_;  // what the player shows before the pending picture is drawn
    std::vector<uint8_t> first_;   // picture 0, the one after the last
    std::vector<uint8_t> pending_; // the picture whose frame waits for the next one
};
