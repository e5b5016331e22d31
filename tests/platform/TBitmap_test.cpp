// The platform bitmap: sizes, rows, palette hand-over and the BMP file it saves.
#include "Exception.h"
#include "Heap.h"
#include "OutputFolder.h"
#include "TBitmap.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each channel its own function of the index, so swapped channels or shifted entries show up
// in a comparison. The third wraps at 256: entry 37 is {37, 218, 3, 0}, since 37 * 7 = 259.
std::unique_ptr<ColorPalette> test_palette() {
    auto palette = std::make_unique<ColorPalette>();
    for (int n = 0; n < ColorPalette::entry_count; ++n)
        palette->entries[n] = {uint8_t(n), uint8_t(255 - n), uint8_t(n * 7), 0};
    return palette;
}

// A file that cannot be opened comes back as an empty vector, not as an error, so callers notice
// it through their size or content checks.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Joins four bytes, lowest first: 36 04 00 00 (hex) gives 0x436 = 1078. The top byte is cast
// before its shift because it would otherwise be promoted to int, and a value of 128 or more would
// reach the sign bit. There is no bounds check, so `at + 3` must lie inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

uint32_t le16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

// A fresh folder per test, removed afterwards.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the Xs in this very buffer, so the string must be writable and holds
        // the real folder name only after the call.
        std::string name = (fs::temp_directory_path() / "tbitmap-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Lists one level only, in the unspecified order of directory_iterator. Compare the result
    // with a single name, or by count, unless it is sorted first.
    std::vector<std::string> names_in_dir() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename());
        return names;
    }

    fs::path dir;
};

} // namespace

TEST(TBitmap, SizeChangesKeepFormatColoursAndFlags) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetPalette(test_palette());
    bitmap.SetIgnorePalette(true);
    // `auto` makes this a copy, so it still holds the colours from before the resizing.
    const auto colours = bitmap.ColorTable();
    // The list goes through empty sizes and out of them again. Width is set before height, so
    // mixed sizes occur too: from 293 x 320 to 0 x 7 the bitmap is 0 x 320 in between.
    const int sizes[][2] = {{5, 3}, {0, 0}, {293, 320}, {0, 7}, {1, 1}, {0, 0}, {64, 2}};
    for (const auto& [w, h] : sizes) {
        bitmap.SetWidth(w);
        bitmap.SetHeight(h);
        EXPECT_EQ(bitmap.Width(), w);
        EXPECT_EQ(bitmap.Height(), h);
        EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
        EXPECT_EQ(bitmap.ColorTable(), colours);
        EXPECT_TRUE(bitmap.IgnorePalette());
        for (int r = 0; r < h; ++r) // every row holds Width() bytes (ASan checks the ends)
            for (int c = 0; c < w; ++c)
                bitmap.ScanLine(r)[c] = uint8_t(r + c);
    }
}

TEST(TBitmap, NegativeSizesCountAsZero) {
    TBitmap bitmap;
    // Starting from 4 x 4 tells a negative size taken as zero from one that is merely ignored.
    bitmap.SetWidth(4);
    bitmap.SetHeight(4);
    bitmap.SetWidth(-1);
    bitmap.SetHeight(-100000);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
}

TEST(TBitmap, SizesThatCannotBeHadRaiseAndLeaveTheBitmapAsItWas) {
    struct Case {
        const char* what;
        int32_t width, height; // the size before
        bool set_width;        // which setter gets `value`
        int32_t value;
        long fail_nth; // 0: the heap does not refuse
        const char* message;
    };
    // The limit is tested one row past its edge: 65536 x 16384 is exactly 1 GiB, so row 16385 is
    // too many. The INT32_MAX cases would overflow 32-bit arithmetic: that width rounded up to a
    // multiple of 4 is 2147483648, and that many 4-byte rows take nearly 8 GiB.
    const Case cases[] = {
        {"1 GiB and a row", 65536, 1, false, 16385, 0,
         "Can't create a bitmap of 65536 x 16385 pixels: more than 1 GiB."},
        {"a 2 GiB row", 1, 1, true, INT32_MAX, 0,
         "Can't create a bitmap of 2147483647 x 1 pixels: more than 1 GiB."},
        {"8 GiB of 4-byte rows", 1, 1, false, INT32_MAX, 0,
         "Can't create a bitmap of 1 x 2147483647 pixels: more than 1 GiB."},
        {"out of memory", 3, 2, true, 100, 1,
         "Can't create a bitmap of 100 x 2 pixels: out of memory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap bitmap;
        bitmap.SetWidth(c.width);
        bitmap.SetHeight(c.height);
        // Marks the last pixel, so that the checks after the failed call cover the old contents as
        // well as the old size.
        bitmap.ScanLine(c.height - 1)[c.width - 1] = 42;
        // Armed only once the bitmap has its starting size, so the refusal meets the setter under
        // test and not the preparation.
        heap_fail_nth(c.fail_nth);
        try {
            if (c.set_width)
                bitmap.SetWidth(c.value);
            else
                bitmap.SetHeight(c.value);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // Reached whether or not the setter raised, so the checks below and the next case allocate
        // normally again.
        heap_fail_nth(0);
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
        EXPECT_EQ(bitmap.ScanLine(c.height - 1)[c.width - 1], 42);
    }
}

TEST(TBitmap, RowsAreSeparateAndCheckedAgainstTheHeight) {
    TBitmap bitmap;
    bitmap.SetWidth(5);
    bitmap.SetHeight(4);
    // Writes the whole bitmap before reading it back; checking each row right after writing it
    // would miss rows that overlap. With five columns, 10 * r + c is different for each pixel.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            bitmap.ScanLine(r)[c] = uint8_t(10 * r + c);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(bitmap.ScanLine(r)[c], 10 * r + c);
    // Valid rows are 0 to Height() - 1, so these are the nearest wrong ones on either side.
    EXPECT_THROW(bitmap.ScanLine(-1), Exception);
    EXPECT_THROW(bitmap.ScanLine(4), Exception);
}

TEST(TBitmap, FillRowsFillsExactlyItsRows) {
    TBitmap bitmap;
    bitmap.SetWidth(5);
    bitmap.SetHeight(6);
    for (int r = 0; r < 6; ++r)
        std::fill_n(bitmap.ScanLine(r), 5, uint8_t(r));
    // The arguments are first row, count and value: 1, 3 covers rows 1 to 3, 5, 1 just the last
    // row, and a count of 0 changes nothing. Rows 0 and 4 therefore keep their own numbers.
    bitmap.FillRows(1, 3, 99);
    bitmap.FillRows(5, 1, 77);
    bitmap.FillRows(0, 0, 55);
    const int want[] = {0, 99, 99, 99, 4, 77};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c)
            ASSERT_EQ(bitmap.ScanLine(r)[c], want[r]) << r << "," << c;
    EXPECT_THROW(bitmap.FillRows(-1, 2, 0), Exception);
    // Rows 4 to 6 of a bitmap that ends at row 5: a range that runs over is refused, not cut
    // short.
    EXPECT_THROW(bitmap.FillRows(4, 3, 0), Exception);
    // 1 + INT32_MAX does not fit in 32 bits, so a range check that adds the two as int32_t could
    // be fooled by the overflow.
    EXPECT_THROW(bitmap.FillRows(1, INT32_MAX, 0), Exception);
    bitmap.SetWidth(0);
    bitmap.FillRows(0, 6, 1); // rows of no bytes
}

TEST(TBitmap, EightBitFormatBringsAPaletteThatIsHandedOutAndTakenBack) {
    TBitmap bitmap;
    EXPECT_EQ(bitmap.PixelFormat(), pfDevice);
    EXPECT_EQ(bitmap.ReleasePalette(), nullptr);
    EXPECT_FALSE(bitmap.IgnorePalette());
    EXPECT_FALSE(bitmap.PaletteModified());

    bitmap.SetPixelFormat(pf8bit);
    std::unique_ptr<ColorPalette> palette = bitmap.ReleasePalette();
    ASSERT_NE(palette, nullptr);
    // Releasing hands over ownership of the palette, yet the bitmap's own colour table still holds
    // the same colours afterwards.
    EXPECT_EQ(palette->entries, bitmap.ColorTable());

    const auto wanted = test_palette();
    // The released palette is edited outside the bitmap; the new colours count for the bitmap once
    // SetPalette takes it back.
    EXPECT_EQ(SetPaletteEntries(palette.get(), 0, 256, wanted->entries.data()), 256u);
    bitmap.SetPalette(std::move(palette));
    EXPECT_EQ(bitmap.ColorTable(), wanted->entries);

    bitmap.SetPixelFormat(pf8bit); // already 8-bit: the colours stay
    EXPECT_EQ(bitmap.ColorTable(), wanted->entries);
}

TEST(Palette, SetPaletteEntriesStopsAtTheEnd) {
    ColorPalette palette;
    const std::vector<PALETTEENTRY> red(10, PALETTEENTRY{255, 0, 0, 0});
    // Only entries 250 to 255 exist from here on, so 6 of the 10 are copied, and the return value
    // is that number. Entry 249 must stay untouched.
    EXPECT_EQ(SetPaletteEntries(&palette, 250, 10, red.data()), 6u);
    EXPECT_EQ(palette.entries[249], PALETTEENTRY{});
    EXPECT_EQ(palette.entries[250].red, 255);
    EXPECT_EQ(palette.entries[255].red, 255);
    // A start just past the end and a null palette both give 0 copied entries.
    EXPECT_EQ(SetPaletteEntries(&palette, 256, 1, red.data()), 0u);
    EXPECT_EQ(SetPaletteEntries(nullptr, 0, 1, red.data()), 0u);
}

struct BmpCase {
    int32_t width, height;
    uint32_t row_length; // the width rounded up to a multiple of 4
};

class BmpFile : public TempDir, public ::testing::WithParamInterface<BmpCase> {};

TEST_P(BmpFile, HoldsTheHeadersTheColourTableAndBottomUpRows) {
    const BmpCase& c = GetParam();
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetPalette(test_palette());
    bitmap.SetWidth(c.width);
    bitmap.SetHeight(c.height);
    // The value wraps at 256, so rows 16 apart are alike in the tallest case, but neighbouring
    // rows differ and a wrong row order is still seen.
    for (int r = 0; r < c.height; ++r)
        for (int col = 0; col < c.width; ++col)
            bitmap.ScanLine(r)[col] = uint8_t(r * 16 + col);
    const fs::path path = dir / "A01.bmp";
    bitmap.SaveToFile(path.string());

    const std::vector<uint8_t> b = read_file(path);
    const uint32_t image_size = c.row_length * uint32_t(c.height);
    // Pixels start at 14 + 40 + 256 * 4 = 1078: file header, info header, colour table. A 5 x 3
    // bitmap has 8-byte rows, so 1078 + 24 = 1102 bytes. This must be an ASSERT, since the reads
    // below index without checks.
    ASSERT_EQ(b.size(), 1078 + image_size);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 6), 0u);
    EXPECT_EQ(le32(b, 10), 1078u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), uint32_t(c.width));
    // A positive height in a BMP means that the bottom row is stored first.
    EXPECT_EQ(le32(b, 22), uint32_t(c.height));
    EXPECT_EQ(le16(b, 26), 1u);
    EXPECT_EQ(le16(b, 28), 8u);
    EXPECT_EQ(le32(b, 30), 0u);
    EXPECT_EQ(le32(b, 34), image_size);
    EXPECT_EQ(le32(b, 46), 256u);
    for (int n = 0; n < 256; ++n) {
        const PALETTEENTRY& e = bitmap.ColorTable()[n];
        // The table follows the two headers at 14 + 40 = 54. Its entries are stored blue, green,
        // red, zero, whereas PALETTEENTRY begins with red.
        const size_t at = 54 + 4 * n;
        ASSERT_EQ(b[at], e.blue) << n;
        ASSERT_EQ(b[at + 1], e.green) << n;
        ASSERT_EQ(b[at + 2], e.red) << n;
        ASSERT_EQ(b[at + 3], 0) << n;
    }
    for (int r = 0; r < c.height; ++r) {
        // For 5 x 3, row 0 is stored last, at 1078 + 2 * 8 = 1094, and row 2 first, at 1078.
        const size_t stored = 1078 + size_t(c.height - 1 - r) * c.row_length;
        for (int col = 0; col < c.width; ++col)
            ASSERT_EQ(b[stored + col], bitmap.ScanLine(r)[col]) << r << "," << col;
    }
}

// The widths need 3, 0, 3, 1, 0 and 0 bytes of padding per row; the empty bitmap must still give a
// file of headers and colour table.
INSTANTIATE_TEST_SUITE_P(Sizes, BmpFile,
                         ::testing::Values(BmpCase{5, 3, 8}, BmpCase{4, 2, 4}, BmpCase{1, 1, 4},
                                           BmpCase{7, 1, 8}, BmpCase{0, 0, 0},
                                           BmpCase{128, 97, 128}));

using BmpSave = TempDir;

TEST_F(BmpSave, ReplacesAnExistingFileAndLeavesNoTemporary) {
    const fs::path path = dir / "A01.bmp";
    // More than 2000 bytes, against 1086 for the new file, so a tail left from the old one would
    // show in the size.
    std::ofstream(path) << "an older file, longer than the new one will be"
                        << std::string(2000, 'x');
    // No pixel format is set here, and the file still gets the full 1078 bytes before its pixels.
    // Two rows of 2 pixels, padded to 4 bytes each, add 8.
    TBitmap bitmap;
    bitmap.SetWidth(2);
    bitmap.SetHeight(2);
    bitmap.SaveToFile(path.wstring());
    EXPECT_EQ(read_file(path).size(), 1078u + 8u);
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"A01.bmp"});
}

TEST_F(BmpSave, AFileThatCannotBeCreatedRaisesWithItsName) {
    TBitmap bitmap;
    const std::string missing = (dir / "no such folder" / "A01.bmp").string();
    try {
        bitmap.SaveToFile(missing);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // rfind with position 0 asks whether the message starts with this text; the system's
        // reason may follow.
        EXPECT_EQ(e.Message().rfind("Cannot create file \"" + missing + "\".", 0), 0u)
            << e.Message();
    }
    // A folder in the way of the name: the rename fails and the temporary goes.
    fs::create_directory(dir / "A02.bmp");
    fs::create_directory(dir / "A02.bmp" / "inside");
    EXPECT_THROW(bitmap.SaveToFile((dir / "A02.bmp").string()), Exception);
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"A02.bmp"});
}

// Saves `bitmap` to `path` while writes past 2000 bytes fail, as on a full disk; true if it raised.
bool save_on_full_disk(const TBitmap& bitmap, const fs::path& path) {
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write return an error that SaveToFile can turn into an exception.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, because an ordinary process may raise that again up to the
    // hard limit.
    small.rlim_cur = 2000;
    setrlimit(RLIMIT_FSIZE, &small);
    bool raised = false;
    try {
        bitmap.SaveToFile(path.string());
    } catch (const Exception&) {
        raised = true;
    }
    // The limit holds for the whole test process, so it must be lifted before other tests write
    // files.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    return raised;
}

TEST_F(BmpSave, AFullDiskKeepsTheOldFileWholeAndLeavesNoNewOne) {
    const fs::path path = dir / "A01.bmp";
    // Written before the limit applies, so it may be longer than 2000 bytes. The new file would
    // take 1078 + 64 * 64 = 5174 bytes and so fails part way.
    const std::string old(3000, 'o');
    std::ofstream(path) << old;
    TBitmap bitmap;
    bitmap.SetWidth(64);
    bitmap.SetHeight(64);

    EXPECT_TRUE(save_on_full_disk(bitmap, path));
    const std::vector<uint8_t> kept = read_file(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), old);
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"A01.bmp"});

    // A file that did not exist is written in place; a failed write removes it again.
    EXPECT_TRUE(save_on_full_disk(bitmap, dir / "A02.bmp"));
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"A01.bmp"});
}

// A save killed part way (here by the file size signal, as SIGKILL would) leaves no short file
// under the final name: nothing at all (an unnamed file), or on a file system without unnamed
// files a temporary of ours, which the next export's cleaning removes.
TEST_F(BmpSave, ASaveKilledPartWayLeavesNothingUnderTheFinalName) {
    TBitmap bitmap;
    bitmap.SetWidth(64);
    bitmap.SetHeight(64);
    const fs::path path = dir / "A01.bmp";
    const auto code = run_in_child([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        // The hard limit goes down too, which cannot be undone without privileges; that is fine in
        // a child that ends here.
        const rlimit small{2000, 2000};
        CHILD_CHECK(setrlimit(RLIMIT_FSIZE, &small) == 0);
        bitmap.SaveToFile(path.string());
        return 0;
    });
    ASSERT_TRUE(code.has_value());
    // run_in_child reports a death by signal as 128 plus the signal number, so this proves that
    // the save was cut off and did not return or raise.
    EXPECT_EQ(*code, 128 + SIGXFSZ);
    EXPECT_FALSE(fs::exists(path));
    // Whatever is left must be recognised as a temporary for A01.bmp, or the cleaning below would
    // have no ground to remove it.
    for (const std::string& name : names_in_dir())
        EXPECT_TRUE(temporary_owner(name, "A01.bmp").has_value()) << name;
    const OutputFolder folder = OutputFolder::open(dir.string(), false);
    folder.clean_stale_temporaries();
    EXPECT_TRUE(names_in_dir().empty());
}

TEST_F(BmpSave, ASaveIntoAFolderHandleWritesTheSameBytesAndReplacesOnlyWhenAsked) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetPalette(test_palette());
    bitmap.SetWidth(7);
    bitmap.SetHeight(3);
    bitmap.ScanLine(1)[6] = 99;
    bitmap.SaveToFile((dir / "plain.bmp").string());
    const OutputFolder folder = OutputFolder::open(dir.string(), false);
    // `false` forbids replacing an existing file. The last argument is the full path, which the
    // error message below shows in place of the bare name.
    bitmap.save_to(folder.fd(), "A00.bmp", false, folder.file_path("A00.bmp"));
    EXPECT_EQ(read_file(dir / "A00.bmp"), read_file(dir / "plain.bmp"));

    std::ofstream(dir / "A01.bmp") << "not ours";
    try {
        bitmap.save_to(folder.fd(), "A01.bmp", false, folder.file_path("A01.bmp"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot create file \"" + folder.file_path("A01.bmp") + "\". File exists");
    }
    const std::vector<uint8_t> kept = read_file(dir / "A01.bmp");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "not ours");
    // The same pixels go through write_file with `true` as last argument, which allows A01.bmp to
    // be replaced.
    folder.write_file(
        "A01.bmp", [&](int fd) { return bitmap.write_bmp(fd); }, true);
    EXPECT_EQ(read_file(dir / "A01.bmp"), read_file(dir / "plain.bmp"));
    // plain.bmp, A00.bmp and A01.bmp: neither the refused save nor the replacing one left a
    // temporary behind.
    EXPECT_EQ(names_in_dir().size(), 3u);
}
