// SheetLayout: the grid of each kind of item (moving with or without standing images, slopes,
// standing only, remainders no bar reaches, degenerate and damaged counts), the cell rectangles
// with zoom and padding, and on random groupings every image exactly once in a cell of its own
// whose bar positions give back its index.
#include "Exception.h"
#include "ImagingFixtures.h"
#include "SheetLayout.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using Grid = std::vector<std::vector<int32_t>>; // per sheet row, the image indices in its columns

SheetGrouping grouping(int32_t images, int32_t has_stand, int32_t stand_first, int32_t stand_count,
                       int32_t frames, int32_t azimuths, int32_t slopes) {
    return {images, has_stand, stand_first, stand_count, frames, azimuths, slopes, 10, 30, -5, 15};
}

Grid grid_of(const SheetLayout& layout) {
    Grid grid(size_t(layout.rows));
    for (const SheetCell& cell : layout.cells) {
        auto& row = grid.at(size_t(cell.row));
        if (row.size() <= size_t(cell.column)) row.resize(size_t(cell.column) + 1, -1);
        row[size_t(cell.column)] = cell.index;
    }
    return grid;
}

} // namespace

struct LayoutCase {
    const char* what;
    SheetGrouping grouping;
    Grid grid;
    std::vector<SheetGroup> groups; // per row
};

class SheetLayoutGrid : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SheetLayoutGrid, RowsAndColumns) {
    const LayoutCase& c = GetParam();
    const SheetLayout layout = sheet_layout(c.grouping, 0);
    ASSERT_EQ(grid_of(layout), c.grid);
    ASSERT_EQ(layout.cells.size(), size_t(std::max(c.grouping.image_count, 0)));
    size_t widest = 0;
    for (const auto& row : c.grid)
        widest = std::max(widest, row.size());
    EXPECT_EQ(layout.columns, int32_t(widest));
    for (size_t i = 0; i < layout.cells.size(); ++i) {
        const SheetCell& cell = layout.cells[i];
        ASSERT_EQ(cell.index, int32_t(i));
        EXPECT_EQ(cell.group, c.groups.at(size_t(cell.row))) << i;
        switch (cell.group) {
        case SheetGroup::moving:
        case SheetGroup::slope:
            EXPECT_EQ(cell.azimuth, cell.row) << i;
            EXPECT_EQ(cell.frame_or_slope, cell.column) << i;
            break;
        case SheetGroup::standing:
            EXPECT_EQ(cell.azimuth, cell.column) << i;
            EXPECT_EQ(cell.frame_or_slope, std::nullopt) << i;
            break;
        case SheetGroup::none:
            EXPECT_EQ(cell.azimuth, std::nullopt) << i;
            EXPECT_EQ(cell.frame_or_slope, std::nullopt) << i;
            break;
        }
    }
}

using G = SheetGroup;

INSTANTIATE_TEST_SUITE_P(
    Table, SheetLayoutGrid,
    ::testing::Values(
        // A0a B0a C0a A1a B1a C1a F0a F1a
        LayoutCase{"moving and standing",
                   grouping(8, 1, 6, 2, 2, 3, 0),
                   {{0, 3}, {1, 4}, {2, 5}, {6, 7}},
                   {G::moving, G::moving, G::moving, G::standing}},
        // A0a B0a A1a B1a A2a B2a
        LayoutCase{"moving only",
                   grouping(6, 0, 0, 0, 3, 2, 0),
                   {{0, 2, 4}, {1, 3, 5}},
                   {G::moving, G::moving}},
        // A0a A0b A0c B0a B0b B0c
        LayoutCase{"slopes",
                   grouping(6, 0, 0, 0, 0, 3, 2),
                   {{0, 3}, {1, 4}, {2, 5}},
                   {G::slope, G::slope, G::slope}},
        // Seven moving images, the first three sharing their second character, then standing.
        LayoutCase{"moving remainder before standing",
                   grouping(9, 1, 7, 2, 2, 3, 0),
                   {{0, 3}, {1, 4}, {2, 5}, {7, 8}, {6}},
                   {G::moving, G::moving, G::moving, G::standing, G::none}},
        LayoutCase{"moving remainder",
                   grouping(8, 0, 0, 0, 2, 3, 0),
                   {{0, 3}, {1, 4}, {2, 5}, {6, 7}},
                   {G::moving, G::moving, G::moving, G::none}},
        LayoutCase{"slope remainder",
                   grouping(5, 0, 0, 0, 0, 2, 2),
                   {{0, 2}, {1, 3}, {4}},
                   {G::slope, G::slope, G::none}},
        LayoutCase{"standing only", grouping(4, 1, 0, 4, 0, 0, 0), {{0, 1, 2, 3}}, {G::standing}},
        // Every position of the bars shows image 0.
        LayoutCase{"no counts", grouping(3, 0, 0, 0, 0, 0, 0), {{0}, {1, 2}}, {G::slope, G::none}},
        LayoutCase{"no azimuths, standing later",
                   grouping(3, 1, 2, 1, 2, 0, 0),
                   {{0}, {2}, {1}},
                   {G::moving, G::standing, G::none}},
        LayoutCase{"stale standing fields are not read",
                   grouping(4, 0, 1, 3, 2, 2, 0),
                   {{0, 2}, {1, 3}},
                   {G::moving, G::moving}},
        LayoutCase{"single image", grouping(1, 0, 0, 0, 1, 1, 0), {{0}}, {G::moving}},
        LayoutCase{"no images", grouping(0, 0, 0, 0, 0, 0, 0), {}, {}},
        LayoutCase{"negative count", grouping(-3, 0, 0, 0, 1, 1, 0), {}, {}},
        // Counts no loader gives: each image still lands once.
        LayoutCase{"frames past the images",
                   grouping(5, 0, 0, 0, 9, 2, 0),
                   {{0, 2, 4}, {1, 3}},
                   {G::moving, G::moving}},
        LayoutCase{"standing past the images",
                   grouping(4, 1, 2, 9, 1, 2, 0),
                   {{0}, {1}, {2, 3}},
                   {G::moving, G::moving, G::standing}},
        LayoutCase{"standing over moving",
                   grouping(4, 1, 1, 3, 1, 2, 0),
                   {{0}, {1}, {-1, 2, 3}},
                   {G::moving, G::moving, G::standing}},
        LayoutCase{"negative standing start",
                   grouping(3, 1, -1, 3, 0, 0, 0),
                   {{-1, 0, 1}, {2}},
                   {G::standing, G::none}}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(SheetLayout, CellsAreTheBoundingBoxWithZoomAndPadding) {
    // Bounds 10..30 by -5..15: 20 x 20 cells; 3 columns, 2 rows.
    const SheetGrouping g = grouping(6, 0, 0, 0, 3, 2, 0);
    const SheetLayout plain = sheet_layout(g, 0);
    EXPECT_EQ(plain.cell_width, 20);
    EXPECT_EQ(plain.cell_height, 20);
    EXPECT_EQ(plain.width, 60);
    EXPECT_EQ(plain.height, 40);
    EXPECT_EQ(plain.origin_x, -10);
    EXPECT_EQ(plain.origin_y, 5);
    EXPECT_EQ(plain.cells[3].rect, (SheetRect{20, 20, 20, 20})); // frame 1, azimuth 1

    const SheetLayout zoomed = sheet_layout(g, 1, 2);
    EXPECT_EQ(zoomed.cell_width, 40);
    EXPECT_EQ(zoomed.padding, 2);
    EXPECT_EQ(zoomed.width, 3 * 40 + 4 * 2);
    EXPECT_EQ(zoomed.height, 2 * 40 + 3 * 2);
    EXPECT_EQ(zoomed.origin_x, -20);
    EXPECT_EQ(zoomed.origin_y, 10);
    EXPECT_EQ(zoomed.cells[0].rect, (SheetRect{2, 2, 40, 40}));
    EXPECT_EQ(zoomed.cells[5].rect, (SheetRect{2 + 2 * 42, 2 + 42, 40, 40}));

    EXPECT_EQ(sheet_layout(g, 0, -4).padding, 0);
    EXPECT_THROW(sheet_layout(g, -1), Exception);

    SheetGrouping inverted = g; // no image with pixel groups: x_min stays 256
    inverted.x_min = 256;
    inverted.x_max = 0;
    const SheetLayout empty = sheet_layout(inverted, 0, 1);
    EXPECT_EQ(empty.cell_width, 0);
    EXPECT_EQ(empty.width, 4);

    EXPECT_EQ(sheet_layout(grouping(0, 0, 0, 0, 0, 0, 0), 0, 3).width, 0);
}

TEST(SheetLayout, RowsWiderThanTheReadersTakeGoOnBelow) {
    // 300 standing images of 220 pixels, then 2 no bar reaches: 297 cells fit into 65536.
    SheetGrouping g = grouping(302, 1, 0, 300, 0, 0, 0);
    g.x_min = -20;
    g.x_max = 200;
    const SheetLayout layout = sheet_layout(g, 0);
    EXPECT_TRUE(layout.wrapped);
    EXPECT_EQ(layout.columns, 297);
    EXPECT_EQ(layout.width, 297 * 220);
    EXPECT_EQ(layout.rows, 3);
    const auto place = [&](int32_t i) {
        return std::pair(layout.cells[size_t(i)].column, layout.cells[size_t(i)].row);
    };
    EXPECT_EQ(place(296), std::pair(296, 0));
    EXPECT_EQ(place(297), std::pair(0, 1));
    EXPECT_EQ(place(299), std::pair(2, 1));
    EXPECT_EQ(place(300), std::pair(0, 2));
    EXPECT_EQ(layout.cells[299].azimuth, 299); // the bar position stays the group's
    EXPECT_EQ(layout.cells[299].rect, (SheetRect{440, 20, 220, 20}));
    EXPECT_FALSE(sheet_layout(g, 0, 0, 300 * 220).wrapped);
    // A cell wider than the limit still gets a row of its own.
    EXPECT_EQ(sheet_layout(g, 0, 1, 100).columns, 1);
}

TEST(SheetLayout, TooLargeIsAnError) {
    // Image 0, which the bars show, then a row of 59999 unreached cells, wrapped.
    SheetGrouping g = grouping(60000, 0, 0, 0, 0, 0, 0);
    g.y_max = 1 << 28; // 1 + 19 rows of up to 3276 cells of 20 pixels, each 2^28 pixels high
    EXPECT_THROW(sheet_layout(g, 0), Exception);
    g.y_max = 95;
    EXPECT_EQ(sheet_layout(g, 0).height, 20 * 100);
    EXPECT_THROW(sheet_layout(g, std::numeric_limits<int32_t>::max()), Exception);
}

TEST(SheetLayout, FromTheLoadedItem) {
    std::vector<FSUwriter::Image> images;
    for (const char* name : {"A0a", "B0a", "A1a", "B1a", "A2a", "F0a"})
        images.push_back(FSUwriter::image(
            name, FSUwriter::sprite(3, 4, 2, 2, std::vector<uint8_t>{1, 2, 3, 4})));
    LoadedItem loaded({FSUwriter::Item{"TANK_", images}});
    const SheetLayout layout = sheet_layout(SheetGrouping::of(*loaded.fsu), 0);
    // 5 moving images of 2 azimuths make 2 whole frames: A2a is reached by no bar.
    EXPECT_EQ(grid_of(layout), (Grid{{0, 2}, {1, 3}, {5}, {4}}));
    EXPECT_EQ(layout.cells[4].group, SheetGroup::none);
    EXPECT_EQ(layout.cell_width, 2);
    EXPECT_EQ(layout.origin_x, -3);
    EXPECT_EQ(layout.origin_y, -4);
}

// Random groupings, sane and damaged: every image exactly once, no two in one cell, every cell
// inside the sheet, and the bar positions of a reached image give back its index.
TEST(SheetLayout, EveryImageExactlyOnceOnRandomGroupings) {
    std::mt19937 random(11);
    const auto pick = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    for (int round = 0; round < 2000; ++round) {
        SheetGrouping g = grouping(pick(0, 40), pick(0, 1), pick(-2, 40), pick(-2, 40),
                                   pick(-1, 12), pick(-1, 12), pick(-1, 12));
        const int32_t max_width = round % 2 ? pick(1, 200) : max_picture_side;
        const SheetLayout layout = sheet_layout(g, pick(0, 1), pick(0, 3), max_width);
        ASSERT_EQ(layout.cells.size(), size_t(g.image_count));
        std::set<std::pair<int32_t, int32_t>> used;
        for (size_t i = 0; i < layout.cells.size(); ++i) {
            const SheetCell& cell = layout.cells[i];
            ASSERT_EQ(cell.index, int32_t(i));
            ASSERT_TRUE(used.insert({cell.column, cell.row}).second) << "round " << round;
            ASSERT_LT(cell.column, layout.columns);
            ASSERT_LT(cell.row, layout.rows);
            ASSERT_LE(cell.rect.x + cell.rect.width + layout.padding, layout.width);
            ASSERT_LE(cell.rect.y + cell.rect.height + layout.padding, layout.height);
            if (layout.columns > 1) {
                ASSERT_LE(layout.width, max_width) << "round " << round;
            }
            if (cell.group == SheetGroup::moving || cell.group == SheetGroup::slope) {
                ASSERT_EQ(*cell.frame_or_slope * g.azimuth_count + *cell.azimuth, cell.index);
            } else if (cell.group == SheetGroup::standing) {
                ASSERT_EQ(g.stand_first + *cell.azimuth, cell.index);
            }
        }
    }
}
