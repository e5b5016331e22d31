// ApngEncoder: planned frames (FramePlanner.h) as an animated PNG: each frame's rows packed by
// libpng as a palette PNG with the PNG writer's colours and transparency, and the animation
// chunks (acTL, fcTL, fdAT) framed here, since Debian's libpng writes no APNG. The first frame is
// the file's IDAT image, so a reader that knows no APNG shows it as a still PNG.
// Core code: standard C++, src/platform, libpng and zlib; no UI.
#pragma once

#include "FramePlanner.h"
#include "PngWriter.h"

#include <cstdint>
#include <string>
#include <vector>

class ApngEncoder {
public:
    // Frames packed with `writer`'s colours, transparency and compression, `speed` frames per
    // second (each frame shown 1/speed s).
    ApngEncoder(const PngWriter& writer, int32_t speed);

    void add(const PlannedFrame& frame);
    // The whole file. Raises Exception when no frame was added.
    std::vector<uint8_t> finish();

private:
    PngWriter writer_;
    int32_t speed_;
    uint32_t frames_ = 0;
    uint32_t sequence_ = 0;
    std::vector<uint8_t> head_; // IHDR, PLTE and tRNS of the first frame's PNG
    std::vector<uint8_t> body_; // fcTL and IDAT of the first frame, then fcTL and fdAT
};
