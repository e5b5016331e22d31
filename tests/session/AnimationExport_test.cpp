// The session's animations: which images each file shows (per azimuth, turntable, standing, for
// every kind of grouping), and every played frame of a GIF and an APNG compared index for index
// with the PNG export of the same image, its alpha with the PNG's.
#include "AnimationExport.h"
#include "AnimationPlan.h"
#include "AnimationRead.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "ImagingFixtures.h"
#include "OutputFolder.h"
#include "PngRead.h"
#include "Session.h"

#include <gtest/gtest.h>

namespace {

using Images = std::vector<int32_t>;

// One row of the table: a grouping, the choice made on it, and the files expected in order, each
// with its images in playing order. An empty `files` means that the choice yields no animation.
// `what` becomes part of the test's name, so it has to be unique in the table and hold only
// letters, digits and underscores.
struct PlanCase {
    const char* what;
    Grouping g; // image_count, has_stand, stand_first, stand_count, frames, azimuths, slopes
    AnimationChoice choice;
    std::vector<std::pair<std::string, Images>> files;
};

class AnimationFiles : public ::testing::TestWithParam<PlanCase> {};

// Reduces each planned file to its name and images, so that one comparison covers the number of
// files, their order, their names and the order of images within each.
TEST_P(AnimationFiles, ImagesInBarOrder) {
    const PlanCase& c = GetParam();
    std::vector<std::pair<std::string, Images>> got;
    for (const AnimationFile& f : animation_files(c.g, "U", c.choice, AnimationFormat::gif))
        got.emplace_back(f.name, f.images);
    EXPECT_EQ(got, c.files);
}

using Choice = AnimationChoice;
// Images 0 to 5 are two frames of three azimuths, stored frame by frame, so an image's index is
// frame * 3 + azimuth: azimuth 2 is images 2 and 5, frame 1 is images 3, 4 and 5. The standing
// images 6 and 7 follow them.
const Grouping moving_and_standing{8, 1, 6, 2, 2, 3, 0};

// A default choice gives one file per azimuth, but a single turntable file when all the images are
// standing ones. Azimuth 3 of three and frame 2 of two are each one past the last, and the plan
// answers them with an empty list. With slopes in place of frames the step is still the azimuth
// count: azimuth 1 of two gives images 1, 3 and 5.
INSTANTIATE_TEST_SUITE_P(
    Groupings, AnimationFiles,
    ::testing::Values(
        PlanCase{"every_azimuth",
                 moving_and_standing,
                 {},
                 {{"U-a0.gif", {0, 3}}, {"U-a1.gif", {1, 4}}, {"U-a2.gif", {2, 5}}}},
        PlanCase{"one_azimuth",
                 moving_and_standing,
                 {Choice::one_azimuth, 2, 0},
                 {{"U-a2.gif", {2, 5}}}},
        PlanCase{"no_such_azimuth", moving_and_standing, {Choice::one_azimuth, 3, 0}, {}},
        PlanCase{"turntable",
                 moving_and_standing,
                 {Choice::turntable, 0, 1},
                 {{"U-turn.gif", {3, 4, 5}}}},
        PlanCase{"no_such_frame", moving_and_standing, {Choice::turntable, 0, 2}, {}},
        PlanCase{
            "standing", moving_and_standing, {Choice::standing, 0, 0}, {{"U-turn.gif", {6, 7}}}},
        PlanCase{"all_standing", {3, 1, 0, 3, 0, 0, 0}, {}, {{"U-turn.gif", {0, 1, 2}}}},
        PlanCase{"no_standing_group", {4, 0, 0, 0, 2, 2, 0}, {Choice::standing, 0, 0}, {}},
        PlanCase{"slopes",
                 {6, 0, 0, 0, 0, 2, 3},
                 {Choice::one_azimuth, 1, 0},
                 {{"U-a1.gif", {1, 3, 5}}}},
        // An image after the last whole frame is in no bar position, so in no animation.
        PlanCase{"partial_frame",
                 {5, 0, 0, 0, 2, 2, 0},
                 {},
                 {{"U-a0.gif", {0, 2}}, {"U-a1.gif", {1, 3}}}},
        PlanCase{"no_images", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.what); });

// Three azimuths by two frames and two standing images, the frames' sprites at their own places.
FSUwriter::Item unit() {
    FSUwriter::Item item{"WALKR", {}};
    const char* names[] = {"A0a", "B0a", "C0a", "A1a", "B1a", "C1a", "F0a", "F1a"};
    // Width cycles through 4 to 6 and height through 3 to 6, so the images differ in size as well
    // as in place, and an animation has to bring them onto one canvas.
    for (int i = 0; i < 8; ++i) {
        const int w = 4 + i % 3, h = 3 + i % 4;
        std::vector<uint8_t> px(size_t(w * h));
        // Position 0 and every fifth one get 254, the remaining multiples of seven get 253. The
        // other values depend on both image and position and run from 21 to at most 112 (image 7,
        // position 29: 20 + 63 + 29), so they never collide with those two, and a frame taken from
        // the wrong image shows up in the comparison.
        for (size_t p = 0; p < px.size(); ++p)
            px[p] = p % 5 == 0 ? 254 : p % 7 == 0 ? 253 : uint8_t(20 + i * 9 + int(p));
        item.images.push_back(FSUwriter::image(names[i], FSUwriter::sprite(i, i % 3, w, h, px)));
    }
    return item;
}

// One way of writing the animations: the format with the session's zoom and shadow alpha. `what`
// names the test.
struct RoundCase {
    const char* what;
    AnimationFormat format;
    int32_t zoom, shadow_alpha;
};

class AnimationRoundTrip : public ::testing::TestWithParam<RoundCase> {};

// Exports all eight images as PNG, writes the three azimuth animations and the standing one from
// the same session, then plays each file back and compares it with the PNGs of its images.
TEST_P(AnimationRoundTrip, EveryFrameIsThePngExportOfItsImage) {
    const RoundCase& c = GetParam();
    LoadedItem loaded({unit()});
    Session session;
    session.adopt_palette(std::make_unique<UnitsPal>(sample_palette(1.5)));
    session.adopt_archive(std::move(loaded.fsu));
    session.settings.zoom = c.zoom;
    session.settings.shadow = 77;
    session.shadow_alpha = c.shadow_alpha;
    TempDir dir;
    // The PNG export of every image, at the shadow alpha the animation keeps (GIF: opaque).
    session.shadow_alpha = c.format == AnimationFormat::gif ? opaque_shadow : c.shadow_alpha;
    // The position in this list is the image index, which lets an animation's image numbers pick
    // their PNG directly.
    std::vector<std::string> pngs;
    for (int i = 0; i < 8; ++i)
        pngs.push_back(dir / ("I" + std::to_string(i) + ".png"));
    ASSERT_EQ(session.write_export(pngs, ExportFormat::png), -1);
    // The case's own alpha is back before the animations are written. In gif_zoom the session
    // therefore holds 100 while the reference PNGs were made with the opaque value, so the test
    // fails if the GIF lets the session's alpha through.
    session.shadow_alpha = c.shadow_alpha;

    const auto files = animation_files(session.grouping(), "WALKR", {}, c.format);
    auto standing = animation_files(session.grouping(), "WALKR", {Choice::standing}, c.format);
    std::vector<AnimationFile> all = files;
    all.insert(all.end(), standing.begin(), standing.end());
    ASSERT_EQ(all.size(), 4u);
    for (const AnimationFile& f : all) {
        std::vector<int32_t> seen;
        const std::string path = dir / f.name;
        ASSERT_EQ(write_animation(session, {f.images, c.format, 8}, path,
                                  [&](int32_t k, int32_t n) {
                                      EXPECT_EQ(n, int32_t(f.images.size()));
                                      seen.push_back(k);
                                  }),
                  -1);
        // The progress callback has to run once per image; the values of k are collected but only
        // their number is checked.
        EXPECT_EQ(seen.size(), f.images.size());
        const auto bytes = read_file(path);
        const PlayedAnimation played =
            c.format == AnimationFormat::gif ? play_gif(bytes) : play_apng(bytes);
        EXPECT_FALSE(played.mixed);
        // The player returns two rounds of the loop, and the modulo below maps the second onto the
        // same images: for images 0 and 3, shown frame 2 is image 0 again. This catches pixels of
        // the last frame that stay behind when the animation starts over.
        ASSERT_EQ(played.shown.size(), 2 * f.images.size());
        for (size_t k = 0; k < played.shown.size(); ++k) {
            const PngFile png = read_png(read_file(pngs[size_t(f.images[k % f.images.size()])]));
            // The sizes are asserted first because the loop below uses the PNG's width as the row
            // stride into the played frame.
            ASSERT_EQ(uint32_t(played.width), png.width);
            ASSERT_EQ(uint32_t(played.height), png.height);
            for (uint32_t y = 0; y < png.height; ++y)
                for (uint32_t x = 0; x < png.width; ++x)
                    ASSERT_EQ(played.shown[k][y * png.width + x], png.at(x, y))
                        << f.name << " frame " << k << " at " << x << "," << y;
            EXPECT_EQ(played.plte, png.plte);
            if (c.format == AnimationFormat::apng) {
                std::vector<uint8_t> alpha = png.trns;
                // A PNG may store fewer alpha entries than palette entries, and those left out
                // count as 255, so the list is filled up to 256 before comparing.
                alpha.resize(256, 255);
                EXPECT_EQ(played.alpha, alpha);
            }
        }
    }
}

// Each format runs once at zoom 0 with alpha 255 and once at zoom 1 with alpha 100.
INSTANTIATE_TEST_SUITE_P(Formats, AnimationRoundTrip,
                         ::testing::Values(RoundCase{"gif", AnimationFormat::gif, 0, 255},
                                           RoundCase{"gif_zoom", AnimationFormat::gif, 1, 100},
                                           RoundCase{"apng", AnimationFormat::apng, 0, 255},
                                           RoundCase{"apng_zoom_alpha", AnimationFormat::apng, 1,
                                                     100}),
                         [](const auto& info) { return std::string(info.param.what); });

// Writes to one name three times: the first succeeds, the second without leave to replace throws
// and must keep the first file's bytes, the third with leave replaces them.
TEST(AnimationExport, IntoAFolderKeepsWhatHoldsTheName) {
    LoadedItem loaded({unit()});
    Session session;
    session.adopt_palette(std::make_unique<UnitsPal>(sample_palette(1.3)));
    session.adopt_archive(std::move(loaded.fsu));
    TempDir dir;
    const OutputFolder out = OutputFolder::open(dir.str(), false);
    const AnimationRequest request{{0, 3}, AnimationFormat::gif, 10};
    ASSERT_EQ(write_animation_into(session, request, out, "W-a0.gif", false), -1);
    const auto first = read_file(dir / "W-a0.gif");
    // Other images than the first request's, so that the file's bytes tell which of the two
    // requests wrote it.
    const AnimationRequest other{{1, 4}, AnimationFormat::gif, 10};
    EXPECT_THROW(write_animation_into(session, other, out, "W-a0.gif", false), Exception);
    EXPECT_EQ(read_file(dir / "W-a0.gif"), first);
    ASSERT_EQ(write_animation_into(session, other, out, "W-a0.gif", true), -1);
    EXPECT_NE(read_file(dir / "W-a0.gif"), first);
    // Requests that cannot be drawn: no images at all, then image 8, one past the last of the
    // unit's eight. Both must throw and leave no file behind.
    EXPECT_THROW(write_animation(session, {{}, AnimationFormat::gif, 10}, dir / "x.gif"),
                 Exception);
    EXPECT_THROW(write_animation(session, {{8}, AnimationFormat::gif, 10}, dir / "x.gif"),
                 Exception);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.gif"));
}

} // namespace
