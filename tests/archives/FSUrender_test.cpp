// The renderer: sizing, placement modulo 256, pixel substitution, zoom, clipping and refusals,
// on items whose decoded fields are filled by hand, and against a plain reference drawing.
#include "Exception.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "Heap.h"
#include "TBitmap.h"
#include "TImage.h"
#include "TestFiles.h"
#include "WriteFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Span {
    uint8_t x; // the low 8 bits of the row's x
    // At most 255 pixels, because the store keeps the length in a single byte; 256 would be
    // written as 0.
    std::vector<uint8_t> pixels;
};

struct Image {
    // The first span lies at this y and each later one a row lower, so an empty span is needed to
    // skip a row.
    int32_t y;
    std::vector<Span> rows;
};

struct Item {
    // The box is half-open, with x_max and y_max one past the last pixel. It is given by hand and
    // not worked out from the images, so a test can pair images with a box that does not fit them.
    int32_t x_min, x_max, y_min, y_max;
    std::vector<Image> images;
};

using Grid = std::vector<std::vector<uint8_t>>;

// An archive of no items whose loaded item is `item`, laid out as load_item leaves it.
std::unique_ptr<FSUarchive> loaded(const Item& item) {
    // The temporary file lasts only until this function returns. The tests draw from the fields
    // filled in below, so they do not need it afterwards.
    const TempFile file(std::vector<uint8_t>(8, 0)); // no items
    auto archive = std::make_unique<FSUarchive>(file.wide().c_str());

    std::vector<uint8_t> store;
    // The extra record keeps the request above zero bytes for an item without images. The block
    // comes from the heap functions because the archive owns it from here on.
    archive->images =
        static_cast<FSUimage*>(heap_alloc(sizeof(FSUimage) * (item.images.size() + 1)));
    for (size_t i = 0; i < item.images.size(); ++i) {
        FSUimage& record = archive->images[i];
        // The offset is the store's length before this image's spans are added, and the size is
        // set once they are in. Left and right stay 0, as the expected drawings place spans by the
        // item's x_min alone.
        record = FSUimage{{'A', '0', char('0' + i % 10), 0},
                          item.images[i].y,
                          int32_t(item.images[i].rows.size()),
                          0,
                          0,
                          int32_t(store.size()),
                          0};
        for (const Span& span : item.images[i].rows) {
            store.push_back(span.x);
            store.push_back(uint8_t(span.pixels.size()));
            store.insert(store.end(), span.pixels.begin(), span.pixels.end());
        }
        record.size = int32_t(store.size()) - record.offset;
    }
    archive->spans = static_cast<uint8_t*>(heap_alloc(store.size()));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!store.empty()) std::memcpy(archive->spans, store.data(), store.size());
    archive->spans_len = archive->spans_cap = int32_t(store.size());
    archive->image_count = int32_t(item.images.size());
    archive->x_min = item.x_min;
    archive->x_max = item.x_max;
    archive->y_min = item.y_min;
    archive->y_max = item.y_max;
    return archive;
}

// Copies Width() bytes of each row, so any padding at the end of a scan line stays out of the
// comparison. A bitmap of height 0 gives an empty grid whatever its width, so tests that care
// about the width check it separately.
Grid grid_of(const TBitmap& bitmap) {
    Grid grid(size_t(bitmap.Height()));
    for (int r = 0; r < bitmap.Height(); ++r)
        grid[r].assign(bitmap.ScanLine(r), bitmap.ScanLine(r) + bitmap.Width());
    return grid;
}

void fill(TBitmap& bitmap, int32_t width, int32_t height, uint8_t value) {
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    // With a width of 0 there are no pixels to set, so the scan lines are not asked for.
    for (int r = 0; r < height && width > 0; ++r)
        std::memset(bitmap.ScanLine(r), value, size_t(width));
}

// The drawing done plainly, step by step: size, fill everything, then each span pixel by pixel.
Grid reference(const Item& item, int index, int32_t width, int32_t height, int zoom,
               uint8_t background, uint8_t shadow) {
    const int scale = zoom + 1;
    // Each dimension is replaced on its own, and only when it is 0. For the 7 x 5 box at zoom 1
    // this gives 14 x 10; a box whose maximum is below its minimum gives 0.
    if (width == 0) width = std::max(0, (item.x_max - item.x_min) * scale);
    if (height == 0) height = std::max(0, (item.y_max - item.y_min) * scale);
    Grid grid(size_t(height), std::vector<uint8_t>(size_t(width), background));
    const Image& image = item.images[index];
    for (size_t k = 0; k < image.rows.size(); ++k) {
        // Only the lower edge is checked, so this drawing needs image.y >= y_min; a row above the
        // box would index the grid with a negative number.
        const int r = scale * (image.y - item.y_min + int(k));
        if (r >= height) break;
        // The difference is cut to 8 bits before it is scaled. With x_min 250 and x byte 4, 4 -
        // 250 = -246 becomes 10, and at zoom 1 column 20. Scaling first would wrap the wrong
        // number.
        int c = scale * uint8_t(image.rows[k].x - uint8_t(item.x_min));
        for (uint8_t p : image.rows[k].pixels) {
            if (c >= width) break;
            if (p == 253) grid[r][c] = shadow;
            // The tests look at the pixel from the span and not at what was written, so a shadow
            // colour of 253 or 254 is stored like any other. A 254 leaves the background already
            // there.
            if (p != 253 && p != 254) grid[r][c] = p;
            // Copies the cell just settled, which also covers transparent pixels. The check on c +
            // 1 drops the second half of a pixel cut by an odd width.
            if (scale == 2 && c + 1 < width) grid[r][c + 1] = grid[r][c];
            c += scale;
        }
        // Doubling the finished row repeats its background cells as well, and with an odd height
        // the last row has no copy.
        if (scale == 2 && r + 1 < height) grid[r + 1] = grid[r];
    }
    return grid;
}

// Reports whatever size a test asks for, 0 included, so the fallback to the box can be tried
// without a real window.
class Control : public TImage {
public:
    Control(int32_t width, int32_t height) : width_(width), height_(height) {}
    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }

private:
    int32_t width_, height_;
};

// Neither this value nor the shadow occurs among the pixels written out in the items drawn with
// them, so finding one in a result shows where it came from.
constexpr uint8_t bg = 144;
constexpr uint8_t sh = 136;

// Two images of a 7 x 5 box at x 10 to 17, y 3 to 8.
const Item two_images = {10,
                         17,
                         3,
                         8,
                         {{3, {{10, {1, 2, 3}}, {12, {4, 254, 253, 5, 6}}}},
                          {5, {{11, {7}}, {10, {8, 9, 10, 11, 12, 13, 14}}, {16, {15}}}}}};

} // namespace

struct Sizing {
    int zoom;
    int32_t width, height;           // the bitmap before
    int32_t want_width, want_height; // after
};

class RenderSizing : public ::testing::TestWithParam<Sizing> {};

TEST_P(RenderSizing, AZeroDimensionTakesTheBoundingBoxOfEveryImage) {
    const Sizing& c = GetParam();
    auto archive = loaded(two_images);
    // The first image has only two rows, yet both must give the same size, because the box belongs
    // to the item and not to the image drawn.
    for (int index = 0; index < 2; ++index) {
        TBitmap bitmap;
        // No pixel, background or shadow here is 99, so any cell that was not cleared makes the
        // comparison fail.
        fill(bitmap, c.width, c.height, 99);
        ASSERT_EQ(archive->render(index, &bitmap, c.zoom, bg, sh), 0);
        EXPECT_EQ(bitmap.Width(), c.want_width) << index;
        EXPECT_EQ(bitmap.Height(), c.want_height) << index;
        EXPECT_EQ(grid_of(bitmap), reference(two_images, index, c.width, c.height, c.zoom, bg, sh));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderSizing,
                         ::testing::Values(Sizing{0, 0, 0, 7, 5}, Sizing{1, 0, 0, 14, 10},
                                           Sizing{0, 0, 4, 7, 4}, Sizing{1, 9, 0, 9, 10},
                                           Sizing{1, 3, 2, 3, 2}, Sizing{0, 40, 30, 40, 30}));

TEST(Render, AnEmptyBoundingBoxGivesAnEmptyDimension) {
    // No row of the item carried pixels: x_min stayed 256 above x_max.
    const Item cases[] = {{256, 0, 0, 2, {{0, {{0, {}}, {0, {}}}}}},
                          {5, 5, 0, 2, {{0, {{5, {1}}, {5, {}}}}}},
                          {0, 4, 3, 3, {{3, {{0, {1}}}}}}};
    for (const Item& item : cases) {
        auto archive = loaded(item);
        for (int zoom : {0, 1}) {
            TBitmap bitmap;
            EXPECT_EQ(archive->render(0, &bitmap, zoom, bg, sh), 0);
            // The width needs its own check: the last case has height 0, so its grid is empty and
            // would look the same for any width. At zoom 1 it must still be 8 wide.
            EXPECT_EQ(bitmap.Width(), std::max(0, (item.x_max - item.x_min) * (zoom + 1)));
            EXPECT_EQ(bitmap.Height(), std::max(0, (item.y_max - item.y_min) * (zoom + 1)));
            EXPECT_EQ(grid_of(bitmap), reference(item, 0, 0, 0, zoom, bg, sh));
        }
    }
}

TEST(Render, ABoxTooLargeForABitmapRaisesTheBitmapsException) {
    // Boxes no decoded item reaches; the size that cannot be had must not wrap into a small one.
    const struct {
        int32_t x_min, x_max, y_min, y_max;
        int zoom;
    } cases[] = {{0, 40000, 0, 40000, 0},
                 {0, 1 << 30, 0, 2, 1},
                 {INT32_MIN, INT32_MAX, 0, 2, 0},
                 {0, 2, INT32_MIN, INT32_MAX, 1}};
    // In 32 bits, 2^30 * 2 wraps to a negative number and INT32_MAX - INT32_MIN wraps to -1.
    // Either would be clamped to 0 and give an empty bitmap, so no exception would follow. The
    // first case does not overflow: 40000 x 40000 is simply too many pixels.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x_max) + " x " + std::to_string(c.y_max));
        auto archive = loaded({c.x_min, c.x_max, c.y_min, c.y_max, {{c.y_min, {{0, {1}}}}}});
        TBitmap bitmap;
        EXPECT_THROW(archive->render(0, &bitmap, c.zoom, bg, sh), Exception);
    }
}

struct Placement {
    int32_t x_min;
    uint8_t x_byte;
    int zoom;
    int32_t column; // where the span's first pixel lands
};

class RenderPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(RenderPlacement, IsTheXByteMinusTheLowByteOfXMinModulo256) {
    const Placement& c = GetParam();
    const Item item = {c.x_min, c.x_min + 256, 0, 1, {{0, {{c.x_byte, {7, 8}}}}}};
    auto archive = loaded(item);
    TBitmap bitmap;
    // Wide enough for the last case, where the two doubled pixels take columns 510 to 513. The
    // height is left at 0 and follows the box.
    bitmap.SetWidth(520);
    ASSERT_EQ(archive->render(0, &bitmap, c.zoom, bg, sh), 0);
    ASSERT_EQ(bitmap.Height(), c.zoom + 1);
    const int scale = c.zoom + 1;
    for (int r = 0; r < bitmap.Height(); ++r) {
        std::vector<uint8_t> want(520, bg);
        for (int s = 0; s < scale; ++s) {
            want[c.column + s] = 7;
            want[c.column + scale + s] = 8;
        }
        EXPECT_EQ(grid_of(bitmap)[r], want) << "row " << r;
    }
}

// The last case shows the order of steps: 249 - 250 is -1, which wraps to 255, and doubling gives
// column 510.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderPlacement,
    ::testing::Values(Placement{250, 4, 0, 10},  // x 260 with x_min 250
                      Placement{250, 4, 1, 20},  //
                      Placement{506, 4, 0, 10},  // only the low 8 bits of x_min count
                      Placement{-6, 4, 0, 10},   // -6 is 250 in its low 8 bits
                      Placement{250, 250, 0, 0}, // x = x_min
                      Placement{250, 249, 0, 255}, Placement{250, 249, 1, 510}));

struct PixelBytes {
    uint8_t background, shadow;
};

class RenderPixels : public ::testing::TestWithParam<PixelBytes> {};

TEST_P(RenderPixels, SubstituteShadowAndKeepBackgroundUnderTransparent) {
    const auto [background, shadow] = GetParam();
    const Item item = {0, 8, 0, 1, {{0, {{1, {0, 255, 253, 254, 252, 1, 254}}}}}};
    auto archive = loaded(item);
    // The first column is background because the span starts at x 1. Behind it 0, 255, 252 and 1
    // pass unchanged, so only 253 and 254 have a special meaning.
    const std::vector<uint8_t> want = {background, 0, 255, shadow, background, 252, 1, background};
    for (int zoom : {0, 1}) {
        TBitmap bitmap;
        ASSERT_EQ(archive->render(0, &bitmap, zoom, background, shadow), 0);
        Grid expected;
        for (int r = 0; r <= zoom; ++r) {
            expected.emplace_back();
            for (uint8_t v : want)
                expected.back().insert(expected.back().end(), zoom + 1, v);
        }
        EXPECT_EQ(grid_of(bitmap), expected) << "zoom " << zoom;
    }
}

// The reserved values serve as colours here. A background of 253 must not turn into shadow, and a
// shadow of 254 must be written and not be taken for transparent, so substitution may happen only
// once.
INSTANTIATE_TEST_SUITE_P(Indices, RenderPixels,
                         ::testing::Values(PixelBytes{144, 136}, PixelBytes{253, 254},
                                           PixelBytes{254, 253}, PixelBytes{0, 255},
                                           PixelBytes{253, 253}));

TEST(Render, ASpanOfLengthZeroLeavesItsRowBackground) {
    // The empty span still uses up its row and its two bytes in the store. If it were passed over,
    // the 3 would land on row 1 and not on row 2.
    const Item item = {0, 3, 0, 3, {{0, {{0, {1, 1}}, {1, {}}, {2, {3}}}}}};
    auto archive = loaded(item);
    TBitmap bitmap;
    ASSERT_EQ(archive->render(0, &bitmap, 0, bg, sh), 0);
    EXPECT_EQ(grid_of(bitmap), (Grid{{1, 1, bg}, {bg, bg, bg}, {bg, bg, 3}}));
}

TEST(Render, SpansOf253And254PixelsAreWalkedWhole) {
    // Lengths 253 and 254 look like the reserved pixel values; they are lengths all the same.
    std::vector<uint8_t> long_a(253, 5), long_b(254, 6);
    // Marks the last pixel of the first span, so the check at column 252 shows that the span was
    // drawn to its end.
    long_a.back() = 7;
    // The second span fills columns 2 to 255, right up to the edge of the box. The single 9 after
    // it lands correctly only if both long spans were stepped over by their full lengths.
    const Item item = {0, 256, 0, 3, {{0, {{0, long_a}, {2, long_b}, {0, {9}}}}}};
    auto archive = loaded(item);
    TBitmap bitmap;
    ASSERT_EQ(archive->render(0, &bitmap, 0, bg, sh), 0);
    const Grid grid = grid_of(bitmap);
    EXPECT_EQ(grid[0][252], 7);
    EXPECT_EQ(grid[0][253], bg);
    EXPECT_EQ(grid[1][1], bg);
    EXPECT_EQ(grid[1][2], 6);
    EXPECT_EQ(grid[1][255], 6);
    EXPECT_EQ(grid[2][0], 9);
    EXPECT_EQ(grid, reference(item, 0, 0, 0, 0, bg, sh));
}

TEST(Render, RowsAboveTheBoxAreClippedLikeRowsBelow) {
    // Not made by load_item (y_min is the smallest y), but it must not reach outside the bitmap.
    const Item item = {0, 2, 5, 8, {{3, {{0, {1, 1}}, {0, {2, 2}}, {0, {3, 3}}}}}};
    auto archive = loaded(item);
    TBitmap bitmap;
    ASSERT_EQ(archive->render(0, &bitmap, 0, bg, sh), 0);
    EXPECT_EQ(grid_of(bitmap), (Grid{{3, 3}, {bg, bg}, {bg, bg}}));
}

TEST(Render, ZoomOnOddSizesFillsOnlyTheLastColumnAndRow) {
    const Item item = {0, 3, 0, 2, {{0, {{1, {4, 5}}, {2, {6, 7}}}}}};
    auto archive = loaded(item);
    TBitmap bitmap;
    bitmap.SetWidth(5);  // column 4 holds half a pixel
    bitmap.SetHeight(3); // row 2 holds half a row
    ASSERT_EQ(archive->render(0, &bitmap, 1, bg, sh), 0);
    // On row 0 the pixel 5 starts at column 4 and loses its right half. On row 2 the pixel 6
    // starts at column 4, and the 7 would start at column 6, outside the bitmap.
    EXPECT_EQ(grid_of(bitmap), (Grid{{bg, bg, 4, 4, 5}, {bg, bg, 4, 4, 5}, {bg, bg, bg, bg, 6}}));
}

TEST(RenderToImage, SizesThePictureToTheControlAndCutsOrPads) {
    auto archive = loaded(two_images);
    for (int zoom : {0, 1}) {
        for (int index = 0; index < 2; ++index) {
            // A new bitmap has no size of its own, so this draws the full box, which serves as the
            // source for every cut or padded picture below.
            TBitmap whole;
            archive->render(index, &whole, zoom, bg, sh);
            const Grid full = grid_of(whole);
            const struct {
                int32_t width, height;
            } controls[] = {{3, 2}, {1, 9}, {25, 13}, {293, 320}, {0, 4}, {4, 0}, {0, 0}};
            for (const auto& c : controls) {
                SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
                Control control(c.width, c.height);
                EXPECT_FALSE(control.HasBitmap());
                ASSERT_EQ(archive->render_to_image(index, &control, zoom, bg, sh), 0);
                // A control dimension of 0 falls back to the box, each on its own: a 0 x 4 control
                // at zoom 0 gives a 7 x 4 picture.
                const int32_t w = c.width ? c.width : whole.Width();
                const int32_t h = c.height ? c.height : whole.Height();
                // Starts as plain background and takes over only the part both sizes share, so a
                // larger control is padded to the right and below.
                Grid want(size_t(h), std::vector<uint8_t>(size_t(w), bg));
                for (int r = 0; r < h && r < whole.Height(); ++r)
                    for (int col = 0; col < w && col < whole.Width(); ++col)
                        want[r][col] = full[r][col];
                EXPECT_EQ(grid_of(control.Bitmap()), want);
            }
        }
    }
}

TEST(Render, RefusesWithoutTouchingTheBitmap) {
    auto archive = loaded(two_images);
    auto unloaded = loaded({0, 0, 0, 0, {}});
    heap_free(unloaded->images);
    // Clearing the pointer after freeing gives the state of an archive without a loaded item, and
    // keeps the archive from freeing the block a second time.
    unloaded->images = nullptr;
    const struct {
        const char* what;
        FSUarchive* archive;
        int32_t index;
        int zoom;
    } cases[] = {{"index = image_count", archive.get(), 2, 0},
                 {"index below 0", archive.get(), -1, 0},
                 {"zoom below 0", archive.get(), 0, -1},
                 {"no item loaded", unloaded.get(), 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap bitmap;
        bitmap.SetWidth(4);
        bitmap.SetHeight(3);
        // Gives all twelve pixels different values, so a refusal that moved, cleared or overwrote
        // any of them would show.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col)
                bitmap.ScanLine(r)[col] = uint8_t(r * 4 + col);
        const Grid before = grid_of(bitmap);
        EXPECT_EQ(c.archive->render(c.index, &bitmap, c.zoom, bg, sh), 1);
        EXPECT_EQ(grid_of(bitmap), before);

        Control control(6, 5);
        EXPECT_EQ(c.archive->render_to_image(c.index, &control, c.zoom, bg, sh), 1);
        EXPECT_EQ(control.Bitmap().Width(), 6); // the resize comes before the checks
        EXPECT_EQ(control.Bitmap().Height(), 5);
    }
    EXPECT_EQ(archive->render(0, nullptr, 0, bg, sh), 1);
    EXPECT_EQ(archive->render_to_image(0, nullptr, 0, bg, sh), 1);
}

TEST(Render, NeverReadsTheSpansOfRowsBelowTheBitmap) {
    Item item = {0, 4, 0, 40, {{0, {}}}};
    for (int k = 0; k < 40; ++k)
        item.images[0].rows.push_back({0, {1, 2, 3, 4}});
    auto archive = loaded(item);
    // Keep only the three rows that fit: a read of the fourth runs off the block (ASan), though
    // spans_len still claims all forty.
    archive->spans = static_cast<uint8_t*>(heap_realloc(archive->spans, 3 * 6));
    TBitmap bitmap;
    bitmap.SetHeight(3);
    ASSERT_EQ(archive->render(0, &bitmap, 0, bg, sh), 0);
    bitmap.SetHeight(5);
    ASSERT_EQ(archive->render(0, &bitmap, 1, bg, sh), 0); // rows 0, 2, 4: spans 0 to 2
    // The width stayed at 4 from the first call, so at zoom 1 only the first two pixels fit, each
    // doubled. Row 4 belongs to the third span; the next would start at row 6, below the bitmap.
    EXPECT_EQ(grid_of(bitmap)[4], (std::vector<uint8_t>{1, 1, 2, 2}));
}

TEST(Render, MatchesThePlainDrawingOnRandomItems) {
    // The fixed seed makes a failing round come back on the next run with the same standard
    // library.
    std::mt19937 random(20240611);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 300; ++round) {
        Item item;
        item.x_min = pick(-300, 300);
        item.x_max = item.x_min + pick(0, 60);
        item.y_min = pick(-50, 50);
        item.y_max = item.y_min + pick(0, 30);
        for (int i = 0; i < 3; ++i) {
            // Starting at y_min or lower keeps to what the reference drawing can handle. With up
            // to 25 rows from an offset of up to 10, images also run past a box at most 30 high.
            Image image{item.y_min + pick(0, 10), {}};
            for (int k = pick(0, 25); k > 0; --k) {
                // Offsets of up to 70 exceed the widest box of 60, so some spans begin beyond the
                // right edge and others are cut by it.
                Span span{uint8_t(item.x_min + pick(0, 70)), {}};
                for (int n = pick(0, 40); n > 0; --n) {
                    const int kind = pick(0, 9);
                    // The two reserved values get a tenth of the draws each, as they would hardly
                    // turn up in a plain draw from 0 to 255.
                    span.pixels.push_back(kind == 0   ? 253
                                          : kind == 1 ? 254
                                                      : uint8_t(pick(0, 255)));
                }
                image.rows.push_back(span);
            }
            item.images.push_back(image);
        }
        auto archive = loaded(item);
        const int zoom = pick(0, 1);
        const int index = pick(0, 2);
        // A quarter of the rounds leave this dimension to the box; the others fix a size that may
        // be smaller or larger than it.
        const int32_t width = pick(0, 3) == 0 ? 0 : pick(1, 130);
        const int32_t height = pick(0, 3) == 0 ? 0 : pick(1, 70);
        const uint8_t background = uint8_t(pick(0, 255)), shadow = uint8_t(pick(0, 255));
        TBitmap bitmap;
        fill(bitmap, width, height, uint8_t(pick(0, 255))); // what it held before must not show
        ASSERT_EQ(archive->render(index, &bitmap, zoom, background, shadow), 0);
        ASSERT_EQ(grid_of(bitmap), reference(item, index, width, height, zoom, background, shadow))
            << "round " << round;
    }
}

TEST(Render, DrawsTheImagesOfALoadedItemInOneFrame) {
    // Two 6 x 4 sprites, the second 2 right and 1 down: the box is x 250 to 258, y -5 to 0.
    const std::vector<uint8_t> sprite = {
        1,   2,   254, 254, 5,   6,   //
        254, 253, 253, 9,   254, 254, //
        13,  254, 15,  16,  17,  18,  //
        254, 20,  254, 254, 254, 24,  //
    };
    FSUwriter::Item unit;
    unit.name = "UNIT1";
    unit.images = {FSUwriter::image("A01", FSUwriter::sprite(250, -5, 6, 4, sprite)),
                   FSUwriter::image("A02", FSUwriter::sprite(252, -4, 6, 4, sprite))};
    FSUwriter::Archive file;
    file.items.push_back(unit);
    const TempFile written(FSUwriter::archive_bytes(file));
    // Here the fields come from load_item and are not filled by hand, so writer, loader and
    // renderer have to agree on the span layout.
    FSUarchive archive(written.wide().c_str());
    ASSERT_EQ(archive.load_item(0), 0);

    for (int index = 0; index < 2; ++index) {
        // The size is that of the common box, 258 - 250 = 8 wide and 0 - -5 = 5 high, though each
        // sprite is only 6 x 4.
        Grid want(5, std::vector<uint8_t>(8, bg));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 6; ++c) {
                const uint8_t p = sprite[r * 6 + c];
                // Adding the index to the row and twice the index to the column gives the second
                // sprite its place in the box: 252 - 250 = 2 right and -4 - -5 = 1 down.
                if (p != 254) want[r + index][c + 2 * index] = p == 253 ? sh : p;
            }
        TBitmap bitmap;
        ASSERT_EQ(archive.render(index, &bitmap, 0, bg, sh), 0);
        EXPECT_EQ(grid_of(bitmap), want) << "image " << index;
    }
}
