// fsutool anim: the files it names for each choice, every frame played back and compared index
// for index with fsutool export's PNG files of the same images, the usage and data errors, the
// existence check before anything is written, and where ImageMagick or ffmpeg is installed, the
// files read by them too.
#include "AnimationRead.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "FixtureItems.h"
#include "PngRead.h"
#include "SampleUnits.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// STILL: two standing images in one place, shadows included, that differ in two hull pixels, so
// the second frame's rectangle holds the first's shadow pixels (drawn again at partial alpha
// they would darken).
FSUwriter::Item still_item() {
    // Both images have F names, which the other items use for standing images, so STILL has no
    // azimuth and its only animation is STILL-turn.
    FSUwriter::Item item{"STILL", {}};
    std::vector<uint8_t> px(6 * 5);
    // The test for 3 comes first, so an index divisible by both 3 and 5, such as 15, gets 253 and
    // not 254. Pixel 10 gets 254 and pixel 1 gets 61. The ordinary values end at 89, so they never
    // run into the two special ones.
    for (size_t p = 0; p < px.size(); ++p)
        px[p] = p % 3 == 0 ? 253 : p % 5 == 0 ? 254 : uint8_t(60 + p);
    item.images.push_back(FSUwriter::image("F0a", FSUwriter::sprite(2, 1, 6, 5, px)));
    // Pixel 1 is column 1 of row 0 and pixel 28 is column 4 of row 4 (4 x 6 + 4), so the rectangle
    // round both changes spans columns 1 to 4 of all five rows. Pixels 9 (value 253) and 10 (value
    // 254) lie inside it unchanged. Moving the two changes closer together could leave no such
    // pixel in the rectangle.
    px[1] = 99; // two far corners, so the changed rectangle holds kept shadow pixels
    px[28] = 98;
    item.images.push_back(FSUwriter::image("F1a", FSUwriter::sprite(2, 1, 6, 5, px)));
    return item;
}

// The input files shared by the tests below. The directory is declared first, so it exists before
// the constructor body builds the two paths from it, and it outlives both strings.
struct AnimFiles {
    TempDir dir{"anim"};
    std::string archive, common;
    AnimFiles() {
        // WALK (stored padded with "_", which the list cuts off): 2 azimuths x 2 frames and 2
        // standing images; SOLO: 1 azimuth x 2 frames; STAND: standing images only; EMPTY: none;
        // STILL as above.
        archive = dir / "units.fsu";
        // The order of the items matters: file names and "#2" count from 1 in this order, so WALK
        // is 1, SOLO 2, STAND 3, EMPTY 4 and STILL 5. Inserting or moving an item changes the
        // names expected in many cases below.
        write_file(archive,
                   FSUwriter::archive_bytes(
                       {0,
                        {fixture_item("WALK_", {"A0a", "B0a", "A1a", "B1a", "F0a", "F1a"}, 1),
                         fixture_item("SOLO_", {"A0a", "A1a"}, 2),
                         fixture_item("STAND", {"F0a", "F1a", "F2a"}, 3),
                         fixture_item("EMPTY", {}, 4), still_item()}}));
        common = dir / "common.fs";
        // Both palettes sit in the one file handed to the tool with -c. The export run in the
        // frame test is given the same file, so its colours can be compared with the animation's.
        write_file(common, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 5)},
                                     {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 77)}}));
    }
};

// The files are written on the first call and then reused by every later caller in the process. A
// test must therefore only read them; one that needs another archive writes its own in its own
// directory.
const AnimFiles& anim_files() {
    static const AnimFiles f;
    return f;
}

// Puts the subcommand, the shared archive and the palette file before the caller's options. The
// list is taken by value, so a caller can use its own arguments again.
ToolRun anim(std::vector<std::string> args) {
    args.insert(args.begin(), {"anim", anim_files().archive, "-c", anim_files().common});
    return run_fsutool(args);
}

// Gives bare names, without the directory and without going into subfolders. A set makes the
// comparison independent of the order in which the file system lists entries. A missing directory
// throws, which fails the test that asked.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// The shell's own "command -v" exits with 0 when it can find the program, and its output is thrown
// away. Checks that depend on an external program are skipped, not failed, where this gives false.
bool have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

// One choice of options and the complete set of files it must write. The label becomes the end of
// the test's name, so it has to be unique and made of letters, digits and underscores.
struct NamingCase {
    const char* what;
    std::vector<std::string> args;
    std::set<std::string> files;
};

class FsutoolAnimNames : public ::testing::TestWithParam<NamingCase> {};

// The whole listing is compared, so a file too many fails just as a missing one does.
TEST_P(FsutoolAnimNames, FilesOfEachChoice) {
    TempDir out("anim_out");
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"-o", out.str()});
    const ToolRun r = anim(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(names_in(out.str()), GetParam().files);
}

// One --item gives plain names; --all or several --item options put the item's number in front.
// That number is the place in the archive, not a running count: STILL stays 5 although EMPTY, at
// 4, yields no file. In "standing", SOLO is absent because it has no standing image. APNG files
// carry the ending .png.
INSTANTIATE_TEST_SUITE_P(
    Choices, FsutoolAnimNames,
    ::testing::Values(NamingCase{"one_item", {"--item", "WALK"}, {"WALK-a0.gif", "WALK-a1.gif"}},
                      NamingCase{"all",
                                 {"--all", "--format", "apng"},
                                 {"1-WALK-a0.png", "1-WALK-a1.png", "2-SOLO-a0.png",
                                  "3-STAND-turn.png", "5-STILL-turn.png"}},
                      NamingCase{"azimuth",
                                 {"--item", "WALK", "--item", "#2", "--azimuth", "0"},
                                 {"1-WALK-a0.gif", "2-SOLO-a0.gif"}},
                      NamingCase{"turntable", {"--item", "WALK", "--turn", "1"}, {"WALK-turn.gif"}},
                      NamingCase{"standing",
                                 {"--all", "--turn", "stand"},
                                 {"1-WALK-turn.gif", "3-STAND-turn.gif", "5-STILL-turn.gif"}}),
    [](const auto& info) { return std::string(info.param.what); });

// A command that must fail, with its exact exit status and a piece of the text expected among the
// errors. Only a part of the message is compared, so its surroundings may change.
struct ErrorCase {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string message;
};

class FsutoolAnimErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FsutoolAnimErrors, NothingWritten) {
    TempDir out("anim_err");
    std::vector<std::string> args = GetParam().args;
    // The target is a folder that does not exist yet, so the check at the end catches even an
    // empty folder made before the command was refused.
    args.insert(args.end(), {"-o", out / "x"});
    const ToolRun r = anim(args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out / "x"));
}

// Status 1 goes with options that are refused in themselves, status 2 with a well-formed command
// that cannot be carried out: SOLO has no standing image to turn, and no animation fits in 10
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FsutoolAnimErrors,
    ::testing::Values(
        ErrorCase{"both", {"--all", "--azimuth", "0", "--turn", "0"}, 1, "not both"},
        ErrorCase{"format", {"--all", "--format", "webp"}, 1, "--format takes gif or apng"},
        ErrorCase{"slow", {"--all", "--speed", "1"}, 1, "--speed takes a number from 2 to 30"},
        ErrorCase{"fast", {"--all", "--speed", "31"}, 1, "--speed takes a number from 0 to 30"},
        ErrorCase{
            "alpha_gif", {"--all", "--shadow-alpha", "9"}, 1, "--shadow-alpha needs --format apng"},
        ErrorCase{"turn_word", {"--all", "--turn", "spin"}, 1, "--turn takes a number"},
        ErrorCase{"nothing", {"--item", "SOLO", "--turn", "stand"}, 2, "nothing to animate"},
        ErrorCase{"cap", {"--all", "--max-image-bytes", "10"}, 2, "more than --max-image-bytes"}),
    [](const auto& info) { return std::string(info.param.what); });

// Azimuths count from 0, so SOLO, with a single one, has no azimuth 1. Leaving it out is only a
// warning and the status stays 0, unlike an item with an empty box, which gives 2.
TEST(FsutoolAnim, LeavesOutAnItemWithoutTheChoiceAndSaysSo) {
    TempDir out("anim_warn");
    const ToolRun r = anim({"--all", "--azimuth", "1", "-o", out.str()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("item #2 \"SOLO\" has no azimuth 1; it is left out"), std::string::npos)
        << r.err;
    // The number stays in front although a single file results, because --all was asked for.
    EXPECT_EQ(names_in(out.str()), (std::set<std::string>{"1-WALK-a1.gif"}));
}

TEST(FsutoolAnim, ExistingTargetStopsAllUnlessForced) {
    TempDir out("anim_force");
    // The second of WALK's two targets is the one in the way. A tool that checked each file only
    // as it came to write it would already have left WALK-a0.gif behind.
    write_file(out / "WALK-a1.gif", Bytes{1, 2, 3});
    ToolRun r = anim({"--item", "WALK", "-o", out.str()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("already exists; --force replaces it"), std::string::npos) << r.err;
    EXPECT_EQ(names_in(out.str()), (std::set<std::string>{"WALK-a1.gif"}));
    EXPECT_EQ(read_file(out / "WALK-a1.gif"), (Bytes{1, 2, 3}));
    r = anim({"--item", "WALK", "-o", out.str(), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(names_in(out.str()), (std::set<std::string>{"WALK-a0.gif", "WALK-a1.gif"}));
    // The three placeholder bytes are no GIF, so playing the file shows that it was really
    // replaced.
    EXPECT_NO_THROW(play_gif(read_file(out / "WALK-a1.gif")));
}

// An item whose images have no row has an empty box: nothing to draw an animation on. It is
// passed over by name, the items after it are still written, and the exit status says that not
// everything asked for was written, as the PNG export does.
// A GIF side holds at most 65535 pixels: two rows far apart, doubled by --zoom, are past it.
TEST(FsutoolAnim, ARefusedFirstAnimationLeavesNoFolderBehind) {
    TempDir dir("anim_refused");
    const std::string archive = dir / "units.fsu";
    const std::vector<uint8_t> dot = {40};
    // One pixel at x = -32768 and one at x = 32000 span 32000 + 32768 + 1 = 64769 columns, which a
    // GIF could still hold. Only --zoom, doubling this to 129538, takes it past the limit.
    write_file(archive,
               FSUwriter::archive_bytes(
                   {0,
                    {{"WIDE_",
                      {FSUwriter::image("A0a", FSUwriter::sprite(-32768, 0, 1, 1, dot)),
                       FSUwriter::image("A1a", FSUwriter::sprite(32000, 0, 1, 1, dot))}}}}));
    // Only named here and not created, so if it exists afterwards the tool made it.
    const std::string out = dir / "new";
    const ToolRun r = run_fsutool(
        {"anim", archive, "-c", anim_files().common, "--all", "--zoom", "-o", out, "-q"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("65535"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
}

// Every item is checked before anything is written: one whose GIF would be wider than 65535
// pixels is found then and passed over by name, as an empty box is, and the others are written
// (before, it was found when written, after the items before it).
TEST(FsutoolAnim, AGifPastItsSideIsFoundBeforeAnythingIsWritten) {
    TempDir dir("anim_wide");
    const std::string archive = dir / "units.fsu";
    const std::vector<uint8_t> dot = {40};
    // The wide item stands between two good ones, so the test shows both that the earlier one is
    // kept and that the run goes on to the later one.
    write_file(archive,
               FSUwriter::archive_bytes(
                   {0,
                    {fixture_item("WALK_", {"A0a", "A1a"}, 1),
                     {"WIDE_",
                      {FSUwriter::image("A0a", FSUwriter::sprite(-32768, 0, 1, 1, dot)),
                       FSUwriter::image("A1a", FSUwriter::sprite(32000, 0, 1, 1, dot))}},
                     fixture_item("RUN__", {"A0a", "A1a"}, 2)}}));
    const std::string out = dir / "new";
    const ToolRun r = run_fsutool(
        {"anim", archive, "-c", anim_files().common, "--all", "--zoom", "-o", out, "-q"});
    EXPECT_EQ(r.status, 2) << r.err;
    // The size reported is the one after zooming: 2 x 64769 columns by 2 x 1 rows.
    EXPECT_NE(r.err.find("item #2 \"WIDE\" is 129538 x 2 pixels, more than the 65535 a GIF side "
                         "holds; not written: 2-WIDE-a0.gif"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(names_in(out), (std::set<std::string>{"1-WALK-a0.gif", "3-RUN-a0.gif"}));
}

TEST(FsutoolAnim, PassesOverAnItemWithAnEmptyBoxAndWritesTheOthers) {
    TempDir dir("anim_empty_box");
    const std::string archive = dir / "units.fsu";
    // The names A0a and A1a give the item one azimuth of two frames, so it is chosen like any
    // other and only its empty box keeps it from being written.
    FSUwriter::Item hollow{"HOLLO",
                           {FSUwriter::image("A0a", FSUwriter::Unpacked{0, 3, {}}),
                            FSUwriter::image("A1a", FSUwriter::Unpacked{0, 0, {}})}};
    write_file(archive,
               FSUwriter::archive_bytes({0, {hollow, fixture_item("SOLO_", {"A0a", "A1a"}, 2)}}));
    // Each format writes to a folder of its own, so the listing at the end holds the files of one
    // run only.
    for (const std::string format : {"gif", "apng"}) {
        const std::string out = dir / format;
        const ToolRun r = run_fsutool({"anim", archive, "-c", anim_files().common, "--all", "-o",
                                       out, "--format", format, "-q"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("item #1 \"HOLLO\" has an empty bounding box"), std::string::npos)
            << r.err;
        // The summary is expected even with -q, and it counts the item passed over as well as the
        // one written.
        EXPECT_NE(
            r.out.find("1 animation written to " + out + ", 1 not written (empty bounding box)"),
            std::string::npos)
            << r.out;
        const std::string solo = format == "gif" ? "2-SOLO-a0.gif" : "2-SOLO-a0.png";
        EXPECT_EQ(names_in(out), (std::set<std::string>{solo}));
    }
}

// One animation and the exported images it must show. The export options have to repeat those
// animation options that change the drawing, such as zoom, gamma and shadow, or the two would
// differ for that reason alone.
struct PlayCase {
    const char* what;
    std::string item;
    std::vector<std::string> anim, export_options;
    std::string file;
    std::vector<std::string> images; // the export's files shown, in order
    bool apng;
};

class FsutoolAnimFrames : public ::testing::TestWithParam<PlayCase> {};

// Runs anim and export on the same item, plays the animation back, and compares every shown frame
// with the PNG of its image by palette index, then the colour tables. Equal indices mean equal
// colours only because the tables are compared too.
TEST_P(FsutoolAnimFrames, EachFrameIsTheExportedPng) {
    const PlayCase& c = GetParam();
    TempDir out("anim_play"), png("anim_png");
    std::vector<std::string> args = c.anim;
    args.insert(args.end(), {"--item", c.item, "-o", out.str()});
    ToolRun r = anim(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> exp = {"export",   anim_files().archive,
                                    "-c",       anim_files().common,
                                    "--item",   c.item,
                                    "--format", "png",
                                    "-o",       png.str()};
    exp.insert(exp.end(), c.export_options.begin(), c.export_options.end());
    r = run_fsutool(exp);
    ASSERT_EQ(r.status, 0) << r.err;

    const Bytes file = read_file(out / c.file);
    const PlayedAnimation played = c.apng ? play_apng(file) : play_gif(file);
    EXPECT_FALSE(played.mixed) << "a pixel of partial alpha drawn over another";
    // The playback holds the sequence twice, so with two images, shown frames 2 and 3 must match
    // images 0 and 1 again. The second round shows that the first frame still comes out right when
    // it follows the last one.
    ASSERT_EQ(played.shown.size(), 2 * c.images.size());
    for (size_t k = 0; k < played.shown.size(); ++k) {
        const PngFile still = read_png(read_file(png / c.images[k % c.images.size()]));
        // The sizes must stop the test when they differ, since the loops below index the shown
        // frame with the PNG's width and height.
        ASSERT_EQ(uint32_t(played.width), still.width);
        ASSERT_EQ(uint32_t(played.height), still.height);
        for (uint32_t y = 0; y < still.height; ++y)
            for (uint32_t x = 0; x < still.width; ++x)
                ASSERT_EQ(played.shown[k][y * still.width + x], still.at(x, y)) << k;
        EXPECT_EQ(played.plte, still.plte);
        if (c.apng) {
            // A PNG's transparency chunk may be shorter than its palette, and entries it leaves
            // out are opaque. Filling up to 256 with 255 makes it comparable with the table from
            // the animation.
            Bytes alpha = still.trns;
            alpha.resize(256, 255);
            EXPECT_EQ(played.alpha, alpha);
        }
    }

    // A second reader, where installed: ImageMagick counts and draws the GIF's frames, ffmpeg
    // decodes the APNG's; both compared with the exported PNG files, alpha included (compare
    // leaves alpha out without -channel RGBA).
    const std::string frames = out / "frame";
    if (!c.apng && have("convert") && have("compare")) {
        // The slash binds tighter than the plus, so the path is joined first and then set between
        // the quotes. Coalescing turns each partial frame into a full picture, which a comparison
        // with a whole PNG needs.
        ASSERT_EQ(std::system(("convert '" + out / c.file + "' -coalesce '" + frames +
                               "%d.png' 2>/dev/null")
                                  .c_str()),
                  0);
        // ImageMagick numbers the frames from 0, so frame k belongs to image k. Its compare exits
        // with 0 only when it finds no difference.
        for (size_t k = 0; k < c.images.size(); ++k)
            EXPECT_EQ(
                std::system(("compare -channel RGBA -metric AE '" + frames + std::to_string(k) +
                             ".png' '" + png / c.images[k] + "' null: 2>/dev/null")
                                .c_str()),
                0)
                << "frame " << k;
        // No file with the next number means the GIF holds no more frames than expected.
        EXPECT_FALSE(fs::exists(frames + std::to_string(c.images.size()) + ".png"));
    }
    if (c.apng && have("ffmpeg") && have("compare")) {
        // Passthrough writes each decoded frame once; a constant output rate could repeat or drop
        // frames and shift the numbering.
        ASSERT_EQ(std::system(("ffmpeg -v error -i '" + out / c.file + "' -fps_mode passthrough '" +
                               frames + "%d.png' 2>/dev/null")
                                  .c_str()),
                  0);
        // Here the numbering starts at 1, so image k is compared with file k + 1, and the file
        // that must not exist is number count + 1.
        for (size_t k = 0; k < c.images.size(); ++k)
            EXPECT_EQ(
                std::system(("compare -channel RGBA -metric AE '" + frames + std::to_string(k + 1) +
                             ".png' '" + png / c.images[k] + "' null: 2>/dev/null")
                                .c_str()),
                0)
                << "frame " << k;
        EXPECT_FALSE(fs::exists(frames + std::to_string(c.images.size() + 1) + ".png"));
    }
}

// An azimuth runs through the frames of one letter (B0a, B1a), while a turn keeps the frame and
// runs through the letters (A1a, B1a). The last case names neither, and STILL falls back to its
// standing images.
INSTANTIATE_TEST_SUITE_P(
    Formats, FsutoolAnimFrames,
    ::testing::Values(PlayCase{"gif_azimuth",
                               "WALK",
                               {"--azimuth", "1"},
                               {},
                               "WALK-a1.gif",
                               {"B0a.png", "B1a.png"},
                               false},
                      PlayCase{"gif_turn_zoom_gamma",
                               "WALK",
                               {"--turn", "1", "--zoom", "--gamma", "1.75", "--shadow", "40"},
                               {"--zoom", "--gamma", "1.75", "--shadow", "40"},
                               "WALK-turn.gif",
                               {"A1a.png", "B1a.png"},
                               false},
                      PlayCase{"apng_stand_alpha",
                               "WALK",
                               {"--turn", "stand", "--format", "apng", "--shadow-alpha", "90"},
                               {"--shadow-alpha", "90"},
                               "WALK-turn.png",
                               {"F0a.png", "F1a.png"},
                               true},
                      PlayCase{"apng_azimuth",
                               "WALK",
                               {"--azimuth", "0", "--format", "apng"},
                               {},
                               "WALK-a0.png",
                               {"A0a.png", "A1a.png"},
                               true},
                      PlayCase{"apng_kept_shadow_alpha",
                               "STILL",
                               {"--format", "apng", "--shadow-alpha", "120"},
                               {"--shadow-alpha", "120"},
                               "STILL-turn.png",
                               {"F0a.png", "F1a.png"},
                               true}),
    [](const auto& info) { return std::string(info.param.what); });

// --palette used: the same files, each smaller; where ImageMagick is installed, its reading of
// every GIF frame shows the same as of the file with the full table.
TEST(FsutoolAnim, PaletteUsedWritesSmallerFilesThatShowTheSame) {
    for (const std::string format : {"gif", "apng"}) {
        SCOPED_TRACE(format);
        TempDir full("anim_full"), used("anim_used");
        for (const auto& [dir, palette] : {std::pair{&full, "full"}, {&used, "used"}}) {
            const ToolRun r = anim({"--all", "-o", dir->str(), "--format", format, "--palette",
                                    palette, "-q"});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        // This has to stop the test, as the loop reads each name from both folders.
        ASSERT_EQ(names_in(used.str()), names_in(full.str()));
        for (const std::string& name : names_in(full.str())) {
            const Bytes a = read_file(full / name), b = read_file(used / name);
            EXPECT_LT(b.size(), a.size()) << name;
            // APNG files are compared by name and size only; the pixel check below is for GIFs.
            if (format != "gif" || !have("convert")) continue;
            // Decodes all frames into one headerless run of four bytes per pixel, so a single
            // comparison covers every frame, and a different number of frames shows up as a
            // different length.
            const auto frames = [&](const std::string& file, const std::string& raw) {
                const std::string command =
                    "convert '" + file + "' -coalesce rgba:'" + raw + "' 2>/dev/null";
                EXPECT_EQ(std::system(command.c_str()), 0) << command;
                Bytes rgba = read_file(raw);
                // A transparent pixel shows no colour, whatever its table entry holds.
                for (size_t p = 0; p + 3 < rgba.size(); p += 4)
                    if (rgba[p + 3] == 0) rgba[p] = rgba[p + 1] = rgba[p + 2] = 0;
                return rgba;
            };
            EXPECT_EQ(frames(used / name, used / "frames.rgba"),
                      frames(full / name, full / "frames.rgba"))
                << name;
            // The raw files are removed before the next name: a failed conversion does not stop
            // the test, and would otherwise be read as the previous file's pixels. The listing
            // being looped over was taken before they were made, so they never appear in it.
            fs::remove(used / "frames.rgba");
            fs::remove(full / "frames.rgba");
        }
    }
}
