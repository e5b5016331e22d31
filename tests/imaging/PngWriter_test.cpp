// PngWriter: the colour table and transparency of each shadow setting, pixels read
// back by a plain reader of our own (every filter byte None), the chunks and their order, empty
// bitmaps refused, the safe save (replacing, failing without a trace).
#include "Exception.h"
#include "ImagingFixtures.h"
#include "PngRead.h"
#include "PngWriter.h"
#include "TBitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A bitmap with the BMP export's colours and random indices, 253 and 254 among them.
std::unique_ptr<TBitmap> random_bitmap(const UnitsPal& pal, int32_t width, int32_t height,
                                       uint32_t seed) {
    auto bitmap = std::make_unique<TBitmap>();
    pal.apply(bitmap.get());
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    std::mt19937 random(seed);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            bitmap->ScanLine(r)[c] = random() % 3 == 0 ? 254 : uint8_t(random());
    return bitmap;
}

} // namespace

struct ShadowCase {
    const char* what;
    uint8_t shadow;
    int32_t alpha;
    PALETTEENTRY colour_253; // index into the colour table when flags is 1, else the colour
    uint8_t alpha_253;
};

class PngPalette : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(PngPalette, ColoursOfTheBmpExportWithTransparency) {
    const ShadowCase& c = GetParam();
    const UnitsPal pal = sample_palette(1.3);
    TBitmap probe;
    pal.apply(&probe);
    const auto& bmp = probe.ColorTable();
    const PngWriter writer(pal, c.shadow, c.alpha);

    ASSERT_EQ(writer.alpha_count(), 255); // no entry after the transparent one
    for (int n = 0; n < 256; ++n) {
        if (n == 253 || n == 254) continue;
        EXPECT_EQ(writer.colours()[n], bmp[n]) << n;
        EXPECT_EQ(writer.alpha()[n], 255) << n;
    }
    const PALETTEENTRY shadow_colour =
        c.colour_253.flags == 1 ? bmp[c.colour_253.red] : c.colour_253;
    EXPECT_EQ(writer.colours()[253], shadow_colour);
    EXPECT_EQ(writer.alpha()[253], c.alpha_253);
    EXPECT_EQ(writer.colours()[254], bmp[254]);
    EXPECT_EQ(writer.alpha()[254], 0);

    // The file carries exactly these tables.
    const PngFile png = read_png(writer.encode(*random_bitmap(pal, 3, 2, 1)));
    ASSERT_EQ(png.plte.size(), 768u);
    for (int n = 0; n < 256; ++n) {
        EXPECT_EQ(png.plte[3 * n], writer.colours()[n].red) << n;
        EXPECT_EQ(png.plte[3 * n + 1], writer.colours()[n].green) << n;
        EXPECT_EQ(png.plte[3 * n + 2], writer.colours()[n].blue) << n;
    }
    EXPECT_EQ(png.trns, std::vector<uint8_t>(writer.alpha().begin(), writer.alpha().begin() + 255));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PngPalette,
    ::testing::Values(ShadowCase{"default", 136, 255, {136, 0, 0, 1}, 255},
                      ShadowCase{"other index", 200, 255, {200, 0, 0, 1}, 255},
                      ShadowCase{"shadow index is 253", 253, 255, {253, 0, 0, 1}, 255},
                      ShadowCase{"above 255 is opaque", 136, 1000, {136, 0, 0, 1}, 255},
                      ShadowCase{"half", 136, 128, {0, 0, 0, 0}, 128},
                      ShadowCase{"almost opaque", 136, 254, {0, 0, 0, 0}, 254},
                      ShadowCase{"invisible", 136, 0, {0, 0, 0, 0}, 0},
                      ShadowCase{"negative is 0", 136, -5, {0, 0, 0, 0}, 0}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

struct Size {
    int32_t width, height;
};

class PngPixels : public ::testing::TestWithParam<Size> {};

TEST_P(PngPixels, ReadBackIndexForIndex) {
    const auto [width, height] = GetParam();
    const UnitsPal pal = sample_palette(1.0);
    const auto bitmap_owner = random_bitmap(pal, width, height, uint32_t(width * 1000 + height));
    const TBitmap& bitmap = *bitmap_owner;
    const PngFile png = read_png(PngWriter(pal, 136).encode(bitmap));

    // The header, the tables, one or more data chunks, the end: nothing else.
    ASSERT_GE(png.chunks.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(png.chunks.begin(), png.chunks.begin() + 3),
              (std::vector<std::string>{"IHDR", "PLTE", "tRNS"}));
    EXPECT_EQ(std::count(png.chunks.begin() + 3, png.chunks.end() - 1, "IDAT"),
              long(png.chunks.size()) - 4);
    EXPECT_EQ(png.chunks.back(), "IEND");
    ASSERT_EQ(png.width, uint32_t(width));
    ASSERT_EQ(png.height, uint32_t(height));
    EXPECT_EQ(std::set<uint8_t>(png.filters.begin(), png.filters.end()), std::set<uint8_t>{0});
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            ASSERT_EQ(png.at(uint32_t(c), uint32_t(r)), bitmap.ScanLine(r)[c]) << r << "," << c;
}

// Odd widths (the BMP's rows are padded, the PNG's are not), one pixel, and sizes whose data
// fills several chunks.
INSTANTIATE_TEST_SUITE_P(Sizes, PngPixels,
                         ::testing::Values(Size{1, 1}, Size{5, 3}, Size{7, 9}, Size{64, 64},
                                           Size{293, 320}, Size{1, 700}, Size{3000, 2},
                                           Size{800, 600}));

// libpng's own refusal comes back through its error path as an Exception, with nothing leaked
// (the sanitizer build checks that).
TEST(PngWriter, LibpngErrorBecomesAnException) {
    const UnitsPal pal = sample_palette(1.0);
    TBitmap bitmap;
    pal.apply(&bitmap);
    bitmap.SetWidth(1000001); // beyond libpng's limit of a million columns
    bitmap.SetHeight(1);
    try {
        PngWriter(pal, 136).encode(bitmap);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message().rfind("Can't write PNG image: ", 0), 0u) << e.Message();
    }
}

TEST(PngWriter, EmptyBitmapIsRefused) {
    const PngWriter writer(sample_palette(1.0), 136);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    EXPECT_THROW(writer.encode(bitmap), Exception);
    bitmap.SetWidth(5); // 5 x 0
    EXPECT_THROW(writer.encode(bitmap), Exception);
    TempDir dir;
    EXPECT_THROW(writer.save(bitmap, dir / "A.png"), Exception);
    EXPECT_TRUE(names_in(dir.str()).empty());
}

TEST(PngWriter, SaveWritesAndReplacesLeavingNoTemporaryFile) {
    const UnitsPal pal = sample_palette(1.0);
    const PngWriter writer(pal, 136);
    TempDir dir;
    const auto first_owner = random_bitmap(pal, 9, 4, 1),
               second_owner = random_bitmap(pal, 4, 9, 2);
    const TBitmap &first = *first_owner, &second = *second_owner;
    writer.save(first, dir / "A01.png");
    EXPECT_EQ(read_file(dir / "A01.png"), writer.encode(first));
    writer.save(second, dir / "A01.png");
    EXPECT_EQ(read_file(dir / "A01.png"), writer.encode(second));
    EXPECT_EQ(names_in(dir.str()), std::set<std::string>{"A01.png"});
}

TEST(PngWriter, FailedSaveNamesTheFileAndLeavesEverythingAsItWas) {
    const UnitsPal pal = sample_palette(1.0);
    const PngWriter writer(pal, 136);
    const auto bitmap_owner = random_bitmap(pal, 9, 4, 1);
    const TBitmap& bitmap = *bitmap_owner;
    TempDir dir;

    // No such folder.
    try {
        writer.save(bitmap, dir / "missing/A01.png");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("missing/A01.png"), std::string::npos) << e.Message();
    }
    // A folder in the way of the name: the temporary file is written, the rename fails.
    fs::create_directory(dir / "A02.png");
    EXPECT_THROW(writer.save(bitmap, dir / "A02.png"), Exception);
    EXPECT_TRUE(fs::is_directory(dir / "A02.png"));
    EXPECT_EQ(names_in(dir.str()), std::set<std::string>{"A02.png"});
}

TEST(PngWriter, FolderThatTakesNoNewFileKeepsItsOldOne) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const UnitsPal pal = sample_palette(1.0);
    const PngWriter writer(pal, 136);
    const auto bitmap_owner = random_bitmap(pal, 9, 4, 1);
    const TBitmap& bitmap = *bitmap_owner;
    TempDir dir;
    const std::string locked = dir / "locked";
    fs::create_directory(locked);
    std::ofstream(locked + "/A01.png") << "old";
    ::chmod(locked.c_str(), 0555);
    EXPECT_THROW(writer.save(bitmap, locked + "/A01.png"), Exception);
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(read_file(locked + "/A01.png"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(names_in(locked), std::set<std::string>{"A01.png"});
}
