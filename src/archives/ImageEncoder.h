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

// The bounds the reader finds for one image, as FSUarchive::load_item takes them into the item's:
// left (256 without a row of groups), right (at least 0), y and y + rows.
struct ImageBounds {
    int32_t left = 256, right = 0, top = 0, bottom = 0;
    bool operator==(const ImageBounds&) const = default;
};

// What an image keeps of its frame: rows top to bottom - 1 of the picture, and whether the
// reader's left and right edges must be the frame's.
struct RowsKept {
    int32_t top = 0, bottom = 0;
    bool left = true, right = true;
};

// An image encoded as part of an item: its stream, the bounds the reader will find and whether
// those are the whole frame.
struct PartEncoded {
    std::vector<uint8_t> packed;
    ImageBounds bounds;
    bool whole_frame = false;
    std::string refused; // why the whole frame could not be kept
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

    // unpack() over the rows of `kept` only, its y the top one's, each edge of the frame kept
    // only where asked (a row drawn at its x modulo 256 may then be stored 256 columns further
    // right, where it reaches the right edge). Also refuses pixels outside those rows.
    std::vector<uint8_t> unpack_rows(std::string_view name, const IndexedPicture& picture,
                                     PictureOrigin origin, RowsKept kept) const;

    // An image of an item whose frame is the picture's: encode() when the image can keep the
    // whole frame; otherwise the image over its own rows (when the frame is taller than an
    // image holds) with as many of the frame's edges as it can keep, so that the item's other
    // images keep the rest. Throws what the last try threw when none can be stored.
    PartEncoded encode_in_item(std::string_view name, const IndexedPicture& picture,
                               PictureOrigin origin);

    // The bounds the reader finds for an unpacked image.
    static ImageBounds bounds_of(std::span<const uint8_t> unpacked);

private:
    std::vector<uint8_t> pack(std::string_view name, const std::vector<uint8_t>& raw);

    LZencoder lz_;
};
