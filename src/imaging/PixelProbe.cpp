// PixelProbe: the renderer's rules for one pixel, without drawing anything.
#include "PixelProbe.h"

#include "FSUarchive.h"
#include "SpanReader.h"

PixelProbe probe_pixel(const FSUarchive& fsu, int32_t index, int32_t x, int32_t y) {
    const PixelProbe background;
    if (fsu.images == nullptr || fsu.spans == nullptr || index < 0 || index >= fsu.image_count ||
        x < 0 || y < 0)
        return background;
    const FSUimage& image = fsu.images[index];
    if (image.offset < 0 || image.offset > fsu.spans_len) return background;
    // In 64 bits, so that a far-off y cannot wrap into the image.
    const int64_t row = int64_t(y) - (int64_t(image.y) - fsu.y_min);
    // `row` counts from the image's own top: with y_min -10 and image.y -4, frame row 6 is row 0.
    if (row < 0 || row >= image.rows) return background;

    SpanReader cursor(fsu.spans + image.offset, fsu.spans + fsu.spans_len);
    uint8_t span_x = 0;
    int length = 0;
    const uint8_t* pixels = nullptr;
    // Spans can only be walked in order, so row 3 takes four calls of next, the last leaving its
    // span in the three variables.
    for (int64_t k = 0; k <= row; ++k)
        if (!cursor.next(span_x, length, pixels)) return background;
    // The difference wraps at 8 bits: span_x 5 with x_min 250 gives column 11, not -245.
    const int64_t first = uint8_t(span_x - uint8_t(fsu.x_min));
    const int64_t j = int64_t(x) - first;
    if (j < 0 || j >= length) return background;
    const uint8_t p = pixels[j];
    // 254 and 253 mark background and shadow inside a span, so neither is reported as a sprite
    // colour.
    if (p == 254) return background;
    if (p == 253) return {PixelKind::shadow, 0};
    return {PixelKind::sprite, p};
}
