// SheetLayout: where each image of the loaded item goes on a sprite sheet (and in the all-images
// window): a grid of cells of the item's bounding-box size, one row per azimuth for the moving
// or slope images, one row for the standing images, and a last row for the images no bar
// position reaches. A pure function of the item's grouping fields, bounds and zoom.
// Core code: standard C++ only.
#pragma once

#include "Grouping.h"
#include "IndexedImage.h"

#include <cstdint>
#include <optional>
#include <vector>

class FSUarchive;

// The fields of a loaded item that decide the layout, as FSUarchive holds them: its grouping and
// its bounding box.
struct SheetGrouping : Grouping {
    int32_t x_min = 0;
    int32_t x_max = 0;
    int32_t y_min = 0;
    int32_t y_max = 0;

    static SheetGrouping of(const FSUarchive& fsu);
};

// The group through which the viewer's bars reach an image; none for an image no bar position
// reaches (past the last whole frame or slope, or in an item whose counts are all 0).
enum class SheetGroup { moving, standing, slope, none };

const char* group_name(SheetGroup group); // "moving", "standing", "slope", "none"

struct SheetRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SheetRect&) const = default;
};

struct SheetCell {
    int32_t index = 0; // image index in the item
    SheetGroup group = SheetGroup::none;
    // The first bar's position (the azimuth; for a standing image its number in the group).
    std::optional<int32_t> azimuth;
    // The second bar's position: the frame of a moving image, the slope of a slope image.
    std::optional<int32_t> frame_or_slope;
    int32_t column = 0, row = 0;
    SheetRect rect; // in the sheet, in pixels
};

struct SheetLayout {
    int32_t cell_width = 0, cell_height = 0; // the bounding box, doubled with zoom
    int32_t padding = 0;                     // transparent pixels around and between cells
    int32_t columns = 0, rows = 0;
    int32_t width = 0, height = 0; // of the whole sheet
    // Some row of cells was wider than the layout's width and goes on in the rows below it.
    bool wrapped = false;
    // Where the item's coordinate (0, 0) falls inside a cell; may lie outside it.
    int32_t origin_x = 0, origin_y = 0;
    std::vector<SheetCell> cells; // one per image, cells[i].index == i
};

// The layout for `grouping` at `zoom` (0 actual size, 1 doubled) with `padding` pixels (clamped
// to 0 and above) around and between the cells. Rows from the top: the moving images (row a
// holds azimuth a, column f frame f, image f * azimuth_count + a) or the slope images (column s
// slope s; with no azimuths image 0 alone, which every position of the bars shows, unless
// it stands), then the standing images in one row (column j image stand_first + j), then every
// image no bar reaches, in index order. An empty or inverted bounding box gives cells of 0
// pixels. A row of cells wider than `max_width` pixels goes on in as many rows below it as it
// needs, each holding as many cells as fit (at least one), so that the readers can take the sheet
// back; every cell's column and row say where it went. Raises Exception when the sheet would not
// fit 32-bit sizes or the zoom is negative.
SheetLayout sheet_layout(const SheetGrouping& grouping, int32_t zoom, int32_t padding = 0,
                         int32_t max_width = max_picture_side);
