// ImageEncoder: turns an 8-bit indexed picture of one unit image into the game's unpacked image
// (rows, y, row records of plain and masked groups) and packs that into an LZ stream, so that
// FSUarchive::load_item and the renderer give back exactly the picture's pixels in exactly the
// picture's frame. Pictures the format cannot describe are refused, never written wrong.
// Core code: standard C++ and src/platform only.
#pragma once

#include "LZencoder.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A picture of palette indices, row by row, top row first: 254 is transparent, 253 shadow, as
// the reader's row spans mean them; every other index is drawn as it is.
struct IndexedPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::span<const uint8_t> pixels; // width x height bytes
};

// Where the picture's top left pixel sits in item coordinates: the item's x_min and y_min, as
// the export draws every image of an item in the frame that starts there.
struct PictureOrigin {
    int32_t x = 0;
    int32_t y = 0;
};

class ImageEncoder {
public:
    static constexpr int32_t max_packed = 0x7FFF; // the image table's signed 16-bit length

    // The unpacked image of `picture` at `origin`. Its rows, y and row records make the reader
    // find exactly the picture's frame (left = origin.x, right = origin.x + width, y and rows
    // as given) and, drawn in it, exactly its pixels. Transparent pixels are stored as plain 254
    // wherever that is shorter than masking them; a masked group ends a row only where a plain
    // one would pass the frame or the 255 pixels of a row span.
    // Throws Exception naming `name` for a picture the reader cannot describe: a row whose
    // pixels span more than 255 columns or start past the 256 columns a row reaches from the
    // item's left edge, a frame the reader's bounds cannot take (left of the item's edge at
    // column 256 or more, right or bottom edge below 0), or sizes past the 16-bit fields.
    std::vector<uint8_t> unpack(std::string_view name, const IndexedPicture& picture,
                                PictureOrigin origin) const;

    // unpack() packed as the game packs images: the 256 byte values, codes from 9 to 12 bits
    // wide, a clear code whenever the dictionary is full. Also throws Exception naming `name`
    // when the stream passes the max_packed bytes an image table entry can give.
    std::vector<uint8_t> encode(std::string_view name, const IndexedPicture& picture,
                                PictureOrigin origin);

private:
    LZencoder lz_;
};
