// Tests of the row conversion of unpacked unit images (fsu_convert_rows) and of the unpacked
// image side of the FSU writer. Buffers are sized exactly, so the sanitizer build catches any
// read or write outside them.
#include "FSUspans.h"

#include "FSUwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using FSUwriter::MaskedGroup;
using FSUwriter::Row;
using FSUwriter::Unpacked;

// What convert hands back: spans is cut down to the bytes written, and result keeps the returned
// size, left and right, so a test can check the bytes and the numbers against each other.
struct Converted {
    Bytes spans;
    FSUrowSpans result;
};

// Takes a whole unpacked image and reads the row count back from its header, so the count a case
// declares reaches the conversion through the image bytes. The checks are EXPECT because a gtest
// ASSERT can't leave a function that returns a value.
Converted convert(const Bytes& unpacked) {
    FSUimageHeader header{};
    EXPECT_TRUE(fsu_read_header(unpacked.data(), static_cast<int32_t>(unpacked.size()), &header));
    const auto size = static_cast<int32_t>(unpacked.size());
    // The buffer gets exactly the promised room. For MaskedPixelsBecomeTransparent that is 4 + 4 +
    // 4 + 8 = 20 bytes (header, record head, plain group, masked group), of which 9 are written.
    Bytes out(static_cast<size_t>(fsu_spans_room(unpacked.data(), size, header.rows)));
    const FSUrowSpans r = fsu_convert_rows(unpacked.data(), size, header.rows, out.data());
    EXPECT_LE(static_cast<size_t>(r.size), out.size());
    out.resize(static_cast<size_t>(r.size));
    return {out, r};
}

// Builds one row record. Pixels come in groups of four, and the plain groups stand before the
// masked ones; with both lists empty the record has no groups at all.
Row plain_row(int32_t x, std::vector<std::array<uint8_t, 4>> plain,
              std::vector<MaskedGroup> masked = {}) {
    return Row{x, std::move(plain), std::move(masked)};
}

const std::array<uint8_t, 4> p10{10, 11, 12, 13};
// A mask byte of 0 draws its pixel, another value turns it into 254. This group becomes 20, 254,
// 22, 254, and at the end of a row the last 254 is dropped as well.
const MaskedGroup m20_partly{{20, 21, 22, 23}, {0, 5, 0, 5}};
const MaskedGroup m20_hidden{{20, 21, 22, 23}, {1, 2, 3, 4}};
const MaskedGroup m30_drawn{{30, 31, 32, 33}, {0, 0, 0, 0}};
// Only the first pixel is drawn, so trimming has to stop inside a group and not just between
// groups.
const MaskedGroup m40_first{{40, 41, 42, 43}, {0, 9, 9, 9}};

// One unpacked image and the expected conversion. The declared row count is separate from the
// records, so a case can declare more rows than it has data for, or fewer.
struct ConversionCase {
    std::string name;
    int32_t rows; // as the header declares
    // Goes into the image header only; the expected values below don't depend on it.
    int32_t y;
    std::vector<Row> records;
    Bytes tail; // raw bytes after the records
    // Expected output, row after row: one byte of x, one byte of length, then that many pixels.
    Bytes spans;
    // Smallest x among the rows that declare groups, even if no pixel of them is drawn; 256 if
    // there is no such row.
    int32_t left;
    // Largest x plus length over the rows read, with the length taken after trimming but before it
    // is cut to 255. It starts at 0, so it can't be negative.
    int32_t right;
};

// gtest prints a failing parameter with this operator; without it the report would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ConversionCase& c) {
    return os << c.name;
}

class FSUconversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(FSUconversion, GivesRowSpansAndExtent) {
    const ConversionCase& c = GetParam();
    const Converted got =
        convert(FSUwriter::unpacked_bytes(Unpacked{c.rows, c.y, c.records, c.tail}));
    EXPECT_EQ(got.spans, c.spans);
    EXPECT_EQ(got.result.size, static_cast<int32_t>(c.spans.size()));
    EXPECT_EQ(got.result.left, c.left);
    EXPECT_EQ(got.result.right, c.right);
}

// Used for long rows: 63 times {1, 2, 3, 4} is 252 pixels, and three more make the 255 that a
// length byte can hold.
Bytes repeat(Bytes unit, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// Lets an expected result be written one row per part. Mind the brackets: Bytes(8, 0) is eight
// zeros, that is four empty rows, while {8, 0} is the two bytes of an empty row at x 8.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The raw tails show the record layout: x in two bytes, low byte first, then the plain and the
// masked group counts. {4, 0, 1, 2} is x 4 with one plain group of 4 bytes and two masked groups
// of 8; only 7 bytes of the last one are there, so the row keeps 8 pixels and right is 4 + 8 = 12.
INSTANTIATE_TEST_SUITE_P(
    Rows, FSUconversion,
    testing::Values(
        ConversionCase{"MaskedPixelsBecomeTransparent",
                       1,
                       0,
                       {plain_row(0, {p10}, {m20_partly})},
                       {},
                       {0, 7, 10, 11, 12, 13, 20, 254, 22},
                       0,
                       7},
        ConversionCase{"HiddenMaskedGroupLeavesPlainPixels",
                       1,
                       0,
                       {plain_row(0, {p10}, {m20_hidden})},
                       {},
                       {0, 4, 10, 11, 12, 13},
                       0,
                       4},
        ConversionCase{"TrailingTransparentGroupsDropped",
                       1,
                       0,
                       {plain_row(2, {}, {m30_drawn, m40_first, m20_hidden})},
                       {},
                       {2, 5, 30, 31, 32, 33, 40},
                       2,
                       7},
        ConversionCase{"AllTransparentRowKeepsItsX",
                       1,
                       0,
                       {plain_row(5, {}, {m20_hidden, m20_hidden})},
                       {},
                       {5, 0},
                       5,
                       5},
        // A row without groups counts for right but not for left.
        ConversionCase{"RowWithoutGroups",
                       2,
                       0,
                       {plain_row(40, {}), plain_row(50, {p10})},
                       {},
                       {40, 0, 50, 4, 10, 11, 12, 13},
                       50,
                       54},
        ConversionCase{"PlainPixelsKeepShadowAndTransparentValues",
                       1,
                       0,
                       {plain_row(1, {{253, 254, 0, 255}})},
                       {},
                       {1, 4, 253, 254, 0, 255},
                       1,
                       5},
        ConversionCase{"RowsBeyondTheDataAreEmpty",
                       10,
                       0,
                       {plain_row(1, {p10}), plain_row(2, {p10}), plain_row(3, {p10}),
                        plain_row(4, {p10}), plain_row(5, {p10}), plain_row(6, {p10})},
                       {},
                       concat({{1, 4, 10, 11, 12, 13},
                               {2, 4, 10, 11, 12, 13},
                               {3, 4, 10, 11, 12, 13},
                               {4, 4, 10, 11, 12, 13},
                               {5, 4, 10, 11, 12, 13},
                               {6, 4, 10, 11, 12, 13},
                               Bytes(8, 0)}),
                       1,
                       10},
        ConversionCase{"LastRecordOfFourBytesIsEmptyRow",
                       2,
                       0,
                       {plain_row(3, {p10}), plain_row(30, {})},
                       {},
                       {3, 4, 10, 11, 12, 13, 0, 0},
                       3,
                       7},
        ConversionCase{"NegativeXStoredInEightBits",
                       1,
                       0,
                       {plain_row(-3, {p10})},
                       {},
                       {253, 4, 10, 11, 12, 13},
                       -3,
                       1},
        ConversionCase{"NoGroupsAnywhereKeepsLeftAt256",
                       2,
                       0,
                       {plain_row(7, {}), plain_row(9, {})},
                       {},
                       {7, 0, 0, 0}, // the second record is the last 4 bytes
                       256,
                       7},
        ConversionCase{"ZeroRowsWriteNothing", 0, 4, {plain_row(3, {p10})}, {}, {}, 256, 0},
        ConversionCase{"NegativeRowsWriteNothing", -2, 4, {plain_row(3, {p10})}, {}, {}, 256, 0},
        // Damaged records: the whole groups inside the data stay, every later row is empty.
        ConversionCase{"PlainGroupsCutAtTheEnd",
                       3,
                       0,
                       {plain_row(1, {p10})},
                       {8, 0, 2, 0, 50, 51, 52, 53, 60, 61},
                       {1, 4, 10, 11, 12, 13, 8, 4, 50, 51, 52, 53, 0, 0},
                       1,
                       12},
        ConversionCase{"MaskedGroupsCutAtTheEnd",
                       3,
                       0,
                       {},
                       concat({{4, 0, 1, 2},
                               {10, 11, 12, 13},
                               {20, 21, 22, 23, 0, 0, 0, 0},
                               {1, 2, 3, 4, 5, 6, 7}}),
                       {4, 8, 10, 11, 12, 13, 20, 21, 22, 23, 0, 0, 0, 0},
                       4,
                       12},
        ConversionCase{"NoWholeGroupInside", 2, 0, {}, {6, 0, 1, 0, 99}, {6, 0, 0, 0}, 6, 6},
        // The length byte holds 8 bits: the first 255 pixels stay, right counts all 256.
        ConversionCase{
            "LongRowKeepsFirst255Pixels",
            2,
            0,
            {plain_row(0, std::vector<std::array<uint8_t, 4>>(64, {1, 2, 3, 4})),
             plain_row(9, {p10})},
            {},
            concat({{0, 255}, repeat({1, 2, 3, 4}, 63), {1, 2, 3}, {9, 4}, {10, 11, 12, 13}}),
            0,
            256}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(FSUspans, HeaderNeedsFourBytes) {
    // Two signed 16-bit values, low byte first: 02 00 is 2 rows, FE FF is a y of -2.
    const Bytes bytes{0x02, 0x00, 0xFE, 0xFF};
    FSUimageHeader header{};
    EXPECT_FALSE(fsu_read_header(bytes.data(), 3, &header));
    EXPECT_FALSE(fsu_read_header(bytes.data(), 0, &header));
    // ASSERT, since the fields mean nothing if the header was refused.
    ASSERT_TRUE(fsu_read_header(bytes.data(), 4, &header));
    EXPECT_EQ(header.rows, 2);
    EXPECT_EQ(header.y, -2);
}

// The room is the unpacked size, and 2 bytes more only for each declared row beyond the data.
struct RoomCase {
    std::string name;
    Unpacked image;
    int64_t room;
};

std::ostream& operator<<(std::ostream& os, const RoomCase& c) {
    return os << c.name;
}

class FSUspansRoom : public testing::TestWithParam<RoomCase> {};

// Checks the promise from both sides: the exact room, and that the conversion stays within it. The
// declared count is passed directly here, while convert takes it from the header.
TEST_P(FSUspansRoom, CoversWhatTheConversionWrites) {
    const RoomCase& c = GetParam();
    const Bytes bytes = FSUwriter::unpacked_bytes(c.image);
    const int32_t size = static_cast<int32_t>(bytes.size());
    EXPECT_EQ(fsu_spans_room(bytes.data(), size, c.image.rows), c.room);
    EXPECT_LE(convert(bytes).result.size, c.room);
}

// A row in the data needs no extra room, because its 4-byte head shrinks to 2 bytes and its pixels
// never grow. CutRecord has room for 19 bytes and uses 12: 2 + 4 for the one whole group and 2 for
// each of three empty rows.
INSTANTIATE_TEST_SUITE_P(
    Images, FSUspansRoom,
    testing::Values(
        // A header and 3 records of 8 bytes: every row is in the data.
        RoomCase{"RowsInTheData",
                 {3,
                  0,
                  {plain_row(0, {{1, 2, 3, 4}}), plain_row(1, {{1, 2, 3, 4}}),
                   plain_row(2, {{1, 2, 3, 4}})},
                  {}},
                 4 + 3 * 8},
        RoomCase{"RowsBeyondTheData",
                 {10, 0, {plain_row(0, {{1, 2, 3, 4}}), plain_row(5, {{1, 2, 3, 4}})}, {}},
                 4 + 2 * 8 + 2 * 8},
        RoomCase{"OnlyAHeader", {32767, 0, {}, {}}, 4 + 2 * 32767},
        RoomCase{"NoRows", {0, 0, {plain_row(0, {{1, 2, 3, 4}})}, {}}, 4 + 8},
        RoomCase{"NegativeRows", {-5, 0, {plain_row(0, {{1, 2, 3, 4}})}, {}}, 4 + 8},
        // A record of 4 bytes at the very end is not read: its row is beyond the data.
        RoomCase{
            "ShortLastRecord", {2, 0, {plain_row(0, {{1, 2, 3, 4}}), Row{9}}, {}}, 4 + 8 + 4 + 2},
        // A record whose groups run past the end is read, cut; the rows after it are empty.
        RoomCase{"CutRecord", {4, 0, {}, {0, 0, 3, 0, 1, 2, 3, 4, 5}}, 4 + 9 + 2 * 3}),
    [](const testing::TestParamInfo<RoomCase>& info) { return info.param.name; });

// 32767 is the largest count a signed 16-bit field can hold.
TEST(FSUspans, HeaderOnlyImageWritesEveryRowEmpty) {
    // An image that is only a header declaring the most rows writes all of them.
    Unpacked image{32767, 0, {}, {}};
    const Converted got = convert(FSUwriter::unpacked_bytes(image));
    // Each row is x 0 and length 0, 65534 bytes in all; the room is 4 larger because it counts the
    // header.
    EXPECT_EQ(got.spans, Bytes(2 * 32767, 0));
}

// Sprites with holes, shadows and ragged edges go through the writer and the conversion; walking
// the row spans gives the sprite back, with only trailing transparent pixels missing.
TEST(FSUspans, SpriteRoundTrip) {
    // The fixed seed gives the same sprites on every run, so a failing trial number can be
    // repeated.
    std::mt19937 random(7);
    for (int trial = 0; trial < 20; ++trial) {
        const int width = 1 + static_cast<int>(random() % 70);
        const int height = 1 + static_cast<int>(random() % 40);
        Bytes pixels(static_cast<size_t>(width) * height);
        for (uint8_t& p : pixels) {
            const unsigned roll = random() % 10;
            // Three rolls in ten make a transparent pixel (254), one a shadow (253), the rest a
            // colour from 0 to 252, so the two special values come from the roll alone.
            p = roll < 3 ? 254 : roll == 3 ? 253 : static_cast<uint8_t>(random() % 253);
        }
        // From -10 to 9, so negative x is covered too. With widths up to 70 every column stays
        // below 128 and fits the signed byte read back below.
        const int x0 = static_cast<int>(random() % 20) - 10;
        const Converted got =
            convert(FSUwriter::unpacked_bytes(FSUwriter::sprite(x0, 3, width, height, pixels)));

        // Starting from all 254 means that pixels a row leaves out already match the transparent
        // ones of the sprite.
        Bytes drawn(pixels.size(), 254);
        size_t at = 0;
        int left = 256;
        int right = 0;
        for (int r = 0; r < height; ++r) {
            // The two head bytes must be inside the buffer before they are read; the pixels are
            // checked the same way once n is known.
            ASSERT_LE(at + 2, got.spans.size());
            // Back to a column of the sprite. The cast restores the sign: a stored 253 is x -3.
            const int x = static_cast<int8_t>(got.spans[at]) - x0;
            const int n = got.spans[at + 1];
            ASSERT_LE(at + 2 + n, got.spans.size());
            if (n > 0) {
                ASSERT_GE(x, 0);
                // A row that ran over the sprite's right edge, say with filler up to a full group
                // of four, would be caught here.
                ASSERT_LE(x + n, width);
                left = std::min(left, x + x0);
            }
            // Empty rows count for right but not for left, as in RowWithoutGroups. Adding x0 again
            // gives the stored x.
            right = std::max(right, x + x0 + n);
            for (int i = 0; i < n; ++i)
                drawn[static_cast<size_t>(r) * width + x + i] = got.spans[at + 2 + i];
            if (n > 0) {
                EXPECT_NE(got.spans[at + 1 + n], 254) << "trailing transparent kept";
            }
            at += 2 + n;
        }
        // Nothing may follow the last row.
        EXPECT_EQ(at, got.spans.size());
        EXPECT_EQ(drawn, pixels) << "trial " << trial;
        EXPECT_EQ(got.result.left, left);
        EXPECT_EQ(got.result.right, right);
    }
}

} // namespace
