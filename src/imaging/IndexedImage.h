// IndexedImage: a picture of 8-bit palette indices as the PNG and BMP readers give it back;
// FilePicture: a picture as its file holds it (indices with the file's own colour table, or
// colours), for reading edited files by their colours; and reading a picture file whole into
// memory under a size cap, for those readers.
// Core code: standard C++ and src/platform only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ReadFault;

struct IndexedImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // width x height indices, row by row, top row first
};

// A colour with its alpha: red, green, blue, alpha (0 transparent, 255 opaque).
using Rgba = std::array<uint8_t, 4>;

// A picture as its file holds it: palette indices (any bit depth, one byte each) with the file's
// colour table, or, for a true-colour or grey file, one Rgba per pixel (16-bit samples scaled to
// 8 bits, grey spread to red, green and blue, no alpha read as opaque).
struct FilePicture {
    int32_t width = 0;
    int32_t height = 0;
    bool indexed = false;
    std::vector<uint8_t> pixels; // indexed: width x height indices; else 4 bytes per pixel
    std::vector<Rgba> table;     // indexed: the file's colours (an index past it has none)
    // Indexed: per entry of `table`, the export's index it stands for where the file names one
    // (a compact table's fsIX chunk, CompactPalette.h), else -1; empty when the file names none.
    std::vector<int16_t> origin = {};
};

// Called by a reader with a picture's declared width and height before it takes any memory for
// its pixels; raises Exception for a size its caller cannot use (an item's box).
using PictureSizeCheck = std::function<void(int64_t width, int64_t height)>;

// Largest picture the readers take: width x height at most this many pixels, so a hostile
// header cannot make them ask for more memory than a sprite could ever need.
inline constexpr int64_t max_picture_pixels = int64_t(1) << 28;
// Longest side the readers take, across or down; the sprite sheet wraps its rows to stay within it.
inline constexpr int32_t max_picture_side = int32_t(1) << 16;
// Largest picture file the readers take in, for the same reason.
inline constexpr int64_t max_picture_file = int64_t(1) << 28;

// The bytes of the picture file at `path`. Raises Exception naming the file when it cannot be
// opened, is no regular file, is larger than max_picture_file or cannot be read whole.
std::vector<uint8_t> read_picture_file(const std::string& path);

// The message of the input readers (pictures, JSON) for `fault` at `path`: "Cannot read \"PATH\".
// WHY", the system's reason, "It is not a regular file.", "The file could not be read whole." or
// `too_large`.
std::string input_read_message(const std::string& path, const ReadFault& fault,
                               const std::string& too_large);
