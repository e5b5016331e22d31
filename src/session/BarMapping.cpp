// The browsing rules: the roles and ranges of the bars per group and the image index they stand
// for. Moving images lie frame by frame (or slope by slope), azimuth by azimuth within one, so
// that index = frame × azimuth_count + azimuth; the standing images follow from stand_first on.
#include "BarMapping.h"

#include <algorithm>

namespace {

bool standing(const Grouping& g, int32_t group) {
    return g.has_stand && group != group_moving;
}

// The frames, or slopes, that the second bar steps through outside the standing group.
int32_t lev2_count(const Grouping& g) {
    return g.has_stand || g.frame_count != 0 ? g.frame_count : g.slope_count;
}

// An item whose images all stand offers the standing group alone.
bool only_standing(const Grouping& g) {
    return g.has_stand && g.frame_count == 0 && g.azimuth_count == 0;
}

} // namespace

ItemRoles item_roles(const Grouping& g) {
    if (!g.has_stand)
        return {false, group_moving, g.frame_count != 0 ? Lev2Role::frame : Lev2Role::slope};
    if (only_standing(g)) return {false, group_standing, Lev2Role::frame};
    return {true, group_moving, Lev2Role::frame};
}

BarRanges bar_ranges(const Grouping& g, int32_t group) {
    if (standing(g, group)) return {std::max(g.stand_count - 1, 0), 0};
    return {std::max(g.azimuth_count - 1, 0), std::max(lev2_count(g) - 1, 0)};
}

int32_t image_index(const Grouping& g, int32_t group, int32_t lev1, int32_t lev2) {
    const int64_t wide = standing(g, group) ? g.stand_first + int64_t(lev2) * g.stand_count + lev1
                                            : int64_t(lev2) * g.azimuth_count + lev1;
    return wide >= 0 && wide < g.image_count ? int32_t(wide) : -1;
}

std::optional<BarPosition> bar_position(const Grouping& g, int32_t index) {
    if (index < 0 || index >= g.image_count) return std::nullopt;
    if (g.has_stand && index >= g.stand_first && index - int64_t(g.stand_first) < g.stand_count)
        return BarPosition{group_standing, index - g.stand_first, 0};
    if (only_standing(g)) return std::nullopt; // the moving group cannot be chosen
    const BarRanges range = bar_ranges(g, group_moving);
    if (g.azimuth_count <= 0) {
        // With no azimuths every position shows image 0.
        if (index == 0) return BarPosition{group_moving, 0, 0};
        return std::nullopt;
    }
    const int32_t lev1 = index % g.azimuth_count;
    const int32_t lev2 = index / g.azimuth_count;
    if (lev1 > range.lev1_max || lev2 > range.lev2_max) return std::nullopt;
    return BarPosition{group_moving, lev1, lev2};
}

std::vector<int32_t> unreachable_images(const Grouping& g) {
    std::vector<int32_t> left;
    for (int32_t i = 0; i < g.image_count; ++i)
        if (!bar_position(g, i)) left.push_back(i);
    return left;
}
