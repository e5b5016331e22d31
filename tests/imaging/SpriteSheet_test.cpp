// SpriteSheet: the sheet cut back by its JSON's rectangles gives exactly the renderer's drawing
// of every image (moving and standing units with an image no bar reaches, slope items; zoom and
// padding), the padding stays transparent, the JSON describes the item and each image, the
// origin is where the renderer puts the item's (0, 0), and the refusals.
#include "Exception.h"
#include "ImagingFixtures.h"
#include "PngRead.h"
#include "SpriteSheet.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <set>

using nlohmann::json;

namespace {

// An image of w x h pixels at (x, y), with shading, shadow (253) and transparent (254) pixels.
FSUwriter::Image image_at(const std::string& name, int32_t x, int32_t y, int w, int h, int seed) {
    std::vector<uint8_t> px(size_t(w * h));
    // The transparent test comes first, so where both patterns hit, as at p = 16, the pixel is
    // 254. With seed 0 the pixels begin 20, 254, 253, 23. The highest shade the items here reach
    // is 20 + 9 * 11 + 40 = 159, so no shade runs into the two reserved indices.
    for (size_t p = 0; p < px.size(); ++p)
        px[p] = p % 5 == 1 ? 254 : p % 7 == 2 ? 253 : uint8_t(20 + seed * 11 + int(p) % 200);
    return FSUwriter::image(name, FSUwriter::sprite(x, y, w, h, px));
}

// 3 azimuths x 2 frames, a seventh moving image no bar reaches, and 3 standing images; each
// image at a place and size of its own, so the bounding box is the union of them all.
FSUwriter::Item moving_item() {
    // The order matters: tests address images by index. 0 to 5 are the whole moving frames, 6
    // (A2a) starts a third frame that has no B or C, and 7 to 9 are the standing images.
    FSUwriter::Item item{"TANK_", {}};
    const char* names[] = {"A0a", "B0a", "C0a", "A1a", "B1a", "C1a", "A2a", "F0a", "F1a", "F2a"};
    for (int i = 0; i < 10; ++i)
        item.images.push_back(image_at(names[i], -7 + i, -4 + i % 3, 5 + i % 4, 3 + i % 5, i));
    return item;
}

// 2 slopes of 3 azimuths, placed at x beyond 255 (the spans keep only x's low 8 bits).
FSUwriter::Item slope_item() {
    // Images from i = 3 on start at x = 256 or more. The second starts at 252 and is 6 wide, so it
    // crosses 255 in the middle of a row.
    FSUwriter::Item item{"BRIDG", {}};
    const char* names[] = {"A0a", "A0b", "A0c", "B0a", "B0b", "B0c"};
    for (int i = 0; i < 6; ++i)
        item.images.push_back(image_at(names[i], 250 + 2 * i, 3, 6, 4 + i % 2, i));
    return item;
}

// The row count is written out by hand, so the layout is checked against a number it did not
// compute. The item is a function, called when the test runs.
struct SheetCase {
    const char* what;
    FSUwriter::Item (*item)();
    int32_t zoom;
    int32_t padding;
    size_t rows;
};

} // namespace

class SpriteSheetCut : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SpriteSheetCut, RectanglesCutTheSheetBackIntoTheRenderedImages) {
    const SheetCase& c = GetParam();
    // The tested item sits second, at index 1. Mixing it up with the one-image item before it
    // would show in the row count.
    LoadedItem loaded({FSUwriter::Item{"OTHER", {image_at("A0a", 0, 0, 2, 2, 0)}}, c.item()}, 1);
    FSUarchive& fsu = *loaded.fsu;
    TempDir dir;
    SpriteSheet sheet(fsu, sample_palette(1.3), {c.zoom, 136, 255, c.padding, false});
    std::vector<int32_t> seen;
    // The callback gets the image's position and the total. The number of calls is checked below,
    // their order is not.
    ASSERT_EQ(sheet.render([&](int32_t i, int32_t n) {
        EXPECT_EQ(n, fsu.image_count);
        seen.push_back(i);
    }),
              0);
    EXPECT_EQ(int32_t(seen.size()), fsu.image_count);
    sheet.write(dir / "TANK.png", dir / "TANK.json", "TANK", 1);

    const json doc = json::parse(read_file(dir / "TANK.json"));
    const PngFile png = read_png(read_file(dir / "TANK.png"));
    EXPECT_EQ(doc["version"], 2);
    EXPECT_EQ(doc["image"], "TANK.png");
    // These stop the test on a mismatch, because the sizes bound the pixel loops below.
    ASSERT_EQ(png.width, doc["sheet"]["width"].get<uint32_t>());
    ASSERT_EQ(png.height, doc["sheet"]["height"].get<uint32_t>());
    EXPECT_EQ(doc["sheet"]["rows"].get<size_t>(), c.rows);
    EXPECT_EQ(doc["padding"], c.padding);

    // Every sheet pixel outside the cells must stay transparent: mark what the cells cover.
    std::vector<std::vector<bool>> covered(png.height, std::vector<bool>(png.width, false));
    // No index may repeat, there are image_count entries and get_image must accept each one, so
    // together the entries stand for every image exactly once.
    std::set<int32_t> indices;
    ASSERT_EQ(doc["images"].size(), size_t(fsu.image_count));
    for (const json& entry : doc["images"]) {
        const int32_t index = entry["index"];
        ASSERT_TRUE(indices.insert(index).second) << "image " << index << " twice";
        const FSUimage* image = nullptr;
        ASSERT_EQ(fsu.get_image(index, &image), 0);
        EXPECT_EQ(entry["name"], std::string(image->name));

        TBitmap expected;
        // Drawing with 254 as background and 253 as shadow keeps the reserved indices in the
        // expected bitmap, so it can be compared with the sheet index for index.
        ASSERT_EQ(fsu.render(index, &expected, c.zoom, 254, 253), 0);
        const json& r = entry["rect"];
        const uint32_t x = r["x"], y = r["y"], w = r["width"], h = r["height"];
        ASSERT_EQ(w, uint32_t(expected.Width()));
        ASSERT_EQ(h, uint32_t(expected.Height()));
        EXPECT_EQ(w, doc["cell"]["width"].get<uint32_t>());
        // The cell must lie inside the sheet before png.at and covered are indexed with it.
        ASSERT_LE(x + w, png.width);
        ASSERT_LE(y + h, png.height);
        for (uint32_t row = 0; row < h; ++row)
            for (uint32_t col = 0; col < w; ++col) {
                ASSERT_EQ(png.at(x + col, y + row), expected.ScanLine(int32_t(row))[col])
                    << "image " << index << " at " << col << "," << row;
                // Marking pixels finds overlapping cells even where both images happen to hold the
                // same index there.
                ASSERT_FALSE(covered[y + row][x + col]) << "cells overlap";
                covered[y + row][x + col] = true;
            }
    }
    // What is left unmarked is the padding and any grid slot without an image; both must hold the
    // transparent index.
    for (uint32_t row = 0; row < png.height; ++row)
        for (uint32_t col = 0; col < png.width; ++col)
            if (!covered[row][col]) {
                ASSERT_EQ(png.at(col, row), 254) << col << "," << row;
            }
}

// The same item keeps its row count whatever the zoom and padding. The last argument makes the
// test names from the text in what, so those texts must be unique and hold nothing but letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, SpriteSheetCut,
                         ::testing::Values(SheetCase{"moving", moving_item, 0, 0, 5},
                                           SheetCase{"moving_zoomed_padded", moving_item, 1, 1, 5},
                                           SheetCase{"moving_wide_padding", moving_item, 0, 3, 5},
                                           SheetCase{"slopes", slope_item, 0, 0, 3},
                                           SheetCase{"slopes_zoomed", slope_item, 1, 2, 3}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(SpriteSheet, JsonDescribesTheItemAndEachImage) {
    LoadedItem loaded({moving_item()});
    FSUarchive& fsu = *loaded.fsu;
    // 90 is the shadow's alpha and true asks for the palette in the JSON; both are checked below.
    SpriteSheet sheet(fsu, sample_palette(1.0), {0, 136, 90, 0, true});
    ASSERT_EQ(sheet.render(), 0);
    // Through text and back, as a reader gets it.
    const json doc = json::parse(sheet.json("TANK", 4, "TANK.png").dump());

    // Counted from 1; an index the archive does not hold has no stored bytes to give.
    EXPECT_EQ(doc["item"], (json{{"name", "TANK"}, {"index", 5}}));
    EXPECT_EQ(doc["bounds"], (json{{"x_min", fsu.x_min},
                                   {"x_max", fsu.x_max},
                                   {"y_min", fsu.y_min},
                                   {"y_max", fsu.y_max}}));
    // Of the 10 images, 2 frames x 3 azimuths take indices 0 to 5 and the standing ones start at
    // 7. Image 6 belongs to neither count.
    EXPECT_EQ(doc["grouping"], (json{{"image_count", 10},
                                     {"has_stand", true},
                                     {"stand_first", 7},
                                     {"stand_count", 3},
                                     {"frame_count", 2},
                                     {"azimuth_count", 3},
                                     {"slope_count", 0}}));
    // At zoom 0 a cell is the item's bounding box, here 8 - (-7) = 15 by 4 - (-4) = 8. The maxima
    // are exclusive, so no 1 is added.
    EXPECT_EQ(doc["cell"],
              (json{{"width", fsu.x_max - fsu.x_min}, {"height", fsu.y_max - fsu.y_min}}));
    EXPECT_EQ(doc["shadow"], (json{{"index", 253}, {"alpha", 90}}));
    EXPECT_EQ(doc["transparent_index"], 254);

    const json& images = doc["images"];
    // Index 4 is frame 1 * 3 azimuths + azimuth 1, hence column 1, row 1. Without padding its cell
    // starts at (15, 8), one cell across and one down. The origin is the negated minimum of the
    // bounds.
    EXPECT_EQ(images[4], (json{{"name", "B1a"},
                               {"stored", "B1a"}, // all 3 bytes the archive holds
                               {"index", 4},
                               {"group", "moving"},
                               {"azimuth", 1},
                               {"frame", 1},
                               {"slope", nullptr},
                               {"column", 1},
                               {"row", 1},
                               // x from -7 to 8, y from -4 to 4
                               {"rect", {{"x", 15}, {"y", 8}, {"width", 15}, {"height", 8}}},
                               {"origin", {{"x", 7}, {"y", 4}}}}))
        << images[4].dump();
    EXPECT_EQ(images[6]["group"], "none"); // A2a: no whole third frame
    // Null, not 0, marks a field that does not apply, since 0 is a real azimuth and a real frame.
    EXPECT_EQ(images[6]["azimuth"], nullptr);
    EXPECT_EQ(images[6]["frame"], nullptr);
    EXPECT_EQ(images[6]["row"], 4);
    EXPECT_EQ(images[8]["group"], "standing");
    // Counted from the first standing image: 8 - 7 = 1.
    EXPECT_EQ(images[8]["azimuth"], 1);
    EXPECT_EQ(images[8]["frame"], nullptr);
    EXPECT_EQ(images[8]["row"], 3);

    ASSERT_EQ(doc["palette"].size(), 256u);
    for (int n = 0; n < 256; ++n) {
        const PALETTEENTRY& e = sheet.writer().colours()[n];
        EXPECT_EQ(doc["palette"][n], (json{e.red, e.green, e.blue, sheet.writer().alpha()[n]}));
    }
    EXPECT_EQ(doc["palette"][254][3], 0);
    // A shadow that is partly see-through is plain black, and its strength lies in the alpha
    // alone.
    EXPECT_EQ(doc["palette"][253], (json{0, 0, 0, 90}));

    // json() is called here with no render() before it, and with default options, which leave the
    // palette out.
    const json plain = SpriteSheet(fsu, sample_palette(1.0), {}).json("TANK", 4, "TANK.png");
    EXPECT_FALSE(plain.contains("palette"));
}

TEST(SpriteSheet, SlopesAndItemsWithoutStandingImages) {
    LoadedItem loaded({slope_item()});
    SpriteSheet sheet(*loaded.fsu, sample_palette(1.0), {});
    ASSERT_EQ(sheet.render(), 0);
    const json doc = sheet.json("BRIDG", 0, "BRIDG.png");
    EXPECT_EQ(doc["grouping"]["has_stand"], false);
    EXPECT_EQ(doc["grouping"]["stand_first"], nullptr) << "not read without standing images";
    EXPECT_EQ(doc["grouping"]["stand_count"], nullptr);
    EXPECT_EQ(doc["images"][4]["group"], "slope");
    // Index 4 is slope 1 * 3 azimuths + azimuth 1.
    EXPECT_EQ(doc["images"][4]["azimuth"], 1); // B0b
    EXPECT_EQ(doc["images"][4]["slope"], 1);
    EXPECT_EQ(doc["images"][4]["frame"], nullptr);
}

// A one-pixel image at item coordinates (x, y) lands at origin + (x, y) times the scale.
TEST(SpriteSheet, OriginIsWhereTheRendererPutsTheItemsZero) {
    for (const int32_t zoom : {0, 1}) {
        // The first image sets the minimum corner at (-9, -6), so the origin is not zero on either
        // axis. The dot lies at positive coordinates, and its value 77 is easy to tell from the
        // background.
        FSUwriter::Item item{
            "DOT__",
            {image_at("A0a", -9, -6, 12, 10, 0),
             FSUwriter::image("B0a", FSUwriter::sprite(3, 2, 1, 1, std::vector<uint8_t>{77}))}};
        LoadedItem loaded({item});
        SpriteSheet sheet(*loaded.fsu, sample_palette(1.0), {zoom, 136, 255, 0, false});
        ASSERT_EQ(sheet.render(), 0);
        const SheetLayout& layout = sheet.layout();
        const int32_t scale = zoom + 1;
        EXPECT_EQ(layout.origin_x, 9 * scale);
        EXPECT_EQ(layout.origin_y, 6 * scale);
        const SheetRect& cell = layout.cells[1].rect;
        // At zoom 1 the scale is 2: the origin is (18, 12) in the cell, so the dot at (3, 2) fills
        // columns 24 and 25 of rows 16 and 17.
        const int32_t at_x = cell.x + layout.origin_x + 3 * scale;
        const int32_t at_y = cell.y + layout.origin_y + 2 * scale;
        for (int32_t dy = 0; dy < scale; ++dy)
            for (int32_t dx = 0; dx < scale; ++dx)
                EXPECT_EQ(sheet.bitmap().ScanLine(at_y + dy)[at_x + dx], 77) << zoom;
        // The pixel to the left must be background, which catches a dot drawn too wide or shifted
        // left.
        EXPECT_EQ(sheet.bitmap().ScanLine(at_y)[at_x - 1], 254);
    }
}

TEST(SpriteSheet, NamesThatAreNotUtf8StillMakeJson) {
    // The byte e9 is é in Latin-1 but is not valid UTF-8 here. The literal is split because a hex
    // escape would otherwise swallow the "0a" after it.
    FSUwriter::Item item{"\xe9t\xe9__",
                         {image_at("\xe9"
                                   "0a",
                                   0, 0, 3, 3, 1)}};
    LoadedItem loaded({item});
    SpriteSheet sheet(*loaded.fsu, sample_palette(1.0), {});
    ASSERT_EQ(sheet.render(), 0);
    // dump() throws on invalid UTF-8 by default, so the names must be converted before they reach
    // it. The é comes back as the two bytes c3 a9.
    const json doc = json::parse(sheet.json("\xe9t\xe9", 0, "x.png").dump());
    EXPECT_EQ(doc["item"]["name"], "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(doc["images"][0]["name"], "\xc3\xa9"
                                        "0a");
}

TEST(SpriteSheet, NothingToDrawIsRefusedAndNothingIsWritten) {
    LoadedItem loaded({moving_item()});
    TempDir dir;
    SpriteSheet sheet(*loaded.fsu, sample_palette(1.0), {});
    ASSERT_EQ(sheet.render(), 0);
    // Emptying the archive after a good render shows that a refused render also clears the earlier
    // bitmap and layout, so write() has no stale sheet to save.
    loaded.fsu->release();
    EXPECT_EQ(sheet.render(), 1);
    EXPECT_EQ(sheet.bitmap().Width(), 0);
    EXPECT_TRUE(sheet.layout().cells.empty());
    EXPECT_THROW(sheet.write(dir / "a.png", dir / "a.json", "A", 0), Exception);
    EXPECT_TRUE(std::filesystem::is_empty(dir.str()));

    // An item without images gets the same refusal as a released archive.
    LoadedItem empty({FSUwriter::Item{"EMPTY", {}}});
    EXPECT_EQ(SpriteSheet(*empty.fsu, sample_palette(1.0), {}).render(), 1);
}

TEST(SpriteSheet, FailedJsonNamesItsFile) {
    LoadedItem loaded({moving_item()});
    TempDir dir;
    SpriteSheet sheet(*loaded.fsu, sample_palette(1.0), {});
    ASSERT_EQ(sheet.render(), 0);
    try {
        // The folder "missing" does not exist, so the JSON cannot be created, while the PNG's own
        // path is fine. The message must name the file that failed.
        sheet.write(dir / "a.png", dir / "missing/a.json", "A", 0);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("missing/a.json"), std::string::npos) << e.Message();
    }
}
