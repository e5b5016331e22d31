// PngReader: what PngWriter writes reads back index for index; interlaced files read as well;
// a table of damaged and foreign files, each refused with a message naming the file, none of
// them allocating the pixels a hostile header asks for.
#include "Exception.h"
#include "PngRead.h"
#include "PngReader.h"
#include "PngWriter.h"
#include "TBitmap.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// PNG stores its numbers with the high byte first: 300 becomes 0, 0, 1, 44. The shift must be
// signed, as the loop ends when it drops below zero.
void put_be32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// A PNG file made by hand: the header fields as given, a PLTE of 256 greys when `plte`, and
// `raw` (filter bytes and rows, as the image's passes need them) deflated into one IDAT.
Bytes make_png(uint32_t width, uint32_t height, int depth, int colour, int interlace,
               const Bytes& raw, bool plte = true) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(colour), 0, 0, uint8_t(interlace)});
    put_png_chunk(out, "IHDR", ihdr);
    if (plte) {
        Bytes colours;
        for (int i = 0; i < 256; ++i)
            colours.insert(colours.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
        put_png_chunk(out, "PLTE", colours);
    }
    uLongf size = compressBound(uLong(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    put_png_chunk(out, "IDAT", packed);
    put_png_chunk(out, "IEND", {});
    return out;
}

// 3 x 2 palette pixels 1..6, each row with filter None.
Bytes small_png() {
    return make_png(3, 2, 8, 3, 0, {0, 1, 2, 3, 0, 4, 5, 6});
}

} // namespace

TEST(PngReader, ReadsBackWhatPngWriterWritesIndexForIndex) {
    std::mt19937 random(7);
    for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {64, 48}, {300, 2}, {2, 257}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf8bit);
        bitmap.SetWidth(w);
        bitmap.SetHeight(h);
        // The fixed seed gives the same pixels on every run. About a quarter are forced to 254, so
        // that runs of the transparent index occur among the random ones.
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                bitmap.ScanLine(r)[c] = random() % 4 == 0 ? 254 : uint8_t(random());
        const Bytes file = PngWriter(bitmap.ColorTable(), 136).encode(bitmap);
        const IndexedImage image = PngReader::read(file, "x.png");
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        // The pixels read back are packed without padding, so row r starts at r * w; the bitmap's
        // own rows are reached through ScanLine. The size checks above keep these ranges inside
        // the vector.
        for (int32_t r = 0; r < h; ++r)
            ASSERT_EQ(Bytes(image.pixels.begin() + r * w, image.pixels.begin() + (r + 1) * w),
                      Bytes(bitmap.ScanLine(r), bitmap.ScanLine(r) + w))
                << "row " << r;
    }
}

TEST(PngReader, ReadsHandMadeAndInterlacedFiles) {
    EXPECT_EQ(PngReader::read(small_png(), "s.png").pixels, (Bytes{1, 2, 3, 4, 5, 6}));
    // 2 x 2 in Adam7: pass 1 holds (0,0), pass 6 (1,0), pass 7 the whole second row.
    const Bytes adam7 = make_png(2, 2, 8, 3, 1, {0, 10, 0, 11, 0, 12, 13});
    const IndexedImage image = PngReader::read(adam7, "i.png");
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (Bytes{10, 11, 12, 13}));
}

// The file is a function, so its bytes are built when the case runs and not while the tests are
// being registered. The field what becomes the test's name unchanged and may hold only letters,
// digits and underscores.
struct DamagedPng {
    const char* what;
    std::function<Bytes()> file;
    const char* message; // a part of the message after the file's name
};

class PngReaderRefuses : public testing::TestWithParam<DamagedPng> {};

TEST_P(PngReaderRefuses, WithAMessageNamingTheFile) {
    const Bytes file = GetParam().file();
    try {
        // Only an Exception counts as a refusal; any other type passes the handler and fails the
        // test.
        PngReader::read(file, "dir/A0a.png");
        FAIL() << "read";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find("Cannot read \"dir/A0a.png\". "), std::string::npos)
            << error.Message();
        EXPECT_NE(error.Message().find(GetParam().message), std::string::npos) << error.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PngReaderRefuses,
    testing::Values(
        DamagedPng{"Empty", [] { return Bytes{}; }, "not a PNG file"},
        DamagedPng{"NoSignature", [] { return Bytes(100, 'x'); }, "not a PNG file"},
        DamagedPng{"BmpFile", [] { return Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}; },
                   "not a PNG file"},
        DamagedPng{"CutInTheHeader",
                   [] {
                       Bytes f = small_png();
                       // The signature takes 8 bytes and the header chunk 25, so 20 bytes end just
                       // after the width.
                       f.resize(20);
                       return f;
                   },
                   "damaged"},
        DamagedPng{"CutInTheData",
                   [] {
                       Bytes f = small_png();
                       // Takes the 12 bytes of IEND, the 4 of the IDAT's CRC and the last 4 of its
                       // data, which are the checksum of the zlib stream.
                       f.resize(f.size() - 20);
                       return f;
                   },
                   "damaged"},
        DamagedPng{"NoEnd",
                   [] {
                       Bytes f = small_png();
                       // Removes exactly the IEND chunk: the pixels are complete, and the file is
                       // still refused.
                       f.resize(f.size() - 12);
                       return f;
                   },
                   "damaged"},
        DamagedPng{"BadCrc",
                   [] {
                       Bytes f = small_png();
                       f[f.size() - 13] ^= 1; // the IDAT's CRC
                       return f;
                   },
                   "damaged"},
        DamagedPng{"TooFewRows",
                   [] {
                       // The header promises three rows and the data holds one. Stream and CRC are
                       // intact, so it is the missing rows that cause the refusal.
                       return make_png(3, 3, 8, 3, 0, {0, 1, 2, 3});
                   },
                   "damaged"},
        DamagedPng{"NoPalette", [] { return make_png(3, 2, 8, 3, 0, Bytes(8), false); }, "damaged"},
        DamagedPng{"TrueColour",
                   [] {
                       return make_png(1, 1, 8, 2, 0, {0, 1, 2, 3}, false);
                   },
                   "not an 8-bit palette PNG (colour type 2, 8 bits)"},
        DamagedPng{"Grey",
                   [] {
                       // One byte per pixel, just as with a palette, but the values are shades and
                       // not indices, so the file is refused although it is well formed.
                       return make_png(1, 1, 8, 0, 0, {0, 1}, false);
                   },
                   "not an 8-bit palette PNG (colour type 0, 8 bits)"},
        DamagedPng{"FourBitPalette",
                   [] {
                       // At 4 bits the byte 0x12 holds both pixels, 1 and 2.
                       return make_png(2, 1, 4, 3, 0, {0, 0x12});
                   },
                   "not an 8-bit palette PNG (colour type 3, 4 bits)"},
        DamagedPng{"WiderThanTheLimit", [] { return make_png(70000, 1, 8, 3, 0, {0}); }, "damaged"},
        // Within libpng's limits per side, past ours in all: refused before any pixel memory.
        DamagedPng{"PastThePixelCap", [] { return make_png(60000, 60000, 8, 3, 0, {0}); },
                   "too large"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(PngReader, ReadFileNamesAMissingFile) {
    try {
        PngReader::read_file("/nonexistent/A0a.png");
        FAIL() << "read";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find("Cannot read \"/nonexistent/A0a.png\"."), std::string::npos)
            << error.Message();
    }
}

// small_png with `count` tEXt chunks before its data, as an editor that keeps notes writes it.
Bytes with_text_chunks(int count) {
    const Bytes plain = small_png();
    const size_t after_plte = 8 + 25 + 12 + 768; // signature, IHDR, PLTE
    Bytes out(plain.begin(), plain.begin() + ptrdiff_t(after_plte));
    for (int i = 0; i < count; ++i) {
        const std::string text = "Comment" + std::string(1, '\0') + "note " + std::to_string(i);
        put_png_chunk(out, "tEXt", Bytes(text.begin(), text.end()));
    }
    out.insert(out.end(), plain.begin() + ptrdiff_t(after_plte), plain.end());
    return out;
}

// A valid file with more text chunks than the reader keeps is refused saying which limit it met,
// not called damaged; one with fewer reads.
TEST(PngReader, ManyTextChunksAreRefusedNamingTheLimit) {
    EXPECT_EQ(PngReader::read(with_text_chunks(100), "A0a.png").pixels, Bytes({1, 2, 3, 4, 5, 6}));
    try {
        PngReader::read_picture(with_text_chunks(300), "dir/A0a.png");
        FAIL() << "read";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Cannot read \"dir/A0a.png\". It has more than 127 text or "
                                   "other ancillary chunks, the most this reader takes.");
    }
}

// The caller's size check sees the declared size first: a 1 KB file claiming 16384 x 16384
// palette pixels (the cap's worth) is refused by it before the 256 MiB of rows are taken.
TEST(PngReader, SizeCheckComesBeforeTheRows) {
    const Bytes liar = make_png(16384, 16384, 8, 3, 0, Bytes(16385, 0));
    ASSERT_LT(liar.size(), 2048u);
    int64_t seen_w = 0, seen_h = 0;
    EXPECT_THROW(PngReader::read_picture(liar, "A0a.png",
                                         [&](int64_t w, int64_t h) {
                                             seen_w = w;
                                             seen_h = h;
                                             throw Exception("does not fit");
                                         }),
                 Exception);
    EXPECT_EQ(seen_w, 16384);
    EXPECT_EQ(seen_h, 16384);
}
