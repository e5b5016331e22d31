// DiffPicture: the pictures fsutool diff --out writes, one PNG for each changed image: A's
// drawing, B's drawing and a mask of the pixels that differ, side by side in the frame both
// items share, each side drawn as the PNG export draws it (the session's renderer and PNG
// writer), under the names export --all gives A's images (DIR/INDEX-NAME/IMAGE.png).
// Core code: standard C++, the session and src/platform (POSIX); no output.
#pragma once

#include "ArchiveDiff.h"

#include <cstdint>
#include <string>
#include <vector>

class Session;
class TBitmap;

// Transparent columns between the panels, so sprites that fill their box stay apart.
inline constexpr int32_t diff_picture_gap = 4;

// A drawn comparison: its indices (transparent 254, shadow 253, as the PNG export's), the width
// of one panel (panel k starts at k * (panel_width + diff_picture_gap)), and the entry the mask
// marks changed pixels with (unchanged ones are transparent): the palette's colour nearest
// magenta, as the palette window marks pixels.
struct DiffPictureLayout {
    int32_t panel_width = 0;
    uint8_t mask_index = 0;
};

// Draws image `image` of the items loaded in `a` and `b` (both with palettes; `a`'s settings,
// palette and shadow alpha colour the file) into `bitmap`. Raises Exception when the renderer
// refuses either side or the picture would hold more than `max_pixels`.
DiffPictureLayout draw_diff_picture(const Session& a, const Session& b, int32_t image,
                                    TBitmap& bitmap, int64_t max_pixels = int64_t(64) << 20);

// The PNG file of draw_diff_picture, with `a`'s PNG writer.
std::vector<uint8_t> diff_picture_png(const Session& a, const Session& b, int32_t image,
                                      int64_t max_pixels = int64_t(64) << 20);

// One file to write: the changed image `image` of A's item `item_a` against B's `item_b`.
struct DiffPictureTarget {
    int32_t item_a = 0, item_b = 0, image = 0;
    std::string folder; // INDEX-NAME of A's item, as export --all names it
    std::string file;   // the image's unique safe name with ".png", as export --all names it
    std::string path() const { return folder + "/" + file; }
};

// Every changed image of `diff`, in its order. `a` holds archive A (its loaded item changes);
// `names_a` are A's displayed item names.
std::vector<DiffPictureTarget> plan_diff_pictures(const ArchiveDiff& diff, Session& a,
                                                  const std::vector<std::string>& names_a);

// Writes the targets into `dir` (made when missing), never through a link and, without
// `replace`, never over anything. Loads the items into `a` and `b`. Raises Exception naming the
// file or the archive that fails; what was written before stays.
void write_diff_pictures(const std::vector<DiffPictureTarget>& targets, Session& a, Session& b,
                         const std::string& dir, bool replace);
