// AnimationWriter and FramePlanner: random moving sprites written as GIF and APNG, played back by
// readers of their own (giflib's DGifSlurp; an APNG reader over the plain PNG reader) with
// disposal and blending, and compared index for index with the pictures, over two rounds of the
// loop; the changed rectangles; the delays; the errors.
#include "AnimationRead.h"
#include "AnimationWriter.h"
#include "Exception.h"
#include "FramePlanner.h"
#include "ImagingFixtures.h"
#include "PngRead.h"
#include "TBitmap.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Picture = std::vector<uint8_t>;

// Sprites as the renderer draws them for the PNG export: background 254, shadow 253 beside the
// hull, the hull of other indices, moving a little from picture to picture.
std::vector<Picture> moving_sprite(int32_t width, int32_t height, int32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Picture> pictures;
    int32_t x = width / 4, y = height / 4;
    for (int32_t k = 0; k < count; ++k) {
        Picture p(size_t(width) * size_t(height), 254);
        const int32_t w = 2 + int32_t(random() % uint32_t(std::max(width / 2, 1)));
        const int32_t h = 2 + int32_t(random() % uint32_t(std::max(height / 2, 1)));
        for (int32_t r = y; r < std::min(height, y + h); ++r)
            for (int32_t c = x; c < std::min(width, x + w); ++c)
                p[size_t(r * width + c)] =
                    c == x ? 253 : uint8_t(random() % 4 == 0 ? random() % 253 : 40 + (r + k) % 3);
        pictures.push_back(p);
        // Now and then the same picture again, or one that keeps all but a pixel.
        if (random() % 4 == 0 && ++k < count) pictures.push_back(p);
        if (random() % 4 == 0 && ++k < count) {
            p[random() % p.size()] = uint8_t(random() % 256);
            pictures.push_back(p);
        }
        x = std::clamp(x + int32_t(random() % 5) - 2, 0, width - 1);
        y = std::clamp(y + int32_t(random() % 5) - 2, 0, height - 1);
    }
    pictures.resize(size_t(count));
    return pictures;
}

std::unique_ptr<TBitmap> bitmap_of(const Picture& p, int32_t width, int32_t height) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf8bit);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    for (int32_t r = 0; r < height; ++r)
        std::copy_n(p.begin() + r * width, width, bitmap->ScanLine(r));
    return bitmap;
}

std::vector<uint8_t> write(AnimationFormat format, int32_t shadow_alpha,
                           const std::vector<Picture>& pictures, int32_t width, int32_t height,
                           int32_t speed = 10) {
    const UnitsPal pal = sample_palette(1.3);
    AnimationWriter writer(format, pal, 136, shadow_alpha, speed);
    for (const Picture& p : pictures)
        writer.add(*bitmap_of(p, width, height));
    return writer.finish();
}

struct PlayCase {
    const char* what;
    AnimationFormat format;
    int32_t shadow_alpha;
    int32_t width, height, count;
};

class AnimationPlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P(AnimationPlay, EveryFrameShowsItsPictureInBothRounds) {
    const PlayCase& c = GetParam();
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const auto pictures = moving_sprite(c.width, c.height, c.count, seed);
        const auto file = write(c.format, c.shadow_alpha, pictures, c.width, c.height);
        const PlayedAnimation played =
            c.format == AnimationFormat::gif ? play_gif(file) : play_apng(file);
        ASSERT_EQ(played.width, c.width);
        ASSERT_EQ(played.height, c.height);
        EXPECT_EQ(played.loops, 0);
        EXPECT_FALSE(played.mixed) << "seed " << seed;
        ASSERT_EQ(played.shown.size(), pictures.size() * 2);
        for (size_t k = 0; k < played.shown.size(); ++k)
            ASSERT_EQ(played.shown[k], pictures[k % pictures.size()])
                << "seed " << seed << " frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AnimationPlay,
    ::testing::Values(PlayCase{"gif", AnimationFormat::gif, 255, 23, 17, 9},
                      PlayCase{"gif_alpha_ignored", AnimationFormat::gif, 100, 16, 16, 6},
                      PlayCase{"apng_opaque_shadow", AnimationFormat::apng, 255, 23, 17, 9},
                      PlayCase{"apng_shadow_alpha", AnimationFormat::apng, 128, 23, 17, 9},
                      PlayCase{"single_picture_gif", AnimationFormat::gif, 255, 5, 3, 1},
                      PlayCase{"single_picture_apng", AnimationFormat::apng, 90, 5, 3, 1},
                      PlayCase{"one_pixel", AnimationFormat::gif, 255, 1, 1, 4}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(AnimationWriter, ColoursAreThePngExportsAndTheFirstFrameIsAStillPng) {
    const UnitsPal pal = sample_palette(1.5);
    const PngWriter still(pal, 136, 128);
    const auto pictures = moving_sprite(12, 10, 5, 7);
    AnimationWriter apng(AnimationFormat::apng, pal, 136, 128, 10);
    AnimationWriter gif(AnimationFormat::gif, pal, 136, 128, 10);
    for (const Picture& p : pictures) {
        apng.add(*bitmap_of(p, 12, 10));
        gif.add(*bitmap_of(p, 12, 10));
    }
    const auto apng_file = apng.finish();
    // A reader without APNG sees picture 0 with the still export's PLTE and tRNS.
    const PngFile first = read_png(apng_file);
    const PngFile expected = read_png(still.encode(*bitmap_of(pictures[0], 12, 10)));
    EXPECT_EQ(first.indices, expected.indices);
    EXPECT_EQ(first.plte, expected.plte);
    EXPECT_EQ(first.trns, expected.trns);
    // GIF: the same colours with the shadow opaque in the colour of index 136.
    const PlayedAnimation played = play_gif(gif.finish());
    const PngWriter opaque(pal, 136, 255);
    EXPECT_EQ(played.plte, read_png(opaque.encode(*bitmap_of(pictures[0], 12, 10))).plte);
}

TEST(AnimationWriter, DelaysFromTheSpeed) {
    struct Case {
        int32_t speed, centiseconds;
    };
    for (const Case c : {Case{2, 50}, {3, 33}, {6, 17}, {8, 13}, {10, 10}, {30, 3}, {0, 100}}) {
        EXPECT_EQ(AnimationWriter::gif_delay(c.speed), c.centiseconds) << c.speed;
    }
    const auto pictures = moving_sprite(8, 8, 3, 3);
    const PlayedAnimation gif = play_gif(write(AnimationFormat::gif, 255, pictures, 8, 8, 8));
    EXPECT_EQ(gif.delays, std::vector<int32_t>(3, 13));
    const PlayedAnimation apng = play_apng(write(AnimationFormat::apng, 255, pictures, 8, 8, 8));
    EXPECT_EQ(apng.delays, std::vector<int32_t>(3, 1));
    EXPECT_EQ(apng.delay_dens, std::vector<int32_t>(3, 8));
}

TEST(AnimationWriter, Errors) {
    const UnitsPal pal = sample_palette(1.3);
    {
        AnimationWriter writer(AnimationFormat::gif, pal, 136, 255, 10);
        EXPECT_THROW(writer.finish(), Exception);
        TBitmap empty;
        EXPECT_THROW(writer.add(empty), Exception);
    }
    for (AnimationFormat format : {AnimationFormat::gif, AnimationFormat::apng}) {
        AnimationWriter writer(format, pal, 136, 255, 10);
        writer.add(*bitmap_of(Picture(12, 1), 4, 3));
        EXPECT_THROW(writer.add(*bitmap_of(Picture(12, 1), 3, 4)), Exception);
    }
    AnimationWriter wide(AnimationFormat::gif, pal, 136, 255, 10);
    EXPECT_THROW(wide.add(*bitmap_of(Picture(65536, 1), 65536, 1)), Exception);
}

std::array<bool, 256> opaque_but_254() {
    std::array<bool, 256> opaque;
    opaque.fill(true);
    opaque[254] = false;
    return opaque;
}

TEST(FramePlanner, StoresTheChangedRectangleAndClearsOnlyWhenNeeded) {
    const int32_t w = 6, h = 5;
    Picture a(size_t(w * h), 254);
    for (int i = 7; i < 23; ++i)
        a[size_t(i)] = 40;
    Picture b = a;
    b[size_t(2 * w + 3)] = 41; // one pixel changes colour
    Picture c = b;
    c[size_t(1 * w + 1)] = 254; // one pixel goes transparent
    FramePlanner planner(w, h, 254, opaque_but_254());
    EXPECT_FALSE(planner.add(a));
    const auto first = planner.add(b);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rect, (FrameRect{0, 0, w, h}));
    EXPECT_FALSE(first->clear);
    const auto second = planner.add(c);
    ASSERT_TRUE(second);
    // b's one pixel, and the pixel c needs transparent, which b's frame covers and clears; the
    // pixels the canvas shows right already are kept (transparent in the frame).
    EXPECT_EQ(second->rect, (FrameRect{1, 1, 3, 2}));
    EXPECT_TRUE(second->clear);
    EXPECT_EQ(second->pixels, (Picture{254, 254, 254, 254, 254, 41}));
    EXPECT_EQ(second->own, (Picture{40, 40, 40, 40, 40, 41})); // b's own pixels there
    const PlannedFrame last = planner.finish();
    // c redraws the cleared rectangle but for its own transparent pixel; a, shown next, is
    // opaque wherever c is, so c's frame is not cleared.
    EXPECT_EQ(last.rect, (FrameRect{1, 1, 3, 2}));
    EXPECT_EQ(last.pixels, (Picture{254, 40, 40, 40, 40, 41}));
    EXPECT_EQ(last.own, last.pixels); // nothing of c's is shown already
    EXPECT_FALSE(last.clear);
}

} // namespace
