/*
 * Renders one image into an 8-bit bitmap with 254 as its background, finds the smallest box around
 * the pixels that differ from it, and copies that box row by row into the result. An item without
 * an area, or an image that draws nothing, gives the default 0 x 0 result.
 */
#include "ImageDrawing.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "TBitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// As the diff draws them, so transparent, shadow and sprite pixels stay apart.
constexpr uint8_t background = 254;
constexpr uint8_t shadow = 253;

} // namespace

ImageDrawing image_drawing(FSUarchive& fsu, int32_t k, const std::string& label,
                           int64_t max_pixels) {
    ImageDrawing out;
    const int64_t width = std::max<int64_t>(0, int64_t(fsu.x_max) - fsu.x_min);
    const int64_t height = std::max<int64_t>(0, int64_t(fsu.y_max) - fsu.y_min);
    // Returning here also keeps a width of 0 out of the division below.
    if (width == 0 || height == 0) return out;
    // Divided rather than multiplied, so huge bounds cannot wrap.
    if (height > max_pixels / width)
        throw Exception(label + " is too large to draw (" + std::to_string(width) + " x " +
                        std::to_string(height) + ")");
    TBitmap drawn;
    drawn.SetPixelFormat(pf8bit);
    fsu.render(k, &drawn, 0, background, shadow);
    // The box starts inside out, so the first drawn pixel sets all four edges and right stays 0
    // when there is none. right and bottom are one past the last drawn pixel.
    int32_t left = drawn.Width(), right = 0, top = drawn.Height(), bottom = 0;
    for (int32_t r = 0; r < drawn.Height(); ++r) {
        const uint8_t* row = drawn.ScanLine(r);
        for (int32_t c = 0; c < drawn.Width(); ++c)
            if (row[c] != background) {
                left = std::min(left, c);
                right = std::max(right, c + 1);
                top = std::min(top, r);
                bottom = std::max(bottom, r + 1);
            }
    }
    if (right <= left) return out;
    // An x_min of -20 and a first drawn column of 5 give x = -15.
    out.x = fsu.x_min + left;
    out.y = fsu.y_min + top;
    out.width = right - left;
    out.height = bottom - top;
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (int32_t r = 0; r < out.height; ++r)
        std::memcpy(out.pixels.data() + size_t(r) * size_t(out.width),
                    drawn.ScanLine(top + r) + left, size_t(out.width));
    return out;
}
