// ArchiveDiff: what changed between two unit archives A and B. Items are paired as ItemPairing
// pairs them: by their stored name (all 5 bytes), then by the name the list shows (the stored
// bytes changed), then an item of A whose packed images all equal those of an item of B is
// "renamed". Matched items out of their relative order are "moved". An item whose images hold
// the same packed bytes and names on both sides is the same without being decoded; the others
// are compared image by image, by position: identical packed bytes, drawn the same (every pixel
// equal, packed otherwise), or changed with the number of pixels that differ and the smallest
// rectangle holding them. The report and its text form live here, once, for fsutool and any
// other front end; it is gathered whole or handed over item by item. Core code: the archives,
// imaging and platform libraries; no Qt, no output.
#pragma once

#include "Grouping.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FSUarchive;

struct DiffRect {
    int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0; // item coordinates; the max are exclusive
};

struct ImageDiff {
    enum Kind { identical, repacked, changed, added, removed };
    Kind kind = identical;
    int32_t index = 0;         // in the item, from 0 (in B for an added image, else in A)
    std::string name;          // as the viewer shows it
    std::string stored;        // all 3 bytes of the name (in B for an added image, else in A)
    bool name_changed = false; // both sides have the image, under other stored bytes
    std::string b_stored;      // name_changed: B's 3 bytes
    int64_t pixels = 0;        // changed: the pixels that differ
    DiffRect rect;             // changed: the smallest rectangle holding them
};

// One side of an item pair.
struct ItemSide {
    int32_t index = -1; // from 0; -1 on the side the item is missing from
    std::string name;   // as the viewer lists it
    std::string stored; // all 5 bytes of the name as the archive holds them
    DiffRect bounds;    // x_min, y_min, x_max, y_max as the archive gives them
    Grouping grouping;
};

struct ItemDiff {
    enum Kind { same, repacked, changed, added, removed, renamed };
    Kind kind = same;
    bool moved = false;
    bool stored_changed = false; // paired by the shown name: the same shown, other bytes stored
    ItemSide a, b;
    bool bounds_changed = false;
    bool grouping_changed = false; // includes the image count
    std::vector<ImageDiff> images; // every image that is not identical

    // Neither added, removed, renamed, moved nor changed.
    bool draws_same() const;
    // Its lines of ArchiveDiff::lines, appended to `out`.
    void lines(std::vector<std::string>& out) const;
};

struct ArchiveDiff {
    // Items that are not the same, or moved: in A's order, then the added ones in B's.
    std::vector<ItemDiff> items;
    // For every item of A, the index of the item of B it was matched with (pair_items: by
    // stored name, shown name, or as renamed), -1 for none; also for the items that are the
    // same.
    std::vector<int32_t> partners;

    // Nothing added, removed, renamed, moved or changed: every image draws as before.
    bool draws_same() const;

    // One line per difference, in the order of `items`, as fsutool diff prints it.
    std::vector<std::string> lines() const;
};

// Which pixels of image `k` differ between the items loaded in `a` and `b`, as the diff counts
// them: both drawn at their own bounds and compared at the same item coordinates over the frame
// both share (outside its bounds an item is background).
struct PixelMask {
    DiffRect frame;            // item coordinates
    std::vector<uint8_t> mask; // row by row over the frame, 1 for a pixel that differs
    int64_t pixels = 0;        // how many are 1
    bool differs(int32_t x, int32_t y) const; // item coordinates; false outside the frame
};
// Throws Exception when the frame holds more than `max_pixels`, naming the item by `b_label`
// (as in "\"B.FSU\": item #3").
PixelMask changed_pixels(FSUarchive& a, FSUarchive& b, int32_t k, const std::string& b_label,
                         int64_t max_pixels = int64_t(64) << 20);

// Compares the archives at `path_a` and `path_b` (the file system's bytes). Throws Exception for
// a file that cannot be read or is damaged, naming it; an item too large to draw (more than
// `max_pixels` in the frame both sides share) is refused the same way.
ArchiveDiff diff_archives(const std::string& path_a, const std::string& path_b,
                          int64_t max_pixels = int64_t(64) << 20);
// The same with B's file already read whole (FSUfile::whole) and shared, as the comparison
// holds it; `path_b` names it in the messages.
ArchiveDiff diff_archives(const std::string& path_a,
                          const std::shared_ptr<const std::vector<uint8_t>>& b,
                          const std::string& path_b, int64_t max_pixels = int64_t(64) << 20);
// The same with both files already read whole and shared: A as the session shows it.
ArchiveDiff diff_archives(const std::shared_ptr<const std::vector<uint8_t>>& a,
                          const std::string& path_a,
                          const std::shared_ptr<const std::vector<uint8_t>>& b,
                          const std::string& path_b, int64_t max_pixels = int64_t(64) << 20);

// The files at `path_a` and `path_b` compared for a report printed as it is found, so that
// memory holds the files and one item: hands every item of ArchiveDiff::items to `report`, in that order, and stops early when
// `report` returns false. Returns the partners. `report` may take the item it is handed.
using ItemReport = std::function<bool(ItemDiff&)>;
std::vector<int32_t> diff_archives(const std::string& path_a, const std::string& path_b,
                                   const ItemReport& report,
                                   int64_t max_pixels = int64_t(64) << 20);
