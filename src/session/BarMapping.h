// The browsing rules of a loaded item: which group the group box offers, the ranges of the two
// bars per group, the image index of a bar position and, the other way round, the bar position
// of an image index, with the images no position reaches. Pure functions of the item's grouping.
// Core code: standard C++ and src/archives.
#pragma once

#include "Grouping.h"

#include <cstdint>
#include <optional>
#include <vector>

// The group box's selection: 0 the moving images ("Unit in movement"); any other value the
// standing images ("Unit stands"). It counts only for an item with a standing group.
constexpr int32_t group_moving = 0;
constexpr int32_t group_standing = 1;

// What the second bar steps through: frames of the moving images, or slopes.
enum class Lev2Role { frame, slope };

// What selecting the item sets before the bars.
struct ItemRoles {
    bool group_enabled;
    // The selection to make: without a standing group the box is off and names the moving
    // images, which are all the item has.
    int32_t group;
    Lev2Role lev2;
};

// The highest positions of the two bars; both ranges start at 0, and a count of none gives 0.
struct BarRanges {
    int32_t lev1_max;
    int32_t lev2_max;
};

// A position of the group box and the two bars. `group` is group_moving for an item without a
// standing group, whose group box is disabled and whose selection does not count.
struct BarPosition {
    int32_t group;
    int32_t lev1;
    int32_t lev2;
    bool operator==(const BarPosition&) const = default;
};

ItemRoles item_roles(const Grouping& g);
BarRanges bar_ranges(const Grouping& g, int32_t group);

// The image the bars show, or -1 when the position is not an image of the item. Worked out in
// 64 bits, so that no position and count can wrap into the item.
int32_t image_index(const Grouping& g, int32_t group, int32_t lev1, int32_t lev2);

// The position within bar_ranges that shows image `index`, or none when no position does (an
// image after the last whole frame or slope, or an index outside the item).
std::optional<BarPosition> bar_position(const Grouping& g, int32_t index);

// The images that no bar position shows, in order; an export still writes them.
std::vector<int32_t> unreachable_images(const Grouping& g);
