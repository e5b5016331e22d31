// The pictures of diff --out: a mod with one pixel changed in one image and another image drawn
// anew in a larger box; each picture read back and its three panels checked pixel by pixel
// against the renderer's own drawing of either side, at both zooms; and the export's names.
#include "DiffPicture.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "ImagingFixtures.h"
#include "ModFixtures.h"
#include "PngRead.h"
#include "Session.h"
#include "TBitmap.h"
#include "TestFiles.h"
#include "UnitsPal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<Session> open_side(const std::string& path, int32_t zoom) {
    auto session = std::make_unique<Session>();
    session->open_archive(path);
    session->adopt_palette(std::make_unique<UnitsPal>(sample_palette(1.3)));
    session->settings.zoom = zoom;
    return session;
}

// Side `fsu`'s image `k` as the renderer draws it for a PNG, at frame pixel (x, y).
struct Reference {
    TBitmap bitmap;
    int64_t left = 0, top = 0;
    Reference(FSUarchive& fsu, int32_t k, int32_t zoom, int64_t x0, int64_t y0) {
        bitmap.SetPixelFormat(pf8bit);
        EXPECT_EQ(fsu.render(k, &bitmap, zoom, 254, 253), 0);
        const int scale = zoom ? 2 : 1;
        left = (fsu.x_min - x0) * scale;
        top = (fsu.y_min - y0) * scale;
    }
    uint8_t at(int64_t x, int64_t y) const {
        const int64_t c = x - left, r = y - top;
        if (c < 0 || r < 0 || c >= bitmap.Width() || r >= bitmap.Height()) return 254;
        return bitmap.ScanLine(int32_t(r))[c];
    }
};

} // namespace

class DiffPictureZoom : public ::testing::TestWithParam<int32_t> {};

TEST_P(DiffPictureZoom, PanelsHoldEitherSideAndTheMaskTheirDifference) {
    const int32_t zoom = GetParam(), scale = zoom ? 2 : 1;
    const TempFile fa(FSUwriter::archive_bytes({0, base}));
    const TempFile fb(FSUwriter::archive_bytes({0, redrawn_mod()}));
    const ArchiveDiff diff = diff_archives(fa.path(), fb.path());
    auto a = open_side(fa.path(), zoom), b = open_side(fb.path(), zoom);
    const std::vector<DiffPictureTarget> targets =
        plan_diff_pictures(diff, *a, {"TANK", "SCOUT", "HAWK"});
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].path(), "1-TANK/B0a.png");
    EXPECT_EQ(targets[1].path(), "1-TANK/F0a.png");

    ASSERT_EQ(a->load_item(0), 0);
    ASSERT_EQ(b->load_item(0), 0);
    FSUarchive& ua = *a->archive();
    FSUarchive& ub = *b->archive();
    const int64_t x0 = std::min(ua.x_min, ub.x_min), y0 = std::min(ua.y_min, ub.y_min);
    const int64_t w = (std::max(ua.x_max, ub.x_max) - x0) * scale;
    const int64_t h = (std::max(ua.y_max, ub.y_max) - y0) * scale;
    // Both boxes sit apart from the shared frame's corner, so every offset is taken.
    ASSERT_LT(ub.x_min, ua.x_min);
    ASSERT_LT(ub.y_min, ua.y_min);
    ASSERT_GT(ub.x_max, ua.x_max);

    for (size_t t = 0; t < targets.size(); ++t) {
        const int32_t k = targets[t].image;
        const PngFile png = read_png(diff_picture_png(*a, *b, k));
        ASSERT_EQ(png.width, uint32_t(3 * w + 2 * diff_picture_gap));
        ASSERT_EQ(png.height, uint32_t(h));
        // The colours the PNG export gives A's images.
        const PngFile exported = read_png(a->image_png(k));
        EXPECT_EQ(png.plte, exported.plte);
        EXPECT_EQ(png.trns, exported.trns);

        const Reference ra(ua, k, zoom, x0, y0), rb(ub, k, zoom, x0, y0);
        const int64_t step = w + diff_picture_gap;
        int64_t marked = 0;
        uint8_t mask = 0;
        for (int64_t y = 0; y < h; ++y) {
            for (int64_t x = 0; x < w; ++x) {
                const uint8_t pa = ra.at(x, y), pb = rb.at(x, y);
                ASSERT_EQ(png.at(uint32_t(x), uint32_t(y)), pa) << "A " << x << "," << y;
                ASSERT_EQ(png.at(uint32_t(step + x), uint32_t(y)), pb) << "B " << x << "," << y;
                const uint8_t m = png.at(uint32_t(2 * step + x), uint32_t(y));
                if (pa == pb) {
                    ASSERT_EQ(m, 254) << "mask " << x << "," << y;
                } else {
                    if (marked++ == 0) mask = m;
                    ASSERT_EQ(m, mask) << "mask " << x << "," << y;
                }
            }
            for (int64_t g = 0; g < diff_picture_gap; ++g) {
                EXPECT_EQ(png.at(uint32_t(w + g), uint32_t(y)), 254);
                EXPECT_EQ(png.at(uint32_t(step + w + g), uint32_t(y)), 254);
            }
        }
        // Every changed pixel the diff counts is marked, in an opaque colour of its own.
        const ImageDiff* counted = nullptr;
        for (const ImageDiff& image : diff.items[0].images)
            if (image.index == k) counted = &image;
        ASSERT_NE(counted, nullptr);
        EXPECT_EQ(marked, counted->pixels * scale * scale);
        EXPECT_NE(mask, 253);
        EXPECT_NE(mask, 254);
        EXPECT_TRUE(mask >= png.trns.size() || png.trns[mask] == 255);
    }
}

INSTANTIATE_TEST_SUITE_P(Zoom, DiffPictureZoom, ::testing::Values(0, 1));

// An image name taken twice gets the export's NAME~2, and only changed images are planned.
TEST(DiffPicture, PlansTheExportsUniqueNames) {
    Items a_items = {unit("TWIN_", {"A0a", "A0a", "B0a"}, 1)};
    Items b_items = a_items;
    b_items[0].images[0] = FSUwriter::image("A0a", picture(0, 1, 1));
    b_items[0].images[1] = FSUwriter::image("A0a", picture(1, 1, 1));
    const TempFile fa(FSUwriter::archive_bytes({0, a_items}));
    const TempFile fb(FSUwriter::archive_bytes({0, b_items}));
    auto a = open_side(fa.path(), 0);
    const std::vector<DiffPictureTarget> targets =
        plan_diff_pictures(diff_archives(fa.path(), fb.path()), *a, {"TWIN"});
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].path(), "1-TWIN/A0a.png");
    EXPECT_EQ(targets[1].path(), "1-TWIN/A0a~2.png");
}

// The picture's size is checked before anything is drawn: one pixel over the cap is refused.
TEST(DiffPicture, RefusesAPictureOverTheCap) {
    const TempFile fa(FSUwriter::archive_bytes({0, base}));
    const TempFile fb(FSUwriter::archive_bytes({0, redrawn_mod()}));
    auto a = open_side(fa.path(), 0), b = open_side(fb.path(), 0);
    ASSERT_EQ(a->load_item(0), 0);
    ASSERT_EQ(b->load_item(0), 0);
    TBitmap bitmap;
    draw_diff_picture(*a, *b, 1, bitmap);
    const int64_t pixels = int64_t(bitmap.Width()) * bitmap.Height();
    TBitmap exact, over;
    EXPECT_NO_THROW(draw_diff_picture(*a, *b, 1, exact, pixels));
    EXPECT_THROW(draw_diff_picture(*a, *b, 1, over, pixels - 1), Exception);
    EXPECT_EQ(over.Width(), 0);
}
