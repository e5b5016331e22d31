// Tests of FSUarchive::load_item and get_image on archives made by the FSU writer: records,
// span store and its growth, bounds, grouping, every result code and the state it leaves.
#include "FSUarchive.h"
#include "TestFiles.h"

#include "FSUwriter.h"
#include "Heap.h"
#include "TListBox.h"
#include "Text.h"
#include "WriteFile.h"

#include "FSUchecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using FSUwriter::Archive;
using FSUwriter::Item;
using FSUwriter::Row;
using FSUwriter::Unpacked;
constexpr int32_t MiB = 1 << 20;

// The archive made from `bytes`, read from a file of its own that is removed afterwards.
class Opened {
public:
    // Members are initialised in the order they are declared, so the file is written before
    // FSUarchive is given its name, and on destruction the archive goes before its file. Swapping
    // the two fields would open a file that is not there yet.
    explicit Opened(const Bytes& bytes)
        : file_(bytes), archive_(std::make_unique<FSUarchive>(file_.wide().c_str())) {}
    explicit Opened(const Archive& archive) : Opened(FSUwriter::archive_bytes(archive)) {}
    FSUarchive& operator*() { return *archive_; }
    FSUarchive* operator->() { return archive_.get(); }

private:
    TempFile file_;
    std::unique_ptr<FSUarchive> archive_;
};

const std::array<uint8_t, 4> p10{10, 11, 12, 13};

// Each plain group adds four pixels, so the row decodes to one span of 4 * plain_groups pixels.
// row(12, 2) covers x 12 up to but not including 20.
Row row(int32_t x, size_t plain_groups) {
    return Row{x, std::vector<std::array<uint8_t, 4>>(plain_groups, p10), {}};
}

// The smallest image with pixels. It becomes 6 span bytes: the low byte of x, the length 4 and the
// four pixels. The right bound is x + 4 and the lower bound y + 1.
Unpacked one_row(int32_t x, int32_t y = 0) {
    return Unpacked{1, y, {row(x, 1)}, {}};
}

Item item_of(std::string name, std::vector<FSUwriter::Image> images) {
    return Item{std::move(name), std::move(images), {}, {}};
}

Archive archive_of(std::vector<Item> items) {
    return Archive{0, std::move(items), {}};
}

// Returns a copy, so the result can still be compared after another load has replaced the store.
// The checks are EXPECT because the ASSERT macros need a function returning void; a refused image
// is reported and then gives an empty vector.
Bytes spans_of(const FSUarchive& a, int32_t index) {
    const FSUimage* image = nullptr;
    EXPECT_EQ(a.get_image(index, &image), 0);
    if (image == nullptr) return {};
    return Bytes(a.spans + image->offset, a.spans + image->offset + image->size);
}

TEST(FSUload, DecodesEveryImageIntoRecordsSpansAndBounds) {
    Opened a(archive_of(
        {item_of("TANK_", {FSUwriter::image("A0a", Unpacked{2, 5, {row(10, 1), row(12, 2)}, {}}),
                           FSUwriter::image("B0a", Unpacked{0, -2, {row(30, 1)}, {}}),
                           FSUwriter::image("C0a", one_row(-3, 20))})}));
    ASSERT_EQ(a->load_item(0), 0);
    ASSERT_EQ(a->image_count, 3);
    const FSUimage* r = a->images;
    EXPECT_STREQ(r[0].name, "A0a");
    EXPECT_EQ(r[0].y, 5);
    EXPECT_EQ(r[0].rows, 2);
    EXPECT_EQ(r[0].left, 10);
    EXPECT_EQ(r[0].right, 20);
    EXPECT_EQ(r[0].offset, 0);
    // Each row costs two bytes, x and length, plus its pixels: 2 + 4 for the first row and 2 + 8
    // for the second. The right bound of 20 comes from the second row, 12 + 8, as the first ends
    // at 14.
    EXPECT_EQ(r[0].size, 16);
    // 0 rows: no spans, but its y counts for both vertical bounds and its left of 256 for x_min.
    EXPECT_STREQ(r[1].name, "B0a");
    EXPECT_EQ(r[1].y, -2);
    // The data does hold a row at x = 30, but the header declares 0 rows, so that record is not
    // converted and left keeps its start value.
    EXPECT_EQ(r[1].left, 256);
    EXPECT_EQ(r[1].right, 0);
    EXPECT_EQ(r[1].offset, 16);
    EXPECT_EQ(r[1].size, 0);
    EXPECT_EQ(r[2].left, -3);
    EXPECT_EQ(r[2].right, 1);
    EXPECT_EQ(r[2].offset, 16);
    EXPECT_EQ(a->spans_len, 22);
    EXPECT_EQ(spans_of(*a, 0),
              (Bytes{10, 4, 10, 11, 12, 13, 12, 8, 10, 11, 12, 13, 10, 11, 12, 13}));
    // A span keeps the low 8 bits of x, so -3 is stored as 253. The full value survives in the
    // record's left bound.
    EXPECT_EQ(spans_of(*a, 2), (Bytes{253, 4, 10, 11, 12, 13}));
    EXPECT_EQ(a->x_min, -3);
    EXPECT_EQ(a->x_max, 20);
    EXPECT_EQ(a->y_min, -2);
    // The lower bound is the largest y + rows: 5 + 2 = 7, -2 + 0 = -2 and 20 + 1 = 21. Like right
    // and x_max, it is one past the last row.
    EXPECT_EQ(a->y_max, 21);
}

// One item and the box it must give. The name also becomes part of the test's name, so it must be
// unique in its list and made of letters and digits.
struct BoundsCase {
    std::string name;
    std::vector<Unpacked> images;
    int32_t x_min, x_max, y_min, y_max;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the output
// would be a dump of the object's bytes.
std::ostream& operator<<(std::ostream& os, const BoundsCase& c) {
    return os << c.name;
}

class FSUbounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(FSUbounds, StartValuesTakePart) {
    const BoundsCase& c = GetParam();
    std::vector<FSUwriter::Image> images;
    for (const Unpacked& u : c.images)
        images.push_back(FSUwriter::image("A0a", u));
    Opened a(archive_of({item_of("X", images)}));
    ASSERT_EQ(a->load_item(0), 0);
    EXPECT_EQ(a->x_min, c.x_min);
    EXPECT_EQ(a->x_max, c.x_max);
    EXPECT_EQ(a->y_min, c.y_min);
    EXPECT_EQ(a->y_max, c.y_max);
}

// The item's minima start at 0x10000 and its maxima at 0, while an image's left starts at 256. A
// row at 300 therefore gives min(256, 300) = 256 on the left and 304 on the right. With -4 rows at
// y 10 the lower bound is 10 - 4 = 6, which is above y_min turned upside down: callers must cope
// with y_max < y_min.
INSTANTIATE_TEST_SUITE_P(
    Items, FSUbounds,
    testing::Values(
        BoundsCase{"NoImages", {}, 0x10000, 0, 0x10000, 0},
        BoundsCase{"OnlyAnImageWithoutGroups", {Unpacked{0, -2, {}, {}}}, 256, 0, -2, 0},
        BoundsCase{"RowRightOf256LeavesLeftAt256", {one_row(300, 7)}, 256, 304, 7, 8},
        BoundsCase{"NegativeRowsCountAsGiven", {Unpacked{-4, 10, {}, {}}}, 256, 0, 10, 6}),
    [](const testing::TestParamInfo<BoundsCase>& info) { return info.param.name; });

// An item without images is a success and not a failure, so the result is 0 and the counts are 0.
// get_image still refuses index 0, since it is not below image_count.
TEST(FSUload, EmptyItemLoads) {
    Opened a(archive_of({item_of("EMPTY", {})}));
    ASSERT_EQ(a->load_item(0), 0);
    EXPECT_EQ(a->image_count, 0);
    EXPECT_EQ(a->spans_len, 0);
    EXPECT_EQ(a->has_stand, 0);
    EXPECT_EQ(a->frame_count, 0);
    EXPECT_EQ(a->azimuth_count, 0);
    EXPECT_EQ(a->slope_count, 0);
    const FSUimage* image = nullptr;
    EXPECT_EQ(a->get_image(0, &image), 1);
}

// An image of `size` unpacked bytes declaring `rows` rows; when it has room, its first record is
// one plain group at x = 0, and zero bytes fill the rest.
struct Sized {
    // Counts the 4-byte header too, so a size of 4 is a header with no row data behind it.
    int32_t size;
    int32_t rows;
};

// The 12 bytes are the 4-byte header and 8 more for the record. With no declared rows the
// conversion reads no record, so whatever the size there is no span to expect.
bool has_record(Sized s) {
    return s.rows > 0 && s.size >= 12;
}

// What the conversion writes for it: the record's span and an empty span for every other row.
int32_t spans_size(Sized s) {
    // An empty span still takes its x and length bytes. {3000, 1} gives 2 + 4 = 6, {MiB, 3} gives
    // 6 + 4 = 10, and {4, 32767} gives 65534 because nothing but the row count drives it. Negative
    // row counts are taken as 0.
    return 2 * std::max(s.rows, 0) + (has_record(s) ? 4 : 0);
}

Bytes sized_image(Sized s) {
    // The header is built with the wanted row count and no rows, which lets the declared count
    // differ from what the data holds.
    Bytes bytes = FSUwriter::unpacked_bytes(Unpacked{s.rows, 0, {}, {}});
    if (has_record(s)) {
        const Bytes record = FSUwriter::unpacked_bytes(Unpacked{0, 0, {row(0, 1)}, {}});
        // The record comes from a separate image, whose own 4-byte header is skipped so that only
        // the row data is appended.
        bytes.insert(bytes.end(), record.begin() + 4, record.end());
    }
    bytes.resize(static_cast<size_t>(s.size), 0);
    return bytes;
}

struct GrowthCase {
    std::string name;
    std::vector<Sized> images;
    int32_t spans_cap;
    int32_t spans_len;
};

std::ostream& operator<<(std::ostream& os, const GrowthCase& c) {
    return os << c.name;
}

class FSUspanStore : public testing::TestWithParam<GrowthCase> {};

// Checks the capacity apart from the length: the capacity shows what was reserved before
// converting, the length what was really written. The per-image sizes then show that no image's
// share was miscounted.
TEST_P(FSUspanStore, GrowsInWholeSteps) {
    const GrowthCase& c = GetParam();
    std::vector<FSUwriter::Image> images;
    for (const Sized& s : c.images)
        images.push_back(FSUwriter::image("A0a", sized_image(s)));
    Opened a(archive_of({item_of("X", images)}));
    ASSERT_EQ(a->load_item(0), 0);
    EXPECT_EQ(a->spans_cap, c.spans_cap);
    EXPECT_EQ(a->spans_len, c.spans_len);
    // Growing keeps what the earlier images wrote.
    if (has_record(c.images[0])) {
        EXPECT_EQ(spans_of(*a, 0), (Bytes{0, 4, 10, 11, 12, 13}));
    }
    for (int32_t i = 0; i < a->image_count; ++i)
        EXPECT_EQ(a->images[i].size, spans_size(c.images[i]));
}

// Growth is reckoned from the whole size of the new image, not from the shortfall. With 6 bytes in
// a 1 MiB store, an image of MiB + 1 lacks only 7 bytes, yet it adds two steps and gives 3 MiB. In
// the case with 17 headers, 16 images write 1048544 bytes and leave 32 free, so the last one must
// grow the store although just 68 bytes were unpacked in all.
INSTANTIATE_TEST_SUITE_P(
    Items, FSUspanStore,
    testing::Values(
        GrowthCase{"FirstImageTakesOneStep", {{3000, 1}}, MiB, 6},
        GrowthCase{"SecondImageFits", {{3000, 1}, {3000, 1}}, MiB, 12},
        GrowthCase{"ExactStepGrowsByOneStep", {{3000, 1}, {MiB, 0}}, 2 * MiB, 6},
        GrowthCase{"OneByteMoreGrowsByTwoSteps", {{3000, 1}, {MiB + 1, 0}}, 3 * MiB, 6},
        // Rows whose records are in the data cost nothing beyond the unpacked size.
        GrowthCase{"ExactStepWithRowsGrowsByOneStep", {{3000, 1}, {MiB, 3}}, 2 * MiB, 6 + 10},
        GrowthCase{
            "OneByteMoreWithRowsGrowsByTwoSteps", {{3000, 1}, {MiB + 1, 3}}, 3 * MiB, 6 + 10},
        GrowthCase{"RowsInTheDataNeedNoMore", {{MiB - 1, 1}}, MiB, 6},
        // 17 headers declaring 32767 rows each write 17 x 65534 bytes from 17 x 4 unpacked:
        // growing by the unpacked sizes alone would overrun the store.
        GrowthCase{"RowsBeyondTheDataNeverOverrun", std::vector<Sized>(17, {4, 32767}), 2 * MiB,
                   17 * 65534}),
    [](const testing::TestParamInfo<GrowthCase>& info) { return info.param.name; });

struct GroupingCase {
    std::string name;
    std::vector<std::string> names;
    // stand_first and stand_count are compared only when has_stand is set; in the other cases
    // their zeros are placeholders and the test expects the earlier values to remain.
    int32_t has_stand, stand_first, stand_count, azimuth_count, frame_count, slope_count;
};

std::ostream& operator<<(std::ostream& os, const GroupingCase& c) {
    return os << c.name;
}

class FSUgrouping : public testing::TestWithParam<GroupingCase> {};

TEST_P(FSUgrouping, FollowsTheNames) {
    const GroupingCase& c = GetParam();
    // Every image has the same contents and only the names differ, so the counts can come from
    // nothing but the names. Packing once and copying also saves repeating the work for each name.
    const FSUwriter::Image tiny = FSUwriter::image("", one_row(0));
    std::vector<FSUwriter::Image> images;
    for (const std::string& name : c.names) {
        images.push_back(tiny);
        images.back().name = name;
    }
    Opened a(archive_of({item_of("X", images)}));
    a->stand_first = -7; // left alone without a standing group
    a->stand_count = -7;
    ASSERT_EQ(a->load_item(0), 0);
    EXPECT_EQ(a->has_stand, c.has_stand);
    EXPECT_EQ(a->stand_first, c.has_stand ? c.stand_first : -7);
    EXPECT_EQ(a->stand_count, c.has_stand ? c.stand_count : -7);
    EXPECT_EQ(a->azimuth_count, c.azimuth_count);
    EXPECT_EQ(a->frame_count, c.frame_count);
    EXPECT_EQ(a->slope_count, c.slope_count);
}

// Standing images run from the first name starting with a capital F to the end, whatever follows:
// A0a, F0a, B1a, F1a gives 3 from index 1. The images before them are divided by the azimuth count
// and a remainder is dropped, so 7 images with 3 azimuths make 2 frames. In the Slopes case three
// images share A0, and 6 / 3 gives 2 slopes, with no frames.
INSTANTIATE_TEST_SUITE_P(
    Items, FSUgrouping,
    testing::Values(
        GroupingCase{"MovingAndStanding",
                     {"A0a", "B0a", "C0a", "A1a", "B1a", "C1a", "F0a", "F1a"},
                     1,
                     6,
                     2,
                     3,
                     2,
                     0},
        GroupingCase{"MovingOnly", {"A0a", "B0a", "A1a", "B1a", "A2a", "B2a"}, 0, 0, 0, 2, 3, 0},
        GroupingCase{"Slopes", {"A0a", "A0b", "A0c", "B0a", "B0b", "B0c"}, 0, 0, 0, 3, 0, 2},
        GroupingCase{"PartFrameBeforeStanding",
                     {"A0a", "B0a", "C0a", "A1a", "B1a", "C1a", "A2a", "F0a"},
                     1,
                     7,
                     1,
                     3,
                     2,
                     0},
        GroupingCase{"PartFrameWithoutStanding", {"A0a", "B0a", "C0a", "A1a"}, 0, 0, 0, 3, 1, 0},
        GroupingCase{"StandingOnly", {"F0a", "F1a", "F2a"}, 1, 0, 3, 0, 0, 0},
        GroupingCase{"StandingFromTheFirstF", {"A0a", "F0a", "B1a", "F1a"}, 1, 1, 3, 1, 1, 0},
        GroupingCase{"LowerCaseFIsNotStanding", {"A0a", "B0a", "f1a", "f1b"}, 0, 0, 0, 2, 2, 0},
        GroupingCase{"FirstFrameNotZero", {"A1a", "B1a", "A2a"}, 0, 0, 0, 0, 0, 0},
        GroupingCase{"SingleSlopeImage", {"A0a"}, 0, 0, 0, 1, 0, 1},
        GroupingCase{"NoImages", {}, 0, 0, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<GroupingCase>& info) { return info.param.name; });

TEST(FSUload, ResultOneChangesNothing) {
    Opened a(archive_of({item_of("TANK_", {FSUwriter::image("A0a", one_row(3))})}));
    ASSERT_EQ(a->load_item(0), 0);
    const FSUimage* images = a->images;
    const uint8_t* spans = a->spans;
    // The archive has one item, so 1 is the first index past the end. The two extremes of int32_t
    // would show an index that is scaled or added to before it is checked.
    for (int32_t index : {-1, 1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)}) {
        EXPECT_EQ(a->load_item(index), 1);
        // Comparing the pointers, and not just the contents, shows that the loaded item was left
        // in place and not released and decoded again.
        EXPECT_EQ(a->images, images);
        EXPECT_EQ(a->spans, spans);
        EXPECT_EQ(a->image_count, 1);
        EXPECT_EQ(a->x_min, 3);
        EXPECT_EQ(spans_of(*a, 0), (Bytes{3, 4, 10, 11, 12, 13}));
    }
}

TEST(FSUload, EachLoadReplacesTheItemAndRepeatsExactly) {
    Opened a(archive_of(
        {item_of("A", {FSUwriter::image("A0a", one_row(3)), FSUwriter::image("B0a", one_row(4))}),
         item_of("B", {FSUwriter::image("F0a", one_row(-9, -1))})}));
    ASSERT_EQ(a->load_item(0), 0);
    // The copy must be taken now, because loading item 1 replaces the spans it is later compared
    // with.
    const Bytes first(a->spans, a->spans + a->spans_len);
    ASSERT_EQ(a->load_item(1), 0);
    EXPECT_EQ(a->image_count, 1);
    EXPECT_EQ(a->spans_len, 6);
    EXPECT_EQ(a->x_min, -9);
    EXPECT_EQ(a->y_min, -1);
    EXPECT_EQ(a->has_stand, 1);
    ASSERT_EQ(a->load_item(0), 0);
    EXPECT_EQ(Bytes(a->spans, a->spans + a->spans_len), first);
    // Shows that the bounds start afresh on each load. A minimum can only fall, so a leftover -9
    // from item B would win over 3.
    EXPECT_EQ(a->x_min, 3);
    EXPECT_EQ(a->has_stand, 0);
    EXPECT_EQ(a->stand_first, 0); // kept from item B
    EXPECT_EQ(a->stand_count, 1);
    EXPECT_EQ(a->azimuth_count, 1); // A0a, B0a: two slopes of one azimuth
    EXPECT_EQ(a->slope_count, 2);
}

TEST(FSUload, GetImageChecksTableIndexAndPlace) {
    Opened a(archive_of({item_of(
        "A", {FSUwriter::image("A0a", one_row(3)), FSUwriter::image("B0a", one_row(4))})}));
    const FSUimage* image = nullptr;
    EXPECT_EQ(a->get_image(0, &image), 1); // nothing loaded yet
    ASSERT_EQ(a->load_item(0), 0);
    EXPECT_EQ(a->get_image(-1, &image), 1);
    EXPECT_EQ(a->get_image(2, &image), 1);
    EXPECT_EQ(a->get_image(1, nullptr), 1);
    // The refused calls must leave the caller's pointer as it was, so a caller cannot take a new
    // value as a sign of success.
    EXPECT_EQ(image, nullptr);
    ASSERT_EQ(a->get_image(1, &image), 0);
    // The result points into the archive's own table and is not a copy, so it is of use only while
    // that table stays loaded.
    EXPECT_EQ(image, &a->images[1]);
    EXPECT_STREQ(image->name, "B0a");
}

// Variants of a good two-item archive, each damaged in one way.
struct FailureCase {
    std::string name;
    // Changes the description before it is turned into bytes, so the writer lays out the rest of
    // the archive as usual around the damaged field.
    std::function<void(Archive&)> damage;
    int32_t result;
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) {
    return os << c.name;
}

// The damage below is confined to item 0. Item 1 stays sound, so that it can be loaded first in
// the same archive.
Archive good_archive() {
    return archive_of({item_of("TANK_", {FSUwriter::image("A0a", one_row(3)),
                                         FSUwriter::image("B0a", one_row(4))}),
                       item_of("JEEP_", {FSUwriter::image("A0a", one_row(5))})});
}

class FSUfailure : public testing::TestWithParam<FailureCase> {};

TEST_P(FSUfailure, ReleasesTheArchive) {
    const FailureCase& c = GetParam();
    Archive archive = good_archive();
    c.damage(archive);
    Opened a(archive);
    // Loading a sound item first gives the archive a table and spans to release. Without it, a
    // failure that forgot the earlier item would pass unseen.
    ASSERT_EQ(a->load_item(1), 0); // an earlier item goes with the archive
    EXPECT_EQ(a->load_item(0), c.result);
    expect_released(*a);
}

// Codes 65, 300: a code above the next free one.
const Bytes bad_stream{0x00, 0x01, 0x09, 0x20, 0xCB, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Items, FSUfailure,
    testing::Values(
        FailureCase{"NegativeImageCount", [](Archive& a) { a.items[0].image_count = -1; }, 2},
        FailureCase{"TableBeyondTheFile", [](Archive& a) { a.items[0].table_offset = 0xFFFFFFFF; },
                    3},
        FailureCase{"TableCountWordCut",
                    [](Archive& a) {
                        // Places the table on the last byte, so its count starts inside the file
                        // and ends outside. Checking the start alone would let this through,
                        // unlike the case with offset 0xFFFFFFFF.
                        a.items[0].table_offset =
                            static_cast<uint32_t>(FSUwriter::archive_bytes(a).size() - 1);
                    },
                    3},
        FailureCase{"TableRunsPastTheEnd", [](Archive& a) { a.items[0].image_count = 30000; }, 3},
        FailureCase{"PackedLengthZero", [](Archive& a) { a.items[0].images[0].packed_length = 0; },
                    3},
        FailureCase{"PackedLengthNegative",
                    [](Archive& a) { a.items[0].images[0].packed_length = -1; }, 3},
        // The second image fails after the first filled the unpack buffer.
        FailureCase{"SecondPackedLengthZero",
                    [](Archive& a) { a.items[0].images[1].packed_length = 0; }, 3},
        FailureCase{"PackedOffsetBeyondTheFile",
                    [](Archive& a) { a.items[0].images[1].offset = 0xFFFFFFF0; }, 3},
        FailureCase{"PackedRangeRunsPastTheEnd",
                    [](Archive& a) {
                        // Only two bytes remain from this offset, fewer than the packed image
                        // needs. The start is valid, and it is the end of the range that must be
                        // checked.
                        a.items[0].images[1].offset =
                            static_cast<uint32_t>(FSUwriter::archive_bytes(a).size() - 2);
                    },
                    3},
        FailureCase{"DecoderFails", [](Archive& a) { a.items[0].images[1].packed = bad_stream; },
                    3},
        FailureCase{"UnpackedShorterThanHeader",
                    [](Archive& a) {
                        // Three bytes unpack without trouble but do not fill the 4-byte header, so
                        // the length must be checked before the header is read.
                        a.items[0].images[1] = FSUwriter::image("B0a", Bytes{1, 0, 0});
                    },
                    3},
        FailureCase{"UnpackedEmpty",
                    [](Archive& a) { a.items[0].images[0] = FSUwriter::image("A0a", Bytes{}); },
                    3}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(FSUload, AllocationFailuresGiveTheirResults) {
    const Bytes bytes = FSUwriter::archive_bytes(good_archive());
    long in_success;
    {
        Opened a(bytes);
        const long before = heap_allocations();
        ASSERT_EQ(a->load_item(1), 0);
        // Counting from after the archive is opened leaves out what the constructor allocates, so
        // the number is that of load_item alone.
        in_success = heap_allocations() - before;
    }
    {
        Opened a(bytes);
        heap_fail_nth(1); // the image table
        EXPECT_EQ(a->load_item(1), 2);
        // Disarms the failure before the checks, so that it cannot strike an allocation made
        // later.
        heap_fail_nth(0);
        expect_released(*a);
    }
    {
        Opened a(bytes);
        // The same bytes lead to the same sequence of allocations, so the count taken above names
        // the last one. Result 4 tells the span store apart from the image table, which gives 2.
        heap_fail_nth(in_success); // item 1 has one image: the span store comes last
        EXPECT_EQ(a->load_item(1), 4);
        heap_fail_nth(0);
        expect_released(*a);
    }
}

// Every allocation of a load, the span store growing with its contents included, fails once in
// turn: each gives a failure result and leaves nothing behind.
TEST(FSUload, EveryAllocationFailureReleases) {
    // The first image fills 6 bytes of a 1 MiB store and the second asks for another MiB, so the
    // store has to grow while it holds data. The third image then loads after the growth.
    std::vector<FSUwriter::Image> images{FSUwriter::image("A0a", sized_image({3000, 1})),
                                         FSUwriter::image("B0a", sized_image({MiB, 0})),
                                         FSUwriter::image("C0a", one_row(1))};
    const Bytes bytes = FSUwriter::archive_bytes(archive_of({item_of("X", images)}));
    std::set<int32_t> results;
    // n moves the failure one allocation further each round. Once n is larger than the number a
    // load makes, nothing fails, the load gives 0 and the loop ends.
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 10000);
        // Each round needs a new archive, since a failed load releases the one it worked on. It is
        // opened before the failure is armed, so the constructor's allocations are not counted.
        Opened a(bytes);
        heap_fail_nth(n);
        const int32_t result = a->load_item(0);
        heap_fail_nth(0);
        if (result == 0) {
            // Confirms that the store did grow in this load, and so that the growing was among the
            // allocations failed in earlier rounds.
            EXPECT_EQ(a->spans_cap, 2 * MiB);
            break;
        }
        results.insert(result);
        EXPECT_TRUE(result >= 2 && result <= 4) << "allocation " << n << " gave " << result;
        expect_released(*a);
    }
    // All three codes must have turned up, so the sweep cannot pass by stopping at one kind of
    // allocation.
    EXPECT_EQ(results, (std::set<int32_t>{2, 3, 4}));
}

} // namespace
