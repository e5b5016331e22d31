// Comparison: "Compare with" a second archive beside the shown one: the diff of the two (the
// core's ArchiveDiff), the second archive's item paired with the shown one (matched as the diff
// matches them), which images draw otherwise there, and the paired image as the comparison shows
// it, in true colour with the changed pixels marked on request, and its note ("drawn the same.",
// "N changed pixels."). Once for every front end. Core code: standard C++ and the session.
#pragma once

#include "ArchiveDiff.h"
#include "Session.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Comparison {
public:
    // Compares archive A at `path_a` (the shown one's file) with archive B at `path_b` and opens
    // B. Throws Exception with the text to show when either cannot be read; closed then.
    void open(const std::string& path_a, const std::string& path_b);
    // The same with A as `main` holds it (its file bytes as they were read when it was opened,
    // so a file changed on disk since is not mixed in); `path_a` reads it only when `main`
    // holds no shared bytes (an adopted archive).
    void open(const Session& main, const std::string& path_a, const std::string& path_b);
    void close();
    bool is_open() const { return open_; }
    const ArchiveDiff& diff() const { return diff_; }

    // Item `item` of A is shown (-1: none): B's partner is loaded. Its index, -1 for none.
    int32_t follow(int32_t item);
    int32_t item() const { return item_b_; }
    // Image `index` of A's item `item` draws otherwise in B (changed or removed, or the item has
    // no partner there).
    bool image_differs(int32_t item, int32_t index) const;

    // Image `image` of the followed partner, drawn with `main`'s settings and palette (gamma of
    // this moment); `mark`: the pixels that differ from A's image in `mark_colour`. Unmarked, and
    // `main` still showing the bytes the comparison was opened over, the count is the diff's,
    // without drawing both images again.
    struct View {
        std::string note;          // "Item #3, image a0m: drawn the same." and the like
        int32_t width = 0, height = 0;
        std::vector<uint8_t> rgba; // red, green, blue, alpha; rows top first; empty: no picture
        int64_t pixels = 0;        // changed pixels; -1 when the frame was too large to count
    };
    View view(const Session& main, int32_t item, int32_t image, bool mark);

    static constexpr uint32_t mark_colour = 0xff00ff; // magenta, 0xRRGGBB

private:
    void open_bytes(const std::shared_ptr<const std::vector<uint8_t>>& a, const std::string& path_a,
                    const std::string& path_b);
    const ItemDiff* item_diff(int32_t item) const;

    Session second_;
    std::string file_b_; // B's file name, for the notes
    ArchiveDiff diff_;
    // A's bytes the diff read when they were the session's: while the session still shows
    // them, the diff's counts are the view's, without drawing again. Not kept alive here.
    std::weak_ptr<const std::vector<uint8_t>> a_bytes_;
    bool open_ = false;
    int32_t item_b_ = -1;
};
