// Fuzz target: the encoders against the readers. With bit 7 of the first byte clear, the rest is
// data for lz_encode under options the first byte picks (alphabet form, initial width, clear
// codes where the second byte says); the stream must decode with lz_decode to exactly the data.
// With it set, the rest is a picture for the image encoder (width from the second byte): unless
// refused, its rows converted as load_item converts them must draw exactly the picture in its
// frame, and its packed stream must decode to the unpacked image. Aborts on any difference.
#include "Exception.h"
#include "FSUspans.h"
#include "Heap.h"
#include "ImageEncoder.h"
#include "LZWdct.h"
#include "LZencoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

LZencoder encoder; // reused, as a pack of many images reuses it

void expect_decodes_to(const Bytes& block, std::span<const uint8_t> data) {
    lz_setup(3, 0x10000, 0x10000, 0x10000);
    uint8_t* out = nullptr;
    int32_t cap = 0, len = 0;
    const int32_t result = lz_decode(block.data(), block.data() + block.size(), &out, &cap, &len);
    const bool same = result == 0 && size_t(len) == data.size() &&
                      (data.empty() || std::memcmp(out, data.data(), data.size()) == 0);
    heap_free(out);
    lz_free_dictionary();
    if (!same) std::abort();
}

LZencodeOptions options_for(uint8_t control, uint8_t where, std::span<const uint8_t> data) {
    LZencodeOptions o;
    switch (control & 3) {
    case 0:
        break; // as the game's images: 256 byte values, 9 bits
    case 1:
        o.alphabet_word = 0x110; // 272 entries, bytes 0 to 15 twice
        o.init_width = uint8_t(9 + (control >> 2 & 3));
        break;
    case 2: {
        // Only the bytes the data holds, at the narrowest width that carries the clear code.
        Bytes seen(data.begin(), data.end());
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        o.alphabet = seen;
        o.alphabet_word = uint16_t(seen.size());
        o.init_width = 1;
        while ((1u << o.init_width) <= seen.size())
            ++o.init_width;
        break;
    }
    case 3:
        o.init_width = 12;
        break;
    }
    if (control & 0x10)
        for (size_t at = 0; at <= data.size(); at += 1 + size_t(where) * 7)
            o.clear_at.push_back(at);
    return o;
}

void picture_round_trip(uint8_t control, uint8_t shape, std::span<const uint8_t> pixels) {
    const int32_t width = 1 + shape + (control & 0x40 ? 254 : 0);
    const int32_t height = int32_t(pixels.size() / size_t(width));
    const PictureOrigin origin{int32_t(control & 0x3F) - 20, int32_t(shape % 7) - 3};
    const IndexedPicture picture{width, height, pixels.first(size_t(width) * size_t(height))};
    Bytes unpacked;
    try {
        unpacked = ImageEncoder().unpack("A0a", picture, origin);
    } catch (const Exception&) {
        return; // a picture the format cannot describe
    }
    FSUimageHeader header;
    if (!fsu_read_header(unpacked.data(), int32_t(unpacked.size()), &header) ||
        header.rows != height || header.y != origin.y)
        std::abort();
    Bytes spans(size_t(fsu_spans_room(unpacked.data(), int32_t(unpacked.size()), header.rows)));
    const FSUrowSpans r =
        fsu_convert_rows(unpacked.data(), int32_t(unpacked.size()), header.rows, spans.data());
    if (height > 0 && (r.left != origin.x || r.right != origin.x + width)) std::abort();
    // Draw as the renderer does: a span at (x byte - left edge) modulo 256, 254 elsewhere.
    size_t at = 0;
    for (int32_t row = 0; row < height; ++row) {
        const int32_t first = uint8_t(spans[at] - uint8_t(origin.x)), n = spans[at + 1];
        for (int32_t c = 0; c < width; ++c) {
            const uint8_t want = picture.pixels[size_t(row) * size_t(width) + size_t(c)];
            const uint8_t got =
                c >= first && c < first + n ? spans[at + 2 + size_t(c - first)] : 254;
            if (got != want) std::abort();
        }
        if (n > 0 && first + n > width) std::abort();
        at += 2 + size_t(n);
    }
    expect_decodes_to(encoder.encode(unpacked), unpacked);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    const std::span<const uint8_t> rest(data + 2, size - 2);
    if (data[0] & 0x80) {
        picture_round_trip(data[0], data[1], rest);
        return 0;
    }
    const LZencodeOptions options = options_for(data[0], data[1], rest);
    Bytes block;
    try {
        block = encoder.encode(rest, options);
    } catch (const Exception&) {
        // Only a clear code too wide for a narrow initial width may be refused.
        if ((data[0] & 3) == 2 && (data[0] & 0x10)) return 0;
        std::abort();
    }
    expect_decodes_to(block, rest);
    return 0;
}
