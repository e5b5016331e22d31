// ImageDrawing: what one image of a loaded item draws, in item coordinates, cut to its drawn
// pixels, so that two images compare equal exactly when every pixel is drawn the same (the
// diff's "drawn the same"), whatever their packing or their items' bounds.
// Core code: the archives, platform libraries; no output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FSUarchive;

struct ImageDrawing {
    int32_t x = 0, y = 0;          // item coordinates of the first drawn pixel's box
    int32_t width = 0, height = 0; // 0 x 0 when nothing is drawn
    std::vector<uint8_t> pixels;   // row by row: 254 transparent, 253 shadow, else the index
    bool operator==(const ImageDrawing&) const = default;
};

// Image `k` of the item loaded in `fsu`. Throws Exception(label + " is too large to draw ...")
// when the item's box holds more than `max_pixels`.
ImageDrawing image_drawing(FSUarchive& fsu, int32_t k, const std::string& label,
                           int64_t max_pixels = int64_t(64) << 20);
