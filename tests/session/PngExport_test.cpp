// The session's PNG export: each file holds exactly what the renderer draws at the transparent
// and shadow indices, with the shadow alpha asked for, and names with the PNG extension.
#include "ExportNames.h"
#include "FSUarchive.h"
#include "ImagingFixtures.h"
#include "PngRead.h"
#include "Session.h"
#include "TBitmap.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Images of different sizes and places, with shadow (253) and transparent (254) pixels.
FSUwriter::Item sample_item(int zoomless_images) {
    // Only the image count varies, so a test can work out the names and sizes from the index
    // alone: image 0 is 4 x 3 pixels, image 3 is 4 x 6.
    FSUwriter::Item item{"UNIT_", {}};
    for (int i = 0; i < zoomless_images; ++i) {
        const int w = 4 + i % 3, h = 3 + i % 4;
        std::vector<uint8_t> px(size_t(w * h));
        // The test for 5 comes before the one for 7, so p = 0 is transparent. Even the smallest
        // picture, 12 pixels, has both kinds: transparent at 0, 5 and 10, shadow at 7. With five
        // images the drawn indices end at 70, so none meets 253 or 254 by accident.
        for (size_t p = 0; p < px.size(); ++p)
            px[p] = p % 5 == 0 ? 254 : p % 7 == 0 ? 253 : uint8_t(20 + i * 9 + int(p));
        const std::string name = "A" + std::to_string(i) + "a";
        item.images.push_back(
            FSUwriter::image(name, FSUwriter::sprite(10 + i, 5 + i % 3, w, h, px)));
    }
    return item;
}

} // namespace

class SessionPngExport : public ::testing::TestWithParam<int32_t> {};

TEST_P(SessionPngExport, EachFileHoldsTheRenderAtTransparentIndices) {
    const int32_t zoom = GetParam();
    LoadedItem loaded({sample_item(5)});
    // Refers to the archive object itself, not to the pointer in `loaded`, so it still serves for
    // the expected renders after the pointer has moved into the session.
    FSUarchive& fsu = *loaded.fsu;
    const UnitsPal pal = sample_palette(1.3);
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < fsu.image_count; ++i)
        paths.push_back(dir / ("I" + std::to_string(i) + ".png"));
    std::vector<int32_t> seen;
    Session session;
    session.adopt_palette(std::make_unique<UnitsPal>(pal));
    session.adopt_archive(std::move(loaded.fsu));
    session.settings.zoom = zoom;
    session.shadow_alpha = 100;
    // -1 is the result of a run that wrote its files. The callback records each index, so a
    // skipped, repeated or reordered image shows in `seen`.
    ASSERT_EQ(session.write_export(paths, ExportFormat::png,
                                   [&](int32_t i, int32_t n) {
                                       EXPECT_EQ(n, fsu.image_count);
                                       seen.push_back(i);
                                   }),
              -1);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4}));

    for (int i = 0; i < fsu.image_count; ++i) {
        TBitmap expected;
        // Background 254 and shadow 253 are the indices the export uses, which lets the file be
        // compared index by index without mapping colours.
        ASSERT_EQ(fsu.render(i, &expected, zoom, 254, 253), 0);
        const PngFile png = read_png(read_file(paths[size_t(i)]));
        // The sizes are asserted before the loops, since those read rows and columns of both
        // pictures up to the file's own size. A frame 10 wide gives 20 columns at zoom 1.
        ASSERT_EQ(png.width, uint32_t(fsu.x_max - fsu.x_min) * uint32_t(zoom + 1));
        ASSERT_EQ(png.height, uint32_t(fsu.y_max - fsu.y_min) * uint32_t(zoom + 1));
        std::set<uint8_t> used;
        for (uint32_t r = 0; r < png.height; ++r)
            for (uint32_t c = 0; c < png.width; ++c) {
                ASSERT_EQ(png.at(c, r), expected.ScanLine(int32_t(r))[c]);
                used.insert(png.at(c, r));
            }
        // Without this the comparison could pass on pictures lacking either kind, and the alpha
        // checked next would belong to an index that no pixel uses.
        EXPECT_TRUE(used.count(253) && used.count(254)) << "shadow and transparency drawn";
        EXPECT_EQ(png.trns[253], 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Zoom, SessionPngExport, ::testing::Values(0, 1));

TEST(SessionPngExportRun, WritesNoMoreFilesThanImages) {
    LoadedItem loaded({sample_item(3)});
    TempDir dir;
    Session session;
    session.adopt_palette(std::make_unique<UnitsPal>(sample_palette(1.0)));
    // Lowered by hand before the move, because `loaded.fsu` is empty afterwards. Three images were
    // written, but the session now counts two.
    loaded.fsu->image_count = 2; // the third path has no image
    session.adopt_archive(std::move(loaded.fsu));
    EXPECT_EQ(
        session.write_export({dir / "a.png", dir / "b.png", dir / "c.png"}, ExportFormat::png), -1);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.png", "b.png"}));
    // The proposed names take the format's extension.
    EXPECT_EQ(folder_part(session.proposed_export_path(dir.str(), ExportFormat::png)),
              dir.str() + "/");
    // The last planned file is named after image 1, "A1a", and not after the "x" that was passed
    // in; only the folder is kept.
    EXPECT_EQ(session.plan_export(dir / "x.png", ExportFormat::png).back(), dir / "A1a.png");
}
