// PixelProbe against the renderer: every pixel of every image of realistic units, and images
// placed so their columns wrap modulo 256, classified by drawing each image twice with other
// background and shadow indices; positions and indices outside the item give the background.
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "PixelProbe.h"
#include "SampleUnits.h"
#include "TBitmap.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// What the renderer drew at (x, y): a pixel that follows the background or shadow index is one.
PixelProbe drawn(const TBitmap& a, const TBitmap& b, int x, int y) {
    const uint8_t first = a.ScanLine(y)[x], second = b.ScanLine(y)[x];
    if (first == second) return {PixelKind::sprite, first};
    return {first == 0 ? PixelKind::background : PixelKind::shadow, 0};
}

void expect_probe_draws_as_renderer(FSUarchive& fsu) {
    for (int32_t i = 0; i < fsu.image_count; ++i) {
        TBitmap a, b;
        ASSERT_EQ(fsu.render(i, &a, 0, 0, 1), 0);
        ASSERT_EQ(fsu.render(i, &b, 0, 2, 3), 0);
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                const PixelProbe want = drawn(a, b, x, y);
                const PixelProbe got = probe_pixel(fsu, i, x, y);
                ASSERT_EQ(int(got.kind), int(want.kind))
                    << "image " << i << " at " << x << ", " << y;
                ASSERT_EQ(got.value, want.value) << "image " << i << " at " << x << ", " << y;
            }
    }
}

std::unique_ptr<FSUarchive> loaded(const FSUwriter::Archive& archive, int item) {
    TempFile file(FSUwriter::archive_bytes(archive));
    auto fsu = std::make_unique<FSUarchive>(file.wide().c_str());
    EXPECT_EQ(fsu->load_item(item), 0);
    return fsu;
}

TEST(PixelProbe, TellsEveryPixelOfRealisticUnitsAsTheRendererDrawsIt) {
    const SampleUnits::Archive sample = SampleUnits::archive(2, 8, 2, 11);
    for (int item = 0; item < 2; ++item) {
        auto fsu = loaded(sample.archive, item);
        expect_probe_draws_as_renderer(*fsu);
    }
}

TEST(PixelProbe, FollowsColumnsThatWrapModulo256AndRowsOfTheirOwnHeight) {
    // Sprites far apart: the frame is wider than 256 columns, so columns wrap as drawn.
    const std::vector<uint8_t> pixels = {130, 254, 253, 140, 141, 254, 253, 142, 143, 144};
    FSUwriter::Archive archive;
    FSUwriter::Item item{"WIDE_", {}, {}, {}};
    item.images.push_back(FSUwriter::image("A0a", FSUwriter::sprite(0, 0, 5, 2, pixels)));
    item.images.push_back(FSUwriter::image("B0a", FSUwriter::sprite(300, 7, 2, 5, pixels)));
    item.images.push_back(FSUwriter::image("C0a", FSUwriter::sprite(250, 3, 10, 1, pixels)));
    archive.items.push_back(item);
    auto fsu = loaded(archive, 0);
    ASSERT_GT(fsu->x_max - fsu->x_min, 256);
    expect_probe_draws_as_renderer(*fsu);
}

TEST(PixelProbe, OutsideTheImageOrTheItemIsBackground) {
    const SampleUnits::Archive sample = SampleUnits::archive(1, 2, 1, 5);
    auto fsu = loaded(sample.archive, 0);
    for (auto [index, x, y] : {std::tuple{-1, 10, 10},
                               {fsu->image_count, 10, 10},
                               {0, -1, 5},
                               {0, 5, -1},
                               {0, 100000, 5},
                               {0, 5, 100000},
                               {0, 5, INT32_MIN}}) {
        const PixelProbe p = probe_pixel(*fsu, index, x, y);
        EXPECT_EQ(int(p.kind), int(PixelKind::background)) << index << " " << x << " " << y;
    }
    fsu->release();
    EXPECT_EQ(int(probe_pixel(*fsu, 0, 5, 5).kind), int(PixelKind::background));
}

} // namespace
