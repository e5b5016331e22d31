// The renderer: FSUarchive::render and FSUarchive::render_to_image draw one decoded image of the
// loaded item into an 8-bit bitmap, placed by the item's bounding box. Reads the archive only.
// Core code: standard C++ and src/platform.
#include "FSUarchive.h"
#include "SpanReader.h"
#include "TBitmap.h"
#include "TImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A bounding-box extent as a bitmap size: an empty or inverted box gives 0.
int32_t extent(int32_t low, int32_t high, int64_t scale) {
    const int64_t size = (int64_t(high) - low) * scale;
    return int32_t(std::clamp<int64_t>(size, 0, std::numeric_limits<int32_t>::max()));
}

// Draws one span into `row`, its first pixel at column `first`, each pixel `scale` columns wide
// when the scale is 2 and one column otherwise; `room` is the width right of `first`.
// A transparent pixel may take the background outright: the row has been filled with it, and a
// row holds one span, so no pixel is drawn twice. The pixel rule is written as selects,
// not a table look-up, so the loops run on whole vectors.
void draw_span(uint8_t* row, int64_t room, int64_t first, int64_t scale, const uint8_t* pixels,
               int length, uint8_t background, uint8_t shadow) {
    const auto output = [background, shadow](uint8_t p) -> uint8_t {
        return p == 253 ? shadow : p == 254 ? background : p;
    };
    if (room <= 0) return;
    uint8_t* out = row + first;
    if (scale == 1) {
        const int64_t count = std::min<int64_t>(length, room);
        for (int64_t j = 0; j < count; ++j)
            out[j] = output(pixels[j]);
    } else if (scale == 2) {
        const int64_t pairs = std::min<int64_t>(length, room / 2);
        for (int64_t j = 0; j < pairs; ++j) {
            const uint8_t v = output(pixels[j]);
            out[2 * j] = v;
            out[2 * j + 1] = v;
        }
        // An odd width leaves room for one more pixel in the last column only.
        if (pairs < length && room % 2 == 1) out[2 * pairs] = output(pixels[pairs]);
    } else {
        const int64_t count = std::min<int64_t>(length, (room + scale - 1) / scale);
        for (int64_t j = 0; j < count; ++j)
            out[j * scale] = output(pixels[j]);
    }
}

} // namespace

int32_t FSUarchive::render(int32_t index, TBitmap* bitmap, int32_t zoom, uint8_t background,
                           uint8_t shadow) {
    // A zoom below 0 would give a scale of 0 or less, which places nothing sensibly.
    if (images == nullptr || index < 0 || index >= image_count || bitmap == nullptr || zoom < 0)
        return 1;
    const FSUimage& image = images[index];
    const int64_t scale = int64_t(zoom) + 1;
    const int64_t top = int64_t(image.y) - y_min;

    if (bitmap->Width() == 0) bitmap->SetWidth(extent(x_min, x_max, scale));
    if (bitmap->Height() == 0) bitmap->SetHeight(extent(y_min, y_max, scale));
    const int32_t width = bitmap->Width();
    const int32_t height = bitmap->Height();
    if (width == 0 || height == 0) return 0; // nothing to fill or draw

    SpanReader reader(nullptr, nullptr);
    if (spans != nullptr && image.offset >= 0 && image.offset <= spans_len)
        reader = SpanReader(spans + image.offset, spans + spans_len);

    // The whole bitmap in one pass over its pixel block: filling row by row, even sparing the rows
    // that doubled rows cover, costs more than the bytes it spares.
    bitmap->FillRows(0, height, background);

    // A doubled row is copied one drawn row late: reading a row back at once, while its stores
    // are still in flight, made the copy cost more than the drawing.
    int32_t owed_copy = -1;
    const auto copy_owed = [&] {
        if (owed_copy < 0) return;
        std::memcpy(bitmap->ScanLine(owed_copy + 1), bitmap->ScanLine(owed_copy), size_t(width));
        owed_copy = -1;
    };

    for (int64_t k = 0; k < image.rows; ++k) {
        const int64_t r = scale * (top + k);
        if (r >= height) break; // rows below the bitmap are not even read
        uint8_t x;
        int length;
        const uint8_t* pixels;
        if (!reader.next(x, length, pixels)) break;
        if (r < 0) continue; // clipped above, as below

        const int64_t first = scale * uint8_t(x - uint8_t(x_min)); // modulo 256
        draw_span(bitmap->ScanLine(int32_t(r)), width - first, first, scale, pixels, length,
                  background, shadow);
        copy_owed();
        if (scale == 2 && r + 1 < height) owed_copy = int32_t(r);
    }
    copy_owed();
    return 0;
}

int32_t FSUarchive::render_to_image(int32_t index, TImage* image, int32_t zoom, uint8_t background,
                                    uint8_t shadow) {
    if (image == nullptr) return 1;
    TBitmap& bitmap = image->Bitmap();
    bitmap.SetWidth(image->Width());
    bitmap.SetHeight(image->Height());
    return render(index, &bitmap, zoom, background, shadow);
}
