// BmpReader: what TBitmap::SaveToFile writes reads back index for index at every row padding,
// top-down rows and the longer Windows headers read as well, and a table of damaged and foreign
// files, each refused with a message naming the file.
#include "BmpReader.h"
#include "Exception.h"
#include "TBitmap.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void set32(Bytes& file, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        file[at + size_t(k)] = uint8_t(v >> (8 * k));
}

void set16(Bytes& file, size_t at, uint16_t v) {
    file[at] = uint8_t(v);
    file[at + 1] = uint8_t(v >> 8);
}

// The file TBitmap::SaveToFile writes for a `width` x `height` bitmap of pixels (c + 3r) % 256.
Bytes saved_bmp(int32_t width, int32_t height) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            bitmap.ScanLine(r)[c] = uint8_t((c + 3 * r) % 256);
    TempDir dir;
    bitmap.SaveToFile(dir / "b.bmp");
    return read_file(dir / "b.bmp");
}

Bytes expected_pixels(int32_t width, int32_t height) {
    Bytes out;
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            out.push_back(uint8_t((c + 3 * r) % 256));
    return out;
}

// Offsets of the fields in the file.
constexpr size_t file_size_at = 2, offset_at = 10, info_size_at = 14, width_at = 18, height_at = 22,
                 planes_at = 26, depth_at = 28, compression_at = 30, image_size_at = 34,
                 colours_at = 46, important_at = 50, pixels_at = 1078;

// The 3 x 2 file with `change` applied.
Bytes changed(const std::function<void(Bytes&)>& change) {
    Bytes f = saved_bmp(3, 2);
    change(f);
    return f;
}

// `file` as ImageMagick's convert writes it again as a Windows BMP with `options`.
Bytes imagemagick_bmp(const Bytes& file, const std::string& options) {
    TempDir dir;
    write_file(dir / "in.bmp", file);
    const std::string line =
        "convert '" + (dir / "in.bmp") + "' " + options + " 'BMP3:" + (dir / "out.bmp") + "'";
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return read_file(dir / "out.bmp");
}

// A `width` x `height` RLE8 file with the data `rle`, its headers those SaveToFile writes.
Bytes rle_file(int32_t width, int32_t height, const Bytes& rle) {
    Bytes f = saved_bmp(width, height < 0 ? -height : height);
    f.resize(pixels_at);
    f.insert(f.end(), rle.begin(), rle.end());
    set32(f, file_size_at, uint32_t(f.size()));
    set32(f, height_at, uint32_t(height));
    set32(f, compression_at, 1);
    set32(f, image_size_at, uint32_t(rle.size()));
    return f;
}

} // namespace

TEST(BmpReader, ReadsBackWhatSaveToFileWritesAtEveryRowPadding) {
    for (const auto& [w, h] : {std::pair{1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 7}, {257, 3}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const IndexedImage image = BmpReader::read(saved_bmp(w, h), "b.bmp");
        EXPECT_EQ(image.width, w);
        EXPECT_EQ(image.height, h);
        EXPECT_EQ(image.pixels, expected_pixels(w, h));
    }
}

TEST(BmpReader, ReadsTopDownRowsAndTheLongerWindowsHeaders) {
    // Top-down: a negative height and the rows in the other order.
    Bytes f = saved_bmp(3, 2);
    set32(f, height_at, uint32_t(-2));
    std::swap_ranges(f.begin() + pixels_at, f.begin() + pixels_at + 4, f.begin() + pixels_at + 4);
    EXPECT_EQ(BmpReader::read(f, "t.bmp").pixels, expected_pixels(3, 2));

    // A 124-byte header: 84 more bytes after the 40, and everything behind them moved on.
    for (uint32_t size : {108u, 124u}) {
        Bytes v = saved_bmp(3, 2);
        v.insert(v.begin() + 54, size - 40, uint8_t(0));
        set32(v, info_size_at, size);
        set32(v, offset_at, pixels_at + size - 40);
        set32(v, file_size_at, uint32_t(v.size()));
        EXPECT_EQ(BmpReader::read(v, "v.bmp").pixels, expected_pixels(3, 2)) << size;
    }
    // A file size of 0, as some writers leave it, and pixels past the colour table's end.
    Bytes z = saved_bmp(3, 2);
    set32(z, file_size_at, 0);
    z.insert(z.begin() + pixels_at, 16, uint8_t(0));
    set32(z, offset_at, pixels_at + 16);
    EXPECT_EQ(BmpReader::read(z, "z.bmp").pixels, expected_pixels(3, 2));
}

// What ImageMagick writes for a palette BMP (RLE8) reads as the uncompressed file; and every
// code by hand: runs, literal stretches with their padding, a move and the ends of row and picture.
TEST(BmpReader, ReadsRunLengthEncodedPixels) {
    const Bytes rle = imagemagick_bmp(saved_bmp(37, 9), "-compress RLE");
    ASSERT_EQ(rle[compression_at], 1);
    EXPECT_EQ(BmpReader::read(rle, "rle.bmp").pixels, expected_pixels(37, 9));

    // 5 x 3, bottom row first: 2 x 7 and a literal 8 9 6 (padded), the end of the row; a literal
    // 1 2 3 4 (no pad), the end of the row; a move of 1 right, a run of one 5, the end.
    const Bytes codes = {2, 7, 0, 3, 8, 9, 6, 0, 0, 0, 0, 4, 1,
                         2, 3, 4, 0, 0, 0, 2, 1, 0, 1, 5, 0, 1};
    EXPECT_EQ(BmpReader::read(rle_file(5, 3, codes), "h.bmp").pixels,
              (Bytes{0, 5, 0, 0, 0, 1, 2, 3, 4, 0, 7, 7, 8, 9, 6}));
}

// A 24-bit file as ImageMagick writes it reads as the colours the 8-bit file's table gives.
TEST(BmpReader, ReadsTrueColourAsItsColours) {
    const Bytes plain = saved_bmp(5, 3);
    const Bytes rgb = imagemagick_bmp(plain, "-type TrueColor");
    ASSERT_EQ(rgb[depth_at], 24);
    const FilePicture indexed = BmpReader::read_picture(plain, "plain.bmp");
    const FilePicture colours = BmpReader::read_picture(rgb, "rgb.bmp");
    ASSERT_FALSE(colours.indexed);
    Bytes want;
    for (const uint8_t p : indexed.pixels)
        want.insert(want.end(), indexed.table[p].begin(), indexed.table[p].end());
    EXPECT_EQ(colours.pixels, want);
    EXPECT_THROW(BmpReader::read(rgb, "rgb.bmp"), Exception);
}

struct DamagedBmp {
    const char* what;
    std::function<Bytes()> file;
    const char* message; // a part of the message after the file's name
};

class BmpReaderRefuses : public testing::TestWithParam<DamagedBmp> {};

TEST_P(BmpReaderRefuses, WithAMessageNamingTheFile) {
    const Bytes file = GetParam().file();
    try {
        BmpReader::read(file, "dir/A0a.bmp");
        FAIL() << "read";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find("Cannot read \"dir/A0a.bmp\". "), std::string::npos)
            << error.Message();
        EXPECT_NE(error.Message().find(GetParam().message), std::string::npos) << error.Message();
    }
}

// Shortens the file by `n` bytes and keeps its size field true, so the cut is what is found.
std::function<void(Bytes&)> cut(size_t n) {
    return [n](Bytes& f) {
        f.resize(f.size() - n);
        set32(f, file_size_at, uint32_t(f.size()));
    };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BmpReaderRefuses,
    testing::Values(
        DamagedBmp{"Empty", [] { return Bytes{}; }, "not a BMP file"},
        DamagedBmp{"PngFile",
                   [] {
                       return Bytes{0x89, 'P', 'N', 'G'};
                   },
                   "not a BMP file"},
        DamagedBmp{"CutInTheFileHeader", [] { return changed([](Bytes& f) { f.resize(12); }); },
                   "the header is cut short"},
        DamagedBmp{"CutInTheInfoHeader", [] { return changed(cut(1086 - 40)); },
                   "the info header is cut short"},
        DamagedBmp{"WrongFileSize",
                   [] { return changed([](Bytes& f) { set32(f, file_size_at, 99999); }); },
                   "another file size"},
        DamagedBmp{"Os2Header",
                   [] { return changed([](Bytes& f) { set32(f, info_size_at, 12); }); },
                   "info header of 12 bytes"},
        DamagedBmp{"TwoPlanes", [] { return changed([](Bytes& f) { set16(f, planes_at, 2); }); },
                   "2 planes"},
        DamagedBmp{"ThirtyTwoBits",
                   [] { return changed([](Bytes& f) { set16(f, depth_at, 32); }); },
                   "not an 8-bit indexed or 24-bit BMP (32 bits per pixel)"},
        DamagedBmp{"FourBits", [] { return changed([](Bytes& f) { set16(f, depth_at, 4); }); },
                   "not an 8-bit indexed or 24-bit BMP (4 bits per pixel)"},
        DamagedBmp{"TrueColourRowsCutShort",
                   [] { return changed([](Bytes& f) { set16(f, depth_at, 24); }); },
                   "rows are cut short"},
        DamagedBmp{"BitFields",
                   [] { return changed([](Bytes& f) { set32(f, compression_at, 3); }); },
                   "compressed in a way not read"},
        DamagedBmp{"TooManyColours",
                   [] { return changed([](Bytes& f) { set32(f, colours_at, 257); }); },
                   "257 colours"},
        DamagedBmp{"TooManyImportantColours",
                   [] { return changed([](Bytes& f) { set32(f, important_at, 1000); }); },
                   "1000 important colours"},
        DamagedBmp{"NoWidth", [] { return changed([](Bytes& f) { set32(f, width_at, 0); }); },
                   "holds no pixels"},
        DamagedBmp{"NegativeWidth",
                   [] { return changed([](Bytes& f) { set32(f, width_at, uint32_t(-3)); }); },
                   "holds no pixels"},
        DamagedBmp{"NoHeight", [] { return changed([](Bytes& f) { set32(f, height_at, 0); }); },
                   "holds no pixels"},
        // -INT32_MIN rows would wrap in 32 bits.
        DamagedBmp{
            "LowestHeight",
            [] { return changed([](Bytes& f) { set32(f, height_at, uint32_t(INT32_MIN)); }); },
            "too large"},
        DamagedBmp{"PastThePixelCap",
                   [] {
                       return changed([](Bytes& f) {
                           set32(f, width_at, 70000);
                           set32(f, height_at, 70000);
                       });
                   },
                   "too large"},
        // Rows of a width near 2^28 would overrun a 32-bit row sum: the division catches it.
        DamagedBmp{"RowsPastTheEnd",
                   [] { return changed([](Bytes& f) { set32(f, width_at, 1u << 27); }); },
                   "rows are cut short"},
        DamagedBmp{"RowsCutShort", [] { return changed(cut(1)); }, "rows are cut short"},
        DamagedBmp{"ColourTableCutShort", [] { return changed(cut(8 + 1024 - 100)); },
                   "colour table is cut short"},
        DamagedBmp{"PixelsOverTheHeaders",
                   [] { return changed([](Bytes& f) { set32(f, offset_at, 54); }); },
                   "overlap the headers"},
        DamagedBmp{"PixelsPastTheEnd",
                   [] { return changed([](Bytes& f) { set32(f, offset_at, 0xFFFFFFF0u); }); },
                   "past its end"},
        DamagedBmp{"RunPastItsRow",
                   [] {
                       return rle_file(3, 2, {5, 1, 0, 1});
                   },
                   "passes the end of its row"},
        DamagedBmp{"LiteralPastItsRow",
                   [] {
                       return rle_file(3, 2, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1});
                   },
                   "passes the end of its row"},
        DamagedBmp{"RunPastTheLastRow",
                   [] {
                       return rle_file(3, 1, {0, 0, 1, 1, 0, 1});
                   },
                   "passes the end of its row"},
        DamagedBmp{"MovePastTheEdge",
                   [] {
                       return rle_file(3, 2, {0, 2, 5, 0, 0, 1});
                   },
                   "passes the picture's edge"},
        DamagedBmp{"CompressedCutShort",
                   [] {
                       return rle_file(3, 2, {3, 1, 0, 0, 0, 3, 1});
                   },
                   "compressed pixels are cut short"},
        DamagedBmp{"CompressedTopDown",
                   [] {
                       return rle_file(3, -2, {0, 1});
                   },
                   "must be stored bottom-up"},
        // 1 GiB of pixels claimed by 4 bytes: refused before it is allocated.
        DamagedBmp{"CompressedFarTooSmall",
                   [] {
                       return rle_file(16384, 16384, {0, 0, 0, 1});
                   },
                   "compressed pixels are cut short"},
        DamagedBmp{"SmallerImageSize",
                   [] { return changed([](Bytes& f) { set32(f, image_size_at, 4); }); },
                   "smaller image size"}),
    [](const auto& info) { return std::string(info.param.what); });
