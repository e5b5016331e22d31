// A plain PNG reader for tests, apart from libpng: the chunks in file order (each CRC checked),
// the header, PLTE and tRNS, and the rows inflated with zlib and unfiltered. Enough to check
// what the writers put into a file, byte for byte; 8-bit palette or RGBA images only. Also the
// chunk writer the tests make PNG files by hand with.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// Walks the chunks once, collecting header, palette and transparency and joining the IDAT pieces,
// then inflates the joined data in one go and undoes each row's filter from the top down, since a
// row may depend on the one above. The result keeps both the filter bytes as stored and the rows
// after unfiltering, so a test can check the writer's choices as well as its pixels. Whatever
// read_png itself refuses ends in a std::runtime_error.
struct PngFile {
    std::vector<std::string> chunks; // chunk types in order
    uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0, interlace = 0;
    std::vector<uint8_t> plte, trns;
    std::vector<uint8_t> filters;              // the filter byte of each row
    std::vector<std::vector<uint8_t>> indices; // per row, one index (or 4 RGBA bytes) per pixel

    // Bounds are checked, so a wrong position throws std::out_of_range. In an RGBA image x counts
    // bytes: pixel 2 starts at x = 8.
    uint8_t at(uint32_t x, uint32_t y) const { return indices.at(y).at(x); }
};

// Appends a chunk of `type` holding `data`, with its length and CRC, as a PNG writer does.
inline void put_png_chunk(std::vector<uint8_t>& out, const char* type,
                          const std::vector<uint8_t>& data) {
    const auto be32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(v >> shift));
    };
    be32(uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    be32(uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

inline PngFile read_png(const std::vector<uint8_t>& file) {
    const auto fail = [](const std::string& why) { throw std::runtime_error("bad PNG: " + why); };
    const auto be32 = [&](size_t at) {
        if (at + 4 > file.size()) fail("truncated");
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 |
               uint32_t(file[at + 2]) << 8 | file[at + 3];
    };
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) fail("signature");
    PngFile png;
    std::vector<uint8_t> idat;
    size_t at = 8;
    while (at < file.size()) {
        const uint32_t length = be32(at);
        if (length > file.size() - at - 12) fail("chunk past the end");
        const std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        const uint8_t* data = file.data() + at + 8;
        // The CRC covers the type and the data but not the length field, hence the start at + 4
        // and the length + 4.
        if (crc32(0, file.data() + at + 4, length + 4) != be32(at + 8 + length)) fail("CRC");
        png.chunks.push_back(type);
        if (type == "IHDR") {
            png.width = be32(at + 8);
            png.height = be32(at + 12);
            png.bit_depth = data[8];
            png.colour_type = data[9];
            png.interlace = data[12];
        } else if (type == "PLTE") {
            png.plte.assign(data, data + length);
        } else if (type == "tRNS") {
            png.trns.assign(data, data + length);
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of a single zlib stream and can be cut anywhere, so they
            // can't be inflated one by one.
            idat.insert(idat.end(), data, data + length);
        }
        at += 12 + length;
        if (type == "IEND") break;
    }
    // A file without IHDR is refused here too, as bit_depth is then still 0.
    if (png.bit_depth != 8 || (png.colour_type != 3 && png.colour_type != 6) || png.interlace != 0)
        fail("not 8-bit palette or RGBA");
    const uint32_t bpp = png.colour_type == 6 ? 4 : 1, row_bytes = png.width * bpp;
    const size_t stride = size_t(row_bytes) + 1;
    // Each row has a filter byte in front, hence the stride. The spare byte at the end exposes
    // data that is too long: one byte more changes the size, and anything beyond that makes
    // uncompress fail.
    std::vector<uint8_t> raw(stride * png.height + 1);
    uLongf size = uLongf(raw.size());
    if (uncompress(raw.data(), &size, idat.data(), uLong(idat.size())) != Z_OK ||
        size != stride * png.height)
        fail("image data");
    // The row above the first one counts as all zeros.
    std::vector<uint8_t> previous(row_bytes, 0);
    for (uint32_t y = 0; y < png.height; ++y) {
        const uint8_t* line = raw.data() + y * stride;
        std::vector<uint8_t> row(line + 1, line + stride);
        png.filters.push_back(line[0]);
        for (uint32_t x = 0; x < row_bytes; ++x) {
            // a is the byte one pixel to the left, b the one above, c the one above a. The row is
            // restored in place, so a is already unfiltered when it is needed.
            const int a = x >= bpp ? row[x - bpp] : 0, b = previous[x],
                      c = x >= bpp ? previous[x - bpp] : 0;
            int predict = 0;
            switch (line[0]) {
            case 0:
                break;
            case 1:
                predict = a;
                break;
            case 2:
                predict = b;
                break;
            case 3:
                predict = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                // The nearest of the three to a + b - c wins, ties going to a, then b. With a =
                // 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0, and c is
                // taken.
                predict = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default:
                fail("filter type");
            }
            // The sum wraps at 256, as the format wants: 200 + 100 gives 44.
            row[x] = uint8_t(row[x] + predict);
        }
        previous = row;
        png.indices.push_back(std::move(row));
    }
    return png;
}
