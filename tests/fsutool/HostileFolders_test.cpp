// What pack and replace read comes from strangers: a folder whose boxes ask for huge pictures
// (with PNG files that inflate to them) is refused within about one picture's memory, and an item
// with images but an empty box is refused by replace as by pack.
#include "FSUwriter.h"
#include "FSwriter.h"
#include "FixtureItems.h"
#include "SampleUnits.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A side x side palette PNG in the export's table shape (256 entries, 254 transparent): its first
// row drawn, every other pixel transparent; some 70 KB that inflate to side * side bytes.
void write_bomb(const std::string& path, uint32_t side) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte(256);
    Bytes alpha(255, 255);
    alpha[254] = 0;
    png_set_PLTE(png, info, plte.data(), 256);
    png_set_tRNS(png, info, alpha.data(), 255, nullptr);
    png_write_info(png, info);
    const Bytes drawn(side, 1), row(side, 254);
    for (uint32_t r = 0; r < side; ++r)
        png_write_row(png, (r == 0 ? drawn : row).data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

} // namespace

// Six 8192 x 8192 pictures listed for one item: refused by the encoder at the first, and the
// peak memory is about that one picture (64 MiB) with the encoder's work on it, not all six.
TEST(HostileFolders, HugeBoxesTakeAboutOnePicturesMemory) {
    TempDir dir("hostile_bomb");
    const std::string info = R"([{"index": 1, "name": "BOMB", "x_min": 0, "y_min": 0,
        "x_max": 8192, "y_max": 8192, "images": [{"name": "A"}, {"name": "B"}, {"name": "C"},
        {"name": "D"}, {"name": "E"}, {"name": "F"}]}])";
    write_file(dir / "info.json", Bytes(info.begin(), info.end()));
    fs::create_directory(dir / "1-BOMB");
    write_bomb(dir / "1-BOMB/A.png", 8192);
    for (const char* name : {"B", "C", "D", "E", "F"})
        fs::copy_file(dir / "1-BOMB/A.png", dir / ("1-BOMB/" + std::string(name) + ".png"));
    struct rusage usage {};
    const ToolRun r = run_fsutool({"pack", dir.str(), "-o", dir / "out.fsu"}, 0, {}, &usage);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Cannot encode image A of item #1 \"BOMB\""), std::string::npos) << r.err;
    const long peak_mib = usage.ru_maxrss / 1024;
    RecordProperty("peak_mib", int(peak_mib));
    // The picture and the encoder's tries at it take about two pictures (some 130 MiB, more
    // under the sanitizers); all six at once took 389 MiB.
    EXPECT_LT(peak_mib, 4 * 64) << "the six pictures of 64 MiB each were held at once";
    EXPECT_FALSE(fs::exists(dir / "out.fsu"));
}

// An item with images whose box is empty (its only image has no row) cannot be replaced, as it
// cannot be packed: its pictures would have no pixels.
TEST(HostileFolders, ReplaceRefusesAnItemWithImagesAndAnEmptyBox) {
    TempDir dir("hostile_empty");
    write_file(dir / "common.fs", fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 5)},
                                            {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 77)}}));
    FSUwriter::Item empty{"NONE_", {FSUwriter::image("A0a", FSUwriter::Unpacked{0, 0, {}, {}})}};
    write_file(dir / "units.fsu",
               FSUwriter::archive_bytes({0, {fixture_item("TANK_", {"A0a"}, 1), empty}}));
    fs::create_directory(dir / "from");
    const ToolRun r = run_fsutool({"replace", dir / "units.fsu", "-c", dir / "common.fs", "--item",
                                   "NONE", "--from", dir / "from", "-o", dir / "new.fsu"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "fsutool: the bounding box of item #2 \"NONE\" (x 256 to 0, y 0 to 0) is "
                     "empty, and the item has images\n");
    EXPECT_FALSE(fs::exists(dir / "new.fsu"));
}

// A PNG of 2 KB whose header claims 16384 x 16384 palette pixels, for an item of 10 x 8: pack
// refuses it by its declared size, naming the size the box needs, without taking its rows'
// 256 MiB (before, the rows were zero-filled and the file then called damaged).
TEST(HostileFolders, ADeclaredSizeIsCheckedAgainstTheBoxFirst) {
    TempDir dir("hostile_liar");
    const std::string info = R"([{"index": 1, "name": "LIAR", "x_min": 0, "y_min": 0,
        "x_max": 10, "y_max": 8, "images": [{"name": "A"}]}])";
    write_file(dir / "info.json", Bytes(info.begin(), info.end()));
    fs::create_directory(dir / "1-LIAR");
    write_bomb(dir / "1-LIAR/A.png", 16384);
    // Cut after its first IDAT's worth: the header stays, the rows are missing.
    Bytes png = read_file(dir / "1-LIAR/A.png");
    png.resize(2048);
    write_file(dir / "1-LIAR/A.png", png);
    struct rusage usage {};
    const ToolRun r = run_fsutool({"pack", dir.str(), "-o", dir / "out.fsu"}, 0, {}, &usage);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is 16384 x 16384 pixels; image \"A\" of item #1 \"LIAR\" needs 10 x 8"),
              std::string::npos)
        << r.err;
    RecordProperty("peak_mib", int(usage.ru_maxrss / 1024));
    if (peak_memory_meaningful()) {
        EXPECT_LT(usage.ru_maxrss / 1024, 64);
    }
}

// A true-colour PNG of 2048 x 2048 pixels, every one a colour of its own (some 4 million): pack
// looks each up in the export's few colours, so its memory is the picture and its indices
// (before, a map of every distinct colour took 20 times the picture), and it refuses the
// picture for its colours the palette does not hold.
TEST(HostileFolders, ManyColoursTakeAboutThePicturesMemory) {
    TempDir dir("hostile_colours");
    constexpr uint32_t side = 2048;
    write_file(dir / "common.fs", fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 5)},
                                            {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 77)}}));
    const std::string info = R"([{"index": 1, "name": "RAIN", "x_min": 0, "y_min": 0,
        "x_max": 2048, "y_max": 2048, "images": [{"name": "A"}]}])";
    write_file(dir / "info.json", Bytes(info.begin(), info.end()));
    fs::create_directory(dir / "1-RAIN");
    make_in_child([&] {
        FILE* f = std::fopen((dir / "1-RAIN/A.png").c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop png_info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, png_info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, png_info);
        Bytes row(3 * side);
        for (uint32_t r = 0; r < side; ++r) {
            for (uint32_t c = 0; c < side; ++c) {
                const uint32_t colour = r * side + c;
                row[3 * c] = uint8_t(colour >> 16);
                row[3 * c + 1] = uint8_t(colour >> 8);
                row[3 * c + 2] = uint8_t(colour);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &png_info);
        std::fclose(f);
    });
    struct rusage usage {};
    const ToolRun r = run_fsutool(
        {"pack", dir.str(), "-c", dir / "common.fs", "-o", dir / "out.fsu"}, 0, {}, &usage);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("that the palette at gamma 1.30 does not hold"), std::string::npos)
        << r.err;
    RecordProperty("peak_mib", int(usage.ru_maxrss / 1024));
    // The picture as colours (16 MiB) and as indices (4 MiB), with the file read in.
    if (peak_memory_meaningful()) {
        EXPECT_LT(usage.ru_maxrss / 1024, 4 * 16) << "more than a small multiple of the picture";
    }
    EXPECT_FALSE(fs::exists(dir / "out.fsu"));
}
