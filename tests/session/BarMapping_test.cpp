// The browsing rules: roles and ranges of the bars per item and group, the image index of a bar
// position, and its inverse with the images no position reaches, as a table of groupings and
// against a plain walk over every position of random groupings.
#include "BarMapping.h"
#include "SessionFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The ranges are inclusive maxima: three azimuths give lev1_max 2. A moving index is lev2 *
// azimuth_count + lev1, so {0, 2, 1} with three azimuths is 1 * 3 + 2 = 5. A standing index is
// stand_first + lev1, so {1, 1, 0} with stand_first 6 is 7. An index of -1 means that the position
// shows no image.
struct Case {
    const char* what;
    Grouping g;
    ItemRoles roles;
    BarRanges moving;   // bar_ranges for group 0
    BarRanges standing; // bar_ranges for group 1
    std::vector<std::pair<BarPosition, int32_t>> indices;
    // In ascending order. Seven moving images at three azimuths fill two whole frames, 0 to 5, so
    // image 6 is left over.
    std::vector<int32_t> unreachable;
};

// {image_count, has_stand, stand_first, stand_count, frame_count, azimuth_count, slope_count}
const Case cases[] = {
    {"stand_and_frames",
     {8, 1, 6, 2, 2, 3, 0},
     {true, group_moving, Lev2Role::frame},
     {2, 1},
     {1, 0},
     {{{0, 0, 0}, 0},
      {{0, 2, 1}, 5},
      {{1, 0, 0}, 6},
      {{1, 1, 0}, 7},
      {{-1, 1, 0}, 7},
      {{1, 2, 0}, -1}},
     {}},
    {"frames_only",
     {6, 0, 0, 0, 3, 2, 0},
     {false, group_moving, Lev2Role::frame},
     {1, 2},
     {1, 2}, // the group does not count without a standing group
     {{{0, 1, 2}, 5}, {{1, 1, 2}, 5}, {{0, 0, 3}, -1}},
     {}},
    {"slopes",
     {6, 0, 0, 0, 0, 3, 2},
     {false, group_moving, Lev2Role::slope},
     {2, 1},
     {2, 1},
     {{{0, 2, 1}, 5}, {{0, 1, 0}, 1}},
     {}},
    {"all_standing",
     {4, 1, 0, 4, 0, 0, 0},
     {false, group_standing, Lev2Role::frame},
     {0, 0},
     {3, 0},
     {{{1, 3, 0}, 3}, {{1, 0, 0}, 0}},
     {}},
    {"seven_moving_three_azimuths_then_standing",
     {9, 1, 7, 2, 2, 3, 0},
     {true, group_moving, Lev2Role::frame},
     {2, 1},
     {1, 0},
     {{{0, 2, 1}, 5}, {{1, 0, 0}, 7}},
     {6}},
    {"five_moving_in_frames_of_two",
     {5, 0, 0, 0, 2, 2, 0},
     {false, group_moving, Lev2Role::frame},
     {1, 1},
     {1, 1},
     {{{0, 1, 1}, 3}},
     {4}},
    {"no_azimuths_shows_image_zero",
     {3, 0, 0, 0, 0, 0, 0},
     {false, group_moving, Lev2Role::slope},
     {0, 0},
     {0, 0},
     {{{0, 0, 0}, 0}},
     {1, 2}},
    {"no_images",
     {0, 0, 0, 0, 0, 0, 0},
     {false, group_moving, Lev2Role::slope},
     {0, 0},
     {0, 0},
     {{{0, 0, 0}, -1}},
     {}},
};

class Browsing : public ::testing::TestWithParam<Case> {};

// Checks one row in both directions: the position to its image, then the image back to its
// position.
TEST_P(Browsing, RolesRangesAndIndices) {
    const Case& c = GetParam();
    const ItemRoles roles = item_roles(c.g);
    EXPECT_EQ(roles.group_enabled, c.roles.group_enabled);
    EXPECT_EQ(roles.group, c.roles.group);
    EXPECT_EQ(roles.lev2, c.roles.lev2);
    const BarRanges moving = bar_ranges(c.g, group_moving);
    EXPECT_EQ(moving.lev1_max, c.moving.lev1_max);
    EXPECT_EQ(moving.lev2_max, c.moving.lev2_max);
    const BarRanges standing = bar_ranges(c.g, group_standing);
    EXPECT_EQ(standing.lev1_max, c.standing.lev1_max);
    EXPECT_EQ(standing.lev2_max, c.standing.lev2_max);
    for (const auto& [p, index] : c.indices) {
        EXPECT_EQ(image_index(c.g, p.group, p.lev1, p.lev2), index)
            << p.group << " " << p.lev1 << " " << p.lev2;
        // The way back exists only for a real image. A negative group is left out because
        // image_index reads {-1, 1, 0} as standing, but bar_position could not return that -1.
        if (index >= 0 && p.group >= 0) {
            // Without a standing group the asked group is ignored, so the inverse answers
            // group_moving: in frames_only {1, 1, 2} gives image 5, which comes back as {0, 1, 2}.
            const BarPosition want{c.g.has_stand ? p.group : group_moving, p.lev1, p.lev2};
            EXPECT_EQ(bar_position(c.g, index), want) << index;
        }
    }
    EXPECT_EQ(unreachable_images(c.g), c.unreachable);
}

INSTANTIATE_TEST_SUITE_P(Table, Browsing, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.what); });

// With stand_first 6, adding INT32_MAX in 32 bits would overflow, and a wrapped sum could look
// like a valid index. For the inverse, 8 is the first index past the eight images.
TEST(Browsing, PositionsAndIndicesThatWouldWrapStayOutside) {
    const Grouping g{8, 1, 6, 2, 2, 3, 0};
    EXPECT_EQ(image_index(g, 1, INT32_MAX, INT32_MAX), -1);
    EXPECT_EQ(image_index(g, 0, -1, 0), -1);
    EXPECT_EQ(image_index(g, 0, INT32_MIN, 1), -1);
    EXPECT_EQ(bar_position(g, -1), std::nullopt);
    EXPECT_EQ(bar_position(g, 8), std::nullopt);
}

// Every group selection and position the window's bars can take, through image_index: the
// images reached, each with the first position that reaches it.
std::map<int32_t, BarPosition> walk(const Grouping& g) {
    std::map<int32_t, BarPosition> reached;
    std::vector<int32_t> groups = {group_moving};
    if (g.has_stand) {
        const ItemRoles roles = item_roles(g);
        // When the item leaves no choice of group, only the group it is fixed to is walked;
        // positions of the other one are out of the bars' reach.
        groups = roles.group_enabled ? std::vector<int32_t>{group_moving, group_standing}
                                     : std::vector<int32_t>{roles.group};
    }
    for (int32_t group : groups) {
        const BarRanges r = bar_ranges(g, group);
        for (int32_t lev2 = 0; lev2 <= r.lev2_max; ++lev2)
            for (int32_t lev1 = 0; lev1 <= r.lev1_max; ++lev1) {
                const int32_t index = image_index(g, group, lev1, lev2);
                // A position inside the ranges may still show no image, so -1 is skipped here and
                // not counted as reached.
                if (index >= 0) reached.try_emplace(index, BarPosition{group, lev1, lev2});
            }
    }
    return reached;
}

// Groupings as load_item makes them from random name patterns.
TEST(Browsing, TheInverseMatchesAWalkOverEveryPosition) {
    // The fixed seed gives the same 300 groupings on each run, so a failing round can be repeated.
    std::mt19937 random(12);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> names;
        // From 0 to 19 names, so items without images come up too.
        const int n = int(random() % 20);
        for (int i = 0; i < n; ++i)
            names.push_back({"AF0"[random() % 3], "001"[random() % 3], 'a'});
        // About half the rounds move the names starting with F behind the others; the rest keep
        // them mixed in, which gives a different kind of grouping.
        if (random() % 2)
            std::sort(names.begin(), names.end(),
                      [](auto& a, auto& b) { return (a[0] == 'F') < (b[0] == 'F'); });
        Loaded loaded(item_of(names));
        const Grouping g = loaded.session.grouping();
        const std::map<int32_t, BarPosition> reached = walk(g);
        std::vector<int32_t> unreachable;
        for (int32_t i = 0; i < g.image_count; ++i) {
            const std::optional<BarPosition> p = bar_position(g, i);
            SCOPED_TRACE("round " + std::to_string(round) + " image " + std::to_string(i));
            // The inverse must have an answer for exactly the images that the walk reached.
            ASSERT_EQ(p.has_value(), reached.count(i) == 1);
            if (!p) {
                unreachable.push_back(i);
                continue;
            }
            // The position found need not be the one the walk saw first. It has to lead back to
            // the same image and, as checked next, lie within the ranges of its group.
            EXPECT_EQ(image_index(g, p->group, p->lev1, p->lev2), i);
            const BarRanges r = bar_ranges(g, p->group);
            EXPECT_LE(p->lev1, r.lev1_max);
            EXPECT_LE(p->lev2, r.lev2_max);
            if (!g.has_stand) {
                EXPECT_EQ(p->group, group_moving);
            }
        }
        // The list was gathered by rising index, so this compares the order as well as the
        // members.
        EXPECT_EQ(unreachable_images(g), unreachable);
    }
}

} // namespace
