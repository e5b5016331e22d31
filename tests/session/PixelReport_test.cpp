// The report on every pixel of a drawn picture, with and without zoom: the item's
// coordinates, the index and colour as drawn, the kind as the row spans say; nothing outside the
// frame or the picture; the chosen background under another drawn one; the text.
#include "PixelReport.h"
#include "SessionFiles.h"
#include "TBitmap.h"
#include "UnitsPal.h"

#include <gtest/gtest.h>

namespace {

class PixelReports : public ::testing::TestWithParam<int> {};

TEST_P(PixelReports, ReportsEveryPixelOfTheFrameAsDrawn) {
    const int zoom = GetParam();
    DisplaySettings settings;
    settings.zoom = zoom;
    Loaded loaded(item_of({"A0a", "B0a", "C0a"}), settings);
    FSUarchive& fsu = loaded.fsu();
    for (int32_t image = 0; image < fsu.image_count; ++image) {
        TBitmap picture;
        picture.SetWidth(60);
        picture.SetHeight(40);
        ASSERT_EQ(loaded.session.render(image, picture), 0); // sized to the frame
        TBitmap big;                                         // and a picture larger than it
        big.SetWidth(picture.Width() + 7);
        big.SetHeight(picture.Height() + 5);
        ASSERT_EQ(fsu.render(image, &big, zoom, 144, 136), 0);
        loaded.session.palette()->apply(&big);
        const int scale = zoom + 1;
        for (int y = 0; y < big.Height(); ++y)
            for (int x = 0; x < big.Width(); ++x) {
                const auto report = report_pixel(fsu, image, zoom, big, x, y);
                if (x >= picture.Width() || y >= picture.Height()) {
                    ASSERT_FALSE(report) << x << ", " << y;
                    continue;
                }
                ASSERT_TRUE(report) << x << ", " << y;
                EXPECT_EQ(report->column, fsu.x_min + x / scale);
                EXPECT_EQ(report->row, fsu.y_min + y / scale);
                const uint8_t index = big.ScanLine(y)[x];
                EXPECT_EQ(report->index, index);
                EXPECT_EQ(report->red, big.ColorTable()[index].red);
                EXPECT_EQ(report->blue, big.ColorTable()[index].blue);
                const PixelProbe probe = probe_pixel(fsu, image, x / scale, y / scale);
                EXPECT_EQ(int(report->kind), int(probe.kind));
                const int drawn = probe.kind == PixelKind::sprite   ? probe.value
                                  : probe.kind == PixelKind::shadow ? 136
                                                                    : 144;
                EXPECT_EQ(index, drawn);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Zoom, PixelReports, ::testing::Values(0, 1));

TEST(PixelReports, RefusesWhatIsNoPixelOfAnImageAndReportsTheChosenBackground) {
    Loaded loaded(item_of({"A0a", "B0a"}));
    FSUarchive& fsu = loaded.fsu();
    TBitmap picture;
    ASSERT_EQ(fsu.render(0, &picture, 0, 254, 136), 0); // as under the checkerboard
    EXPECT_FALSE(report_pixel(fsu, -1, 0, picture, 0, 0));
    EXPECT_FALSE(report_pixel(fsu, 2, 0, picture, 0, 0));
    EXPECT_FALSE(report_pixel(fsu, 0, 2, picture, 0, 0));
    EXPECT_FALSE(report_pixel(fsu, 0, 0, picture, -1, 0));
    EXPECT_FALSE(report_pixel(fsu, 0, 0, picture, 0, INT32_MIN));
    // Image 0 is at the frame's top-left; its first pixel is transparent.
    const auto own = report_pixel(fsu, 0, 0, picture, 0, 0);
    const auto chosen = report_pixel(fsu, 0, 0, picture, 0, 0, 144);
    ASSERT_TRUE(own && chosen);
    EXPECT_EQ(int(own->kind), int(PixelKind::background));
    EXPECT_EQ(own->index, 254);
    EXPECT_EQ(chosen->index, 144);
}

TEST(PixelReports, TextNamesPlaceIndexColourAndKind) {
    EXPECT_EQ(describe({-12, 7, 145, 200, 10, 255, PixelKind::sprite}),
              "column -12, row 7\nindex 145, RGB 200 10 255, #C80AFF\nsprite pixel");
    EXPECT_EQ(describe({0, 0, 136, 0, 0, 0, PixelKind::shadow}),
              "column 0, row 0\nindex 136, RGB 0 0 0, #000000\nshadow pixel");
    EXPECT_EQ(describe({3, 4, 144, 1, 2, 3, PixelKind::background}),
              "column 3, row 4\nindex 144, RGB 1 2 3, #010203\nbackground");
}

} // namespace
