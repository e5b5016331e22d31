// The image encoder: the row records it chooses, pictures it refuses, and the round trip that
// matters: picture -> encoder -> FSU archive -> FSUarchive::load_item -> render gives back every
// pixel in the picture's own frame, at both zooms, on random and sprite-like pictures.
#include "Exception.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "Heap.h"
#include "ImageEncoder.h"
#include "LZWdct.h"
#include "SampleUnits.h"
#include "TBitmap.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Picture {
    Picture(int32_t w, int32_t h, Bytes p) : width(w), height(h), pixels(std::move(p)) {}
    int32_t width;
    int32_t height;
    Bytes pixels;
    IndexedPicture view() const { return {width, height, pixels}; }
};

// The images of one item, each with its picture, all at one origin.
struct Drawn {
    PictureOrigin origin;
    std::vector<Picture> pictures;
};

// The archive of one item holding `packed`, loaded.
struct Loaded {
    explicit Loaded(const std::vector<Bytes>& packed) {
        FSUwriter::Item item{"UNIT_", {}};
        for (size_t i = 0; i < packed.size(); ++i)
            item.images.push_back({"A" + std::to_string(i % 10) + "a", packed[i]});
        file = std::make_unique<TempFile>(FSUwriter::archive_bytes({0, {item}}));
        archive = std::make_unique<FSUarchive>(file->wide().c_str());
        result = archive->load_item(0);
    }
    std::unique_ptr<TempFile> file;
    std::unique_ptr<FSUarchive> archive;
    int32_t result;
};

// The picture as the renderer must draw it with background 254 and shadow 253 (which keeps every
// index as it is), each pixel `scale` x `scale`.
Bytes scaled(const Picture& p, int scale) {
    Bytes out;
    for (int32_t r = 0; r < p.height * scale; ++r)
        for (int32_t c = 0; c < p.width * scale; ++c)
            out.push_back(p.pixels[size_t(r / scale) * p.width + c / scale]);
    return out;
}

Bytes rendered(FSUarchive& archive, int32_t index, int zoom) {
    TBitmap bitmap;
    EXPECT_EQ(archive.render(index, &bitmap, zoom, 254, 253), 0);
    Bytes out;
    for (int32_t r = 0; r < bitmap.Height(); ++r)
        out.insert(out.end(), bitmap.ScanLine(r), bitmap.ScanLine(r) + bitmap.Width());
    return out;
}

// Encodes, loads and draws every picture; every pixel and the frame must come back.
void expect_round_trip(const Drawn& drawn, const std::string& what) {
    ImageEncoder encoder;
    std::vector<Bytes> packed;
    for (const Picture& p : drawn.pictures)
        packed.push_back(encoder.encode("A0a", p.view(), drawn.origin));
    Loaded loaded(packed);
    ASSERT_EQ(loaded.result, 0) << what;
    FSUarchive& a = *loaded.archive;
    const Picture& first = drawn.pictures[0];
    EXPECT_EQ(a.x_min, drawn.origin.x) << what;
    EXPECT_EQ(a.x_max, drawn.origin.x + first.width) << what;
    EXPECT_EQ(a.y_min, drawn.origin.y) << what;
    EXPECT_EQ(a.y_max, drawn.origin.y + first.height) << what;
    for (size_t i = 0; i < drawn.pictures.size(); ++i)
        for (int zoom = 0; zoom < 2; ++zoom)
            ASSERT_EQ(rendered(a, int32_t(i), zoom), scaled(drawn.pictures[i], zoom + 1))
                << what << ", image " << i << ", zoom " << zoom;
}

// A random picture whose every row is one the reader can describe: its pixels lie in a window
// of at most 255 columns that starts at most at column 255. Pictures wider than 255 keep two
// empty rows: no row of pixels can reach both their left and their right edge, so each edge may
// need a row of its own.
Picture random_picture(std::mt19937& random, int32_t width, int32_t height) {
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    Picture p{width, height, Bytes(size_t(width) * height, 254)};
    const int empty_share = pick(0, 4); // in fifths
    const int hole_share = pick(0, 9);  // in tenths
    const int keep_empty = width > 255 ? pick(0, height - 2) : -2;
    for (int32_t r = 0; r < height && width > 0; ++r) {
        if (r == keep_empty || r == keep_empty + 1 || pick(0, 4) < empty_share) continue;
        const int32_t a = pick(0, std::min(width - 1, 255));
        const int32_t n = pick(1, std::min(255, width - a));
        for (int32_t c = a; c < a + n; ++c) {
            const int kind = pick(0, 9);
            p.pixels[size_t(r) * width + c] = kind < hole_share ? 254
                                              : kind == 9       ? 253
                                                                : uint8_t(pick(0, 252));
        }
    }
    return p;
}

TEST(ImageEncoder, RandomPicturesComeBackPixelForPixelInTheirFrame) {
    std::mt19937 random(18);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 400; ++round) {
        const bool wide = round % 10 == 0;
        const int32_t width = wide ? pick(256, 520) : pick(0, 80);
        const int32_t height = pick(wide ? 2 : 1, 40);
        Drawn drawn{{pick(-width, 256), pick(-height, 300)}, {}};
        for (int k = pick(1, 3); k > 0; --k)
            drawn.pictures.push_back(random_picture(random, width, height));
        expect_round_trip(drawn, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

TEST(ImageEncoder, SpritesComeBackAndPackNoLargerThanTheFixtureWriter) {
    std::mt19937 random(7);
    for (int unit = 0; unit < 12; ++unit) {
        const int size = 56 + 4 * (unit % 4);
        Drawn drawn{{-size / 2, -size / 2}, {}};
        size_t ours = 0, fixture = 0;
        for (int a = 0; a < 8; ++a) {
            Picture p{size, size, SampleUnits::sprite(unit, a, unit % 3, size, random)};
            ours += ImageEncoder().encode("A0a", p.view(), drawn.origin).size();
            fixture += FSUwriter::image(
                           "A0a", FSUwriter::sprite(-size / 2, -size / 2, size, size, p.pixels))
                           .packed.size();
            drawn.pictures.push_back(std::move(p));
        }
        expect_round_trip(drawn, "unit " + std::to_string(unit));
        EXPECT_LE(ours, fixture) << "unit " << unit;
    }
}

TEST(ImageEncoder, RowsAtTheLimitsOfTheRowSpanComeBack) {
    // 255 pixels in one row; a row from column 255 to 509; a row starting at 300, which the
    // encoder starts at 255 instead; edges at columns 256 and 0. The empty rows above and below
    // mark the edges the row cannot reach.
    const auto row_picture = [](int32_t width, int32_t from, int32_t to) {
        Picture p{width, 3, Bytes(size_t(width) * 3, 254)};
        for (int32_t c = from; c <= to; ++c)
            p.pixels[size_t(width) + c] = uint8_t(c % 200);
        return p;
    };
    expect_round_trip({{0, 0}, {row_picture(255, 0, 254)}}, "255 pixels");
    expect_round_trip({{-3, 5}, {row_picture(300, 20, 274)}}, "255 pixels from 20");
    expect_round_trip({{0, 0}, {row_picture(510, 255, 509)}}, "columns 255 to 509");
    expect_round_trip({{0, 0}, {row_picture(420, 300, 399)}}, "a row from column 300");
    expect_round_trip({{256, 0}, {row_picture(9, 1, 7)}}, "left edge at 256");
    expect_round_trip({{-9, -2}, {row_picture(9, 1, 7)}}, "right and bottom edges at 0");
    Picture full{253, 3, Bytes(253 * 3, 7)}; // every row full: a masked group ends each
    expect_round_trip({{0, 0}, {full}}, "full rows of 253");
}

struct Choice {
    const char* name;
    Picture picture;
    PictureOrigin origin;
    Bytes unpacked;
};

class ImageEncoderChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(ImageEncoderChoice, WritesTheseRowRecords) {
    const Choice& c = GetParam();
    EXPECT_EQ(ImageEncoder().unpack("A0a", c.picture.view(), c.origin), c.unpacked);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ImageEncoderChoice,
    ::testing::Values(
        Choice{"WholeGroupsArePlain",
               {4, 1, {1, 2, 3, 4}},
               {0, 0},
               {1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 4}},
        // The gap stays inside the plain groups as 254.
        Choice{"TransparentInsideARowIsPlain254",
               {8, 1, {1, 254, 254, 254, 2, 253, 4, 5}},
               {-2, 3},
               {1, 0, 3, 0, 0xFE, 0xFF, 2, 0, 1, 254, 254, 254, 2, 253, 4, 5}},
        // Three pixels padded to a whole group on the right, within the frame; the rows below the
        // last record are left to the reader's empty spans.
        Choice{
            "PaddedRightAndTrailingRowsOmitted",
            {8, 3, {1,   2,   3,   254, 254, 254, 254, 4,  /**/ 5, 6, 7, 254, 254, 254, 254, 254, //
                    254, 254, 254, 254, 254, 254, 254, 254}},
            {0, 0},
            {3, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 254, 254, 254, 254, 4, 0, 0, 1, 0, 5, 6, 7, 254}},
        // Padding on the right would pass the frame, on the left column 0: a masked group ends
        // the row. An empty row above marks the left edge, one below (written last, with a byte
        // after it so the reader takes it) the right edge.
        Choice{"MaskedTailAndEdgeMarks",
               {4, 3, {254, 254, 254, 254, /**/ 254, 7, 8, 254, /**/ 254, 254, 254, 254}},
               {10, -2},
               {3,  0, 0xFE, 0xFF,                                 //
                10, 0, 0,    1,    254, 254, 254, 254, 1, 1, 1, 1, //
                11, 0, 0,    1,    7,   8,   254, 254, 0, 0, 1, 1, //
                14, 0, 0,    0,    0}},
        Choice{"AllTransparent", {5, 2, Bytes(10, 254)}, {0, 0}, {2, 0,   0,   0,   0,   0, 0,
                                                                  1, 254, 254, 254, 254, 1, 1,
                                                                  1, 1,   5,   0,   0,   0, 0}},
        // One row for both edges: transparent pixels across the whole frame.
        Choice{"OneTransparentRowKeepsBothEdges",
               {5, 1, Bytes(5, 254)},
               {0, 0},
               {1, 0, 0, 0, 0, 0, 1, 1, 254, 254, 254, 254, 254, 254, 254, 254, 0, 1, 1, 1}},
        Choice{"NoRows", {7, 0, Bytes{}}, {1, 2}, {0, 0, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    Picture picture;
    PictureOrigin origin;
    const char* why;
};

class ImageEncoderRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ImageEncoderRefusal, NamesTheImageAndTheReason) {
    const Refusal& c = GetParam();
    try {
        ImageEncoder().encode("B3c", c.picture.view(), c.origin);
        FAIL() << "encoded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), std::string("Cannot encode image B3c: ") + c.why);
    }
}

Picture with_row(int32_t width, int32_t from, int32_t to) {
    Picture p{width, 1, Bytes(size_t(width), 254)};
    for (int32_t c = from; c <= to; ++c)
        p.pixels[size_t(c)] = 1;
    return p;
}

Picture noise(int32_t width, int32_t height) {
    return {width, height, SampleUnits::random_bytes(size_t(width) * height, 3)};
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ImageEncoderRefusal,
    ::testing::Values(
        Refusal{"RowOf256Pixels",
                with_row(256, 0, 255),
                {0, 0},
                "row 0 holds pixels from column 0 to column 255, more than the 255 one row can "
                "hold."},
        Refusal{"RowPastTheReach",
                with_row(600, 300, 510),
                {0, 0},
                "row 0 has its last pixel at column 510, past column 509, the farthest a row "
                "reaches from the item's left edge."},
        Refusal{"LeftEdgeUnmarkable",
                with_row(300, 1, 255),
                {0, 0},
                "its left edge cannot be kept: every row holds pixels, none at column 0, and none "
                "can reach it within 255 pixels."},
        Refusal{"RightEdgeUnmarkable",
                with_row(300, 0, 40),
                {0, 0},
                "its right edge cannot be kept: every row holds pixels, none in the last column, "
                "and none can reach it within 255 pixels."},
        Refusal{"PixelsDoNotMatchTheSize",
                {3, 2, Bytes(5, 1)},
                {0, 0},
                "the picture's pixels do not match its size of 3 x 2."},
        Refusal{"LeftEdgePast256",
                with_row(4, 0, 3),
                {257, 0},
                "its left edge at column 257 lies right of column 256, where the reader starts "
                "every edge."},
        Refusal{"RightEdgeBelow0",
                with_row(4, 0, 3),
                {-5, 0},
                "its right edge at column -1 lies left of column 0, where the reader starts every "
                "edge."},
        Refusal{"BottomEdgeAbove0",
                with_row(4, 0, 3),
                {0, -2},
                "its bottom edge at row -1 lies above row 0, where the reader starts every edge."},
        Refusal{"TopRowPast16Bits",
                with_row(4, 0, 3),
                {0, 40000},
                "its top row 40000 lies outside -32768 to 32767."},
        Refusal{"ColumnsPast16Bits",
                with_row(4, 0, 3),
                {-32770, 0},
                "its columns -32770 to -32766 pass -32768 to 32767."},
        Refusal{"TooManyRows",
                {1, 32768, Bytes(32768, 1)},
                {0, 0},
                "its 32768 rows are more than the 32767 an image holds."},
        Refusal{"PackedPastTheTableEntry",
                noise(200, 200),
                {0, 0},
                "it packs into 55068 bytes, more than the 32767 an image table entry holds."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
