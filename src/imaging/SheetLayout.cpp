#include "SheetLayout.h"

#include "Exception.h"
#include "FSUarchive.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr int64_t limit = std::numeric_limits<int32_t>::max();

// A bounding-box extent as the renderer sizes an empty bitmap: an empty or inverted box gives 0.
// Past the 32-bit limit it stays at limit + 1, so the product never wraps.
int64_t extent(int32_t low, int32_t high, int64_t scale) {
    const int64_t size = std::max<int64_t>(int64_t(high) - low, 0);
    return size > (limit + 1) / scale ? limit + 1 : size * scale;
}

// The sheet's size along one axis: `count` cells of `cell` pixels with `padding` around each.
// Every factor is at most 2^31, so the products stay far inside 64 bits.
int64_t span(int64_t count, int64_t cell, int64_t padding) {
    return count * cell + (count + 1) * padding;
}

} // namespace

SheetGrouping SheetGrouping::of(const FSUarchive& fsu) {
    return {Grouping::of(fsu), fsu.x_min, fsu.x_max, fsu.y_min, fsu.y_max};
}

const char* group_name(SheetGroup group) {
    switch (group) {
    case SheetGroup::moving:
        return "moving";
    case SheetGroup::standing:
        return "standing";
    case SheetGroup::slope:
        return "slope";
    case SheetGroup::none:
        break;
    }
    return "none";
}

SheetLayout sheet_layout(const SheetGrouping& g, int32_t zoom, int32_t padding, int32_t max_width) {
    if (zoom < 0) throw Exception("Can't lay out a sprite sheet at a negative zoom.");
    const int32_t count = std::max(g.image_count, 0);
    std::vector<SheetCell> cells(static_cast<size_t>(count));
    std::vector<bool> placed(static_cast<size_t>(count), false);
    for (int32_t i = 0; i < count; ++i)
        cells[size_t(i)].index = i;

    // Counts taken as the bars take them, then cut to the images that exist: a damaged item
    // must not place an image twice or name one past the end.
    int32_t row = 0;
    int32_t columns = 0;
    const auto place = [&](int64_t index, SheetGroup group, int32_t lev1,
                           std::optional<int32_t> lev2, int32_t column) {
        if (index < 0 || index >= count || placed[size_t(index)]) return false;
        SheetCell& cell = cells[size_t(index)];
        cell.group = group;
        cell.azimuth = lev1;
        cell.frame_or_slope = lev2;
        cell.column = column;
        cell.row = row;
        placed[size_t(index)] = true;
        columns = std::max(columns, column + 1);
        return true;
    };

    const int32_t azimuths = std::max(g.azimuth_count, 0);
    const bool moving = g.frame_count > 0 && azimuths > 0;
    const bool slopes = !moving && g.has_stand == 0 && g.slope_count > 0 && azimuths > 0;
    if (moving || slopes) {
        const int32_t across = moving ? g.frame_count : g.slope_count;
        const SheetGroup group = moving ? SheetGroup::moving : SheetGroup::slope;
        // An item has at most image_count images, so the bars reach no further.
        const int32_t rows = std::min(azimuths, count), steps = std::min(across, count);
        for (int32_t a = 0; a < rows; ++a, ++row)
            for (int32_t f = 0; f < steps && int64_t(f) * azimuths + a < count; ++f)
                place(int64_t(f) * azimuths + a, group, a, f, f);
    }
    // With no azimuths every position of the bars shows image 0, unless it stands or only the
    // standing group can be chosen: it gets the first row, at azimuth 0 of frame (or slope) 0.
    const bool stands_at_0 =
        g.has_stand != 0 && g.stand_first <= 0 && int64_t(g.stand_first) + g.stand_count > 0;
    const bool only_standing = g.has_stand != 0 && g.frame_count == 0 && g.azimuth_count == 0;
    if (g.azimuth_count == 0 && !stands_at_0 && !only_standing &&
        place(0, g.has_stand != 0 || g.frame_count != 0 ? SheetGroup::moving : SheetGroup::slope, 0,
              0, 0))
        ++row;
    if (g.has_stand != 0 && g.stand_count > 0) {
        const int32_t stands = std::min(g.stand_count, count);
        bool any = false;
        for (int32_t j = 0; j < stands; ++j)
            any |= place(int64_t(g.stand_first) + j, SheetGroup::standing, j, std::nullopt, j);
        if (any) ++row;
    }
    int32_t column = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (placed[size_t(i)]) continue;
        SheetCell& cell = cells[size_t(i)];
        cell.column = column++;
        cell.row = row;
        columns = std::max(columns, column);
    }
    if (column > 0) ++row;

    const int64_t scale = int64_t(zoom) + 1;
    const int64_t cell_w = extent(g.x_min, g.x_max, scale);
    const int64_t cell_h = extent(g.y_min, g.y_max, scale);
    const int64_t pad = std::max(padding, 0);

    // Rows too wide for `max_width` wrapped: each takes as many rows as its cells need, in order.
    const int64_t fit =
        std::max<int64_t>((int64_t(max_width) - pad) / std::max<int64_t>(cell_w + pad, 1), 1);
    bool wrapped = false;
    if (columns > fit) {
        std::vector<int32_t> across(size_t(row), 0); // cells of each row as laid out above
        for (const SheetCell& cell : cells)
            across[size_t(cell.row)] = std::max(across[size_t(cell.row)], cell.column + 1);
        std::vector<int32_t> first(size_t(row), 0); // where each row starts after wrapping
        for (int32_t r = 1; r < row; ++r)
            first[size_t(r)] =
                first[size_t(r - 1)] + int32_t((across[size_t(r - 1)] + fit - 1) / fit);
        const int32_t last = row - 1;
        for (SheetCell& cell : cells) {
            const int32_t r = cell.row;
            cell.row = first[size_t(r)] + int32_t(cell.column / fit);
            cell.column = int32_t(cell.column % fit);
        }
        row = first[size_t(last)] + int32_t((across[size_t(last)] + fit - 1) / fit);
        columns = int32_t(fit);
        wrapped = true;
    }
    // No image, no sheet: not even its padding.
    const int64_t width = count > 0 ? span(columns, cell_w, pad) : 0;
    const int64_t height = count > 0 ? span(row, cell_h, pad) : 0;
    const int64_t origin_x = -int64_t(g.x_min) * scale, origin_y = -int64_t(g.y_min) * scale;
    if (width > limit || height > limit || cell_w > limit || cell_h > limit ||
        std::max(std::abs(origin_x), std::abs(origin_y)) > limit)
        throw Exception("Can't lay out a sprite sheet that large.");

    SheetLayout layout;
    layout.cell_width = int32_t(cell_w);
    layout.cell_height = int32_t(cell_h);
    layout.padding = int32_t(pad);
    layout.columns = columns;
    layout.rows = row;
    layout.wrapped = wrapped;
    layout.width = int32_t(width);
    layout.height = int32_t(height);
    layout.origin_x = int32_t(origin_x);
    layout.origin_y = int32_t(origin_y);
    for (SheetCell& cell : cells)
        cell.rect = {int32_t(pad + cell.column * (cell_w + pad)),
                     int32_t(pad + cell.row * (cell_h + pad)), int32_t(cell_w), int32_t(cell_h)};
    layout.cells = std::move(cells);
    return layout;
}
