// Row conversion of unpacked unit images; see FSUspans.h. Reads only the unpacked bytes, writes
// only the room the caller reserved.
#include "FSUspans.h"

#include "ByteReader.h"

#include <cstring>

namespace {

constexpr uint8_t transparent = 254;
// A row span's length byte holds 8 bits, so longer rows keep their first 255 pixels.
constexpr int32_t max_kept = 255;

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool has_zero_byte(uint32_t v) {
    return ((v - 0x01010101u) & ~v & 0x80808080u) != 0;
}

} // namespace

bool fsu_read_header(const uint8_t* unpacked, int32_t size, FSUimageHeader* header) {
    if (size < 4) return false;
    header->rows = static_cast<int16_t>(load_le16(unpacked));
    header->y = static_cast<int16_t>(load_le16(unpacked + 2));
    return true;
}

int64_t fsu_spans_room(const uint8_t* unpacked, int32_t size, int32_t rows) {
    if (size < 4) return 2 * static_cast<int64_t>(rows > 0 ? rows : 0);
    // The records are walked as the conversion walks them, by their headers alone.
    ByteReader reader(unpacked, static_cast<size_t>(size));
    reader.seek(4);
    int32_t read = 0;
    while (read < rows && reader.remaining() >= 5) {
        const uint8_t* header = nullptr;
        reader.bytes(4, header);
        ++read;
        if (!reader.skip(4 * size_t{header[2]} + 8 * size_t{header[3]})) break; // cut off
    }
    const int64_t beyond = rows > read ? rows - read : 0;
    return static_cast<int64_t>(size) + 2 * beyond;
}

bool fsu_rows_complete(const uint8_t* unpacked, int32_t size, int32_t rows) {
    if (size < 4) return false;
    ByteReader reader(unpacked, static_cast<size_t>(size));
    reader.seek(4);
    for (int32_t read = 0; read < rows; ++read) {
        const uint8_t* header = nullptr;
        if (reader.remaining() < 5 || !reader.bytes(4, header) ||
            !reader.skip(4 * size_t{header[2]} + 8 * size_t{header[3]}))
            return false;
    }
    return true;
}

FSUrowSpans fsu_convert_rows(const uint8_t* unpacked, int32_t size, int32_t rows, uint8_t* out) {
    const uint8_t* p = unpacked + 4;
    const uint8_t* const end = unpacked + size;
    uint8_t* w = out;
    int32_t left = 256;
    int32_t right = 0;
    int32_t row = 0;
    while (row < rows) {
        // A record needs more than its 4 header bytes to count; past that every row is empty.
        if (end - p < 5) break;
        const int32_t x = static_cast<int16_t>(load_le16(p));
        size_t plain = p[2];
        size_t masked = p[3];
        p += 4;
        ++row;
        if ((plain | masked) != 0 && x < left) left = x;

        // Groups that run past the end of the data are dropped from the first incomplete one
        // on, and the rows after this one are empty.
        bool cut = false;
        if (plain > static_cast<size_t>(end - p) / 4) {
            plain = static_cast<size_t>(end - p) / 4;
            masked = 0;
            cut = true;
        } else if (masked > static_cast<size_t>(end - p - 4 * plain) / 8) {
            masked = static_cast<size_t>(end - p - 4 * plain) / 8;
            cut = true;
        }

        w[0] = static_cast<uint8_t>(x);
        uint8_t* const pixels = w + 2;
        std::memcpy(pixels, p, 4 * plain);
        p += 4 * plain;
        uint8_t* q = pixels + 4 * plain;
        uint8_t* mark = q; // just past the last drawn pixel
        for (size_t g = 0; g < masked; ++g, p += 8, q += 4) {
            const uint32_t mask = load32(p + 4);
            if (mask == 0) {
                std::memcpy(q, p, 4);
                mark = q + 4;
            } else if (!has_zero_byte(mask)) {
                std::memset(q, transparent, 4);
            } else {
                for (int j = 0; j < 4; ++j) {
                    if (p[4 + j] == 0) {
                        q[j] = p[j];
                        mark = q + j + 1;
                    } else {
                        q[j] = transparent;
                    }
                }
            }
        }
        const int32_t n = static_cast<int32_t>(mark - pixels);
        if (x + n > right) right = x + n;
        const int32_t kept = n < max_kept ? n : max_kept;
        w[1] = static_cast<uint8_t>(kept);
        w = pixels + kept;
        if (cut) break;
    }
    if (row < rows) {
        const size_t empty = static_cast<size_t>(rows - row);
        std::memset(w, 0, 2 * empty);
        w += 2 * empty;
    }
    return {left, right, static_cast<int32_t>(w - out)};
}
