// Thumbnail: a small contact sheet of an FSU archive for a file manager, the first items' first
// images on a transparent background, as RGBA pixels and as an RGBA PNG (libpng). Reads the
// archive through FSUfile only: its header, the directory entries of the items it looks at and
// the first image of each, so its cost does not grow with the archive.
// Core code: standard C++, src/platform, src/archives and libpng.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class FSUfile;
class UnitsPal;

// Red, green, blue, alpha for every palette index as a thumbnail draws it: index 254 (the
// transparent background) fully transparent, 253 (shadow) black at half alpha.
using ThumbnailColours = std::array<std::array<uint8_t, 4>, 256>;
// The palette through its gamma of this moment.
ThumbnailColours thumbnail_colours(const UnitsPal& pal);
// A neutral grey ramp of the indices, for when no palette can be had: shapes still show.
ThumbnailColours grey_colours();

struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // width x height x 4 bytes, row by row, top row first
};

class Thumbnail {
public:
    static constexpr int32_t min_size = 16;
    static constexpr int32_t max_size = 1024;
    // A cell is at least this wide, so each unit still reads; at most 3 x 3 cells.
    static constexpr int32_t min_cell = 64;
    static constexpr int32_t max_columns = 3;
    // The items looked at for images to draw: an archive that opens with many empty items
    // costs no more than this.
    static constexpr int32_t max_items_looked_at = 64;
    // Largest bounding box of an image drawn, in pixels: far above any unit's, far below what
    // would take memory out of proportion to a thumbnail.
    static constexpr int64_t max_image_pixels = int64_t(1) << 22;
    // The most bytes of an image's stream decoded, far above a unit's few kilobytes: its rows
    // must lie in them (else the image is too large), and what follows is never drawn. With one
    // large image held at a time, a thumbnail takes under 16 MiB whatever the archive holds.
    static constexpr int32_t max_unpacked = int32_t(1) << 20;

    // The contact sheet of at most `size` x `size` (min_size to max_size) pixels: as many of the
    // first items' first images as fit cells of at least min_cell (at least one), each scaled
    // by a whole number where it fits its cell and shrunk to fit otherwise, centred in its cell.
    // Throws Exception when the archive is damaged where it is read, holds no image in the items
    // looked at, or an image is larger than max_image_pixels.
    static RgbaImage draw(const FSUfile& archive, const ThumbnailColours& colours, int32_t size);
};

// The PNG file of `image`, 8-bit RGBA. Raises Exception for an empty image or when libpng fails.
std::vector<uint8_t> encode_rgba_png(const RgbaImage& image);
