// Conversion of one unpacked unit image (a 4-byte header, then row records) into row spans:
// per row an x byte, a length byte n and n palette indices, trailing transparent pixels dropped.
// Core code: standard C++ only. Used by FSUarchive::load_item.
#pragma once

#include <cstddef>
#include <cstdint>

struct FSUimageHeader {
    int32_t rows;
    int32_t y;
};

// Reads the rows and y of an unpacked image of `size` bytes; false when it is shorter than 4.
bool fsu_read_header(const uint8_t* unpacked, int32_t size, FSUimageHeader* header);

// Room enough for what fsu_convert_rows writes for `rows` declared rows of the unpacked image of
// `size` >= 4 bytes: `size`, and 2 bytes more for every row beyond the data (after the last
// record the data holds, or after a record cut off by the end). A row read from the data writes
// at least 2 bytes less than its record takes, so an image whose records cover its rows needs
// no more than its size.
int64_t fsu_spans_room(const uint8_t* unpacked, int32_t size, int32_t rows);

// Whether the first `rows` row records lie whole inside the `size` >= 4 bytes (the rest of the
// image unread): the conversion of those bytes then gives every row as the whole image does.
bool fsu_rows_complete(const uint8_t* unpacked, int32_t size, int32_t rows);

struct FSUrowSpans {
    int32_t left;  // smallest x of a row with groups, 256 when there is none
    int32_t right; // largest x + n over the rows read, n in full, at least 0
    int32_t size;  // bytes written
};

// Writes exactly `rows` row spans (none when rows <= 0) for the unpacked image of `size` >= 4
// bytes at `out`, which must have room for fsu_spans_room(size, rows) bytes. Never reads outside
// the image.
FSUrowSpans fsu_convert_rows(const uint8_t* unpacked, int32_t size, int32_t rows, uint8_t* out);
