// The archive builder: archives built from pictures and packed streams, and archives with one
// item's images replaced, read back by FSUarchive: every item loads as it was meant to, pictures
// draw back pixel for pixel, every image not replaced keeps its packed bytes; refusals.
#include "Exception.h"
#include "FSUarchive.h"
#include "FSUbuilder.h"
#include "FSUwriter.h"
#include "SampleUnits.h"
#include "TBitmap.h"
#include "TListBox.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the bytes to a temporary file and opens an archive on its path. `file` must stay declared
// before `archive`: members are built in that order, and the archive needs the path; they are
// destroyed in reverse, so the archive goes first.
struct Opened {
    explicit Opened(const Bytes& bytes)
        : file(bytes), archive(std::make_unique<FSUarchive>(file.wide().c_str())) {}
    TempFile file;
    std::unique_ptr<FSUarchive> archive;
};

// What load_item leaves for one item, with each image's spans taken out of the store, so that
// two loads compare equal when they draw the same whatever their store's layout.
struct ImageState {
    std::string name;
    int32_t y, rows, left, right;
    Bytes spans;
    bool operator==(const ImageState&) const = default;
};
// A loaded item as plain values, the stand fields being 0 when the item has no stand. The
// defaulted comparison takes in every field, so one added here joins the tests by itself.
struct ItemState {
    int32_t result;
    int32_t x_min, x_max, y_min, y_max, has_stand, stand_first, stand_count, frame_count,
        azimuth_count, slope_count;
    std::vector<ImageState> images;
    bool operator==(const ItemState&) const = default;
};

// Loads the item and copies out what the archive then holds. The item stays loaded in `a`
// afterwards, which some tests rely on for their drawings, while whatever was loaded before is
// gone.
ItemState state(FSUarchive& a, int32_t item) {
    ItemState s{a.load_item(item), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
    // A refused load leaves the rest at 0, so two refusals compare equal when their results do.
    if (s.result != 0) return s;
    s = {0,
         a.x_min,
         a.x_max,
         a.y_min,
         a.y_max,
         a.has_stand,
         a.has_stand ? a.stand_first : 0,
         a.has_stand ? a.stand_count : 0,
         a.frame_count,
         a.azimuth_count,
         a.slope_count,
         {}};
    for (int32_t i = 0; i < a.image_count; ++i) {
        const FSUimage& m = a.images[i];
        // Offset and size are used to cut the spans out but are not kept, since the same drawing
        // may lie elsewhere in another file's store.
        s.images.push_back({m.name, m.y, m.rows, m.left, m.right,
                            Bytes(a.spans + m.offset, a.spans + m.offset + m.size)});
    }
    return s;
}

// The packed bytes of every image of every item, read from the file plainly.
std::vector<std::vector<Bytes>> packed_images(const Bytes& f) {
    // This reads the layout on its own, without the builder's code, so an error there cannot hide
    // itself. It does no bounds checks and must be given well-formed files.
    const auto u32 = [&](size_t at) {
        // The top byte is widened before its shift, because a byte of 128 or more shifted by 24
        // would not fit an int.
        return uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24);
    };
    const auto i16 = [&](size_t at) { return int16_t(f[at] | f[at + 1] << 8); };
    std::vector<std::vector<Bytes>> out(u32(4));
    for (size_t i = 0; i < out.size(); ++i) {
        // Item entries start at byte 8 and take 9 bytes: 5 of name, then the offset of the image
        // table. For item 2 that offset is read at 8 + 18 + 5 = 31.
        const size_t table = u32(8 + 9 * i + 5);
        for (int k = 0; k < i16(table); ++k) {
            // The table begins with a 2-byte count. Each 9-byte entry after it has 3 bytes of
            // name, 4 of offset and 2 of packed length.
            const size_t entry = table + 2 + 9 * size_t(k);
            const size_t at = u32(entry + 3);
            out[i].push_back(Bytes(f.begin() + ptrdiff_t(at),
                                   f.begin() + ptrdiff_t(at + size_t(i16(entry + 7)))));
        }
    }
    return out;
}

// Draws one image of the item loaded last, with 254 as the background and 253 as the shadow, and
// joins the rows without any padding, in the form PlacedPicture takes. load_item must have
// succeeded before.
Bytes drawn(FSUarchive& a, int32_t index, int zoom) {
    TBitmap bitmap;
    EXPECT_EQ(a.render(index, &bitmap, zoom, 254, 253), 0);
    Bytes out;
    for (int32_t r = 0; r < bitmap.Height(); ++r)
        out.insert(out.end(), bitmap.ScanLine(r), bitmap.ScanLine(r) + bitmap.Width());
    return out;
}

// The same arguments must give the same bytes: the refusal cases work out offsets in one copy and
// patch them in another.
Bytes sample_file(int units, uint32_t seed) {
    return FSUwriter::archive_bytes(SampleUnits::archive(units, 3, 2, seed).archive);
}

// A picture of the frame w x h: random pixels in a band, transparent around it.
PlacedPicture picture(int32_t w, int32_t h, PictureOrigin origin, uint32_t seed) {
    std::mt19937 random(seed);
    PlacedPicture p{w, h, Bytes(size_t(w) * h, 254), origin};
    // For 30 x 20 the band is rows 5 to 14 and columns 1 to 27, so all four edges stay
    // transparent. Inside it about a third of the pixels are 254 as well, which breaks the rows
    // into several runs; the others may be 253, the shadow.
    for (int32_t r = h / 4; r < h - h / 4; ++r)
        for (int32_t c = 1; c < w - 2; ++c)
            p.pixels[size_t(r) * w + c] = uint8_t(random() % 3 == 0 ? 254 : random() % 254);
    return p;
}

// A list box that is its own list of strings: Items returns the object itself, so the lines
// fill_list adds end up in `lines`.
class Names : public TListBox, public TStrings {
public:
    TStrings* Items() override { return this; }
    void Clear() override { lines.clear(); }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Add(const std::wstring& line) override { lines.push_back(line); }
    std::vector<std::wstring> lines;
};

TEST(FSUbuilder, BuildsAnArchiveOfPicturesAndStreamsThatTheReaderReadsBack) {
    const auto unit = SampleUnits::archive(1, 2, 2, 5).archive.items[0];
    // The items cover a full 5-character name, a shorter one and one of a single letter whose item
    // has no images. The underscore at the end of TANK_ is not shown in the list, as the check of
    // the names below expects.
    std::vector<NewItem> items = {{"TANK_", {}}, {"JEEP", {}}, {"E", {}}};
    std::vector<PlacedPicture> pictures;
    for (int k = 0; k < 4; ++k) {
        // The widths are 30 and 31 in turn with one shared origin, so the item's frame takes the
        // larger and the narrower pictures must be filled up when drawn.
        pictures.push_back(picture(30 + k % 2, 20, {-15, -10}, uint32_t(k)));
        items[0].images.push_back({"A" + std::to_string(k) + "a", pictures.back()});
    }
    for (const FSUwriter::Image& image : unit.images)
        items[1].images.push_back({image.name, image.packed});
    size_t calls = 0;
    // The progress callback must come once per image across all items, counting from 1, with the
    // same total each time. The first item has 4 images, the second the fixture's, the third none.
    const Bytes file = FSUbuilder().build(items, 0x12345678, [&](size_t done, size_t total) {
        EXPECT_EQ(done, ++calls);
        EXPECT_EQ(total, 4 + unit.images.size());
    });
    EXPECT_EQ(calls, 4 + unit.images.size());

    Opened built(file);
    Names names;
    ASSERT_EQ(built.archive->fill_list(&names), 3);
    EXPECT_EQ(names.lines, (std::vector<std::wstring>{L"TANK", L"JEEP", L"E"}));
    // The number given to build is the first field of the file, little-endian, so the lowest byte
    // of 0x12345678 comes first.
    EXPECT_EQ(file[0], 0x78);
    // The pictures come back; their frames differ in width, so each is drawn at the left edge.
    ASSERT_EQ(built.archive->load_item(0), 0);
    for (int k = 0; k < 4; ++k) {
        const PlacedPicture& p = pictures[size_t(k)];
        Bytes want;
        for (int32_t r = 0; r < 20; ++r) {
            want.insert(want.end(), p.pixels.begin() + r * p.width,
                        p.pixels.begin() + (r + 1) * p.width);
            // Each row is filled on the right with background up to the frame's 31 columns: one
            // pixel for the pictures 30 wide, none for the others.
            want.resize(want.size() + 31 - size_t(p.width), 254);
        }
        EXPECT_EQ(drawn(*built.archive, k, 0), want) << "image " << k;
    }
    // The streams are stored as given and load as the fixture writer's archive of them does.
    EXPECT_EQ(packed_images(file)[1].size(), unit.images.size());
    for (size_t k = 0; k < unit.images.size(); ++k)
        EXPECT_EQ(packed_images(file)[1][k], unit.images[k].packed);
    // The same unit written by the fixture writer alone. It is item 0 there and item 1 in the
    // built file, so the comparison also shows that an item's place does not matter.
    Opened reference(FSUwriter::archive_bytes({0, {unit}}));
    EXPECT_EQ(state(*built.archive, 1), state(*reference.archive, 0));
    EXPECT_EQ(state(*built.archive, 2).images.size(), 0u);
}

TEST(FSUbuilder, ReplacingNothingReadsBackWithoutADifference) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        const Bytes original = sample_file(4, seed);
        // The seed is also the index of the item to replace, so it must stay below the 4 items of
        // the file. With no replacements given, that item too must come through unchanged.
        const Bytes copy = FSUbuilder().replace(original, int32_t(seed), {});
        EXPECT_EQ(copy, original) << "seed " << seed; // the fixture writer lays files out alike
        Opened a(original), b(copy);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(state(*a.archive, i), state(*b.archive, i)) << "item " << i;
    }
}

TEST(FSUbuilder, ReplacesTheGivenImagesAndCopiesEveryOtherOneByteForByte) {
    const Bytes original = sample_file(4, 9);
    Opened before(original);
    ASSERT_EQ(before.archive->load_item(2), 0);
    const FSUarchive& a = *before.archive;
    // The maxima are exclusive, so their difference is the size of the frame. These values are
    // copied here because `a` is the live archive, and the later calls of state load other items
    // into it.
    const PictureOrigin origin{a.x_min, a.y_min};
    const int32_t w = a.x_max - a.x_min, h = a.y_max - a.y_min;
    const PlacedPicture p1 = picture(w, h, origin, 1), p4 = picture(w, h, origin, 4);
    // The name X serves to make the stream and is not passed on; replace takes the image's index
    // and keeps the name the file has.
    const Bytes stream = FSUwriter::image("X", Bytes{1, 0, 1, 0, 7}).packed;

    // The images are given as 4, 1, 3 on purpose: their order must not matter. Pictures and a
    // ready-made stream are mixed in one call.
    const Bytes file = FSUbuilder().replace(original, 2, {{4, p4}, {1, p1}, {3, stream}});
    Opened after(file);
    const auto old_packed = packed_images(original), new_packed = packed_images(file);
    ASSERT_EQ(new_packed.size(), 4u);
    const auto replaced = [](size_t i, size_t k) { return i == 2 && (k == 1 || k == 3 || k == 4); };
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; k < old_packed[i].size(); ++k) {
            if (!replaced(i, k)) {
                EXPECT_EQ(new_packed[i][k], old_packed[i][k]) << "item " << i << " image " << k;
            }
        }
    EXPECT_EQ(new_packed[2][3], stream);
    // The packed bytes were compared above; this compares what the reader makes of them, so a
    // wrong offset or count beside the right bytes would show too.
    for (int32_t i : {0, 1, 3})
        EXPECT_EQ(state(*after.archive, i), state(*before.archive, i)) << "item " << i;

    // These calls also bring item 2 back into both archives after the loop above has left item 3
    // there. The drawings at the end of the test need that, so they must stay after this line.
    const ItemState old_item = state(*before.archive, 2), new_item = state(*after.archive, 2);
    ASSERT_EQ(new_item.result, 0);
    EXPECT_EQ(new_item.x_min, old_item.x_min);
    EXPECT_EQ(new_item.x_max, old_item.x_max);
    for (size_t k = 0; k < old_item.images.size(); ++k) {
        EXPECT_EQ(new_item.images[k].name, old_item.images[k].name);
        if (!replaced(2, k)) {
            EXPECT_EQ(new_item.images[k], old_item.images[k]);
        }
    }
    // The pictures cover the whole frame and the frame has not moved, so they can be compared
    // without any filling.
    EXPECT_EQ(drawn(*after.archive, 1, 0), p1.pixels);
    EXPECT_EQ(drawn(*after.archive, 4, 0), p4.pixels);
}

TEST(FSUbuilder, ReplacingAnItemByItsOwnDrawingsDrawsItExactlyAsBefore) {
    // As replacing with the files an export just wrote: each image drawn in the item's frame
    // with background 254 and shadow 253, encoded at the item's origin.
    const Bytes original = sample_file(3, 21);
    Opened before(original);
    for (int32_t item = 0; item < 3; ++item) {
        ASSERT_EQ(before.archive->load_item(item), 0);
        FSUarchive& a = *before.archive;
        std::vector<ImageReplacement> all;
        for (int32_t k = 0; k < a.image_count; ++k)
            all.push_back(
                {k, PlacedPicture{
                        a.x_max - a.x_min, a.y_max - a.y_min, drawn(a, k, 0), {a.x_min, a.y_min}}});
        // The replacements hold copies of the drawings, so loading items anew, here or in
        // `before`, cannot change them.
        Opened after(FSUbuilder().replace(original, item, all));
        ASSERT_EQ(after.archive->load_item(item), 0);
        ASSERT_EQ(before.archive->load_item(item), 0);
        EXPECT_EQ(after.archive->x_min, a.x_min);
        EXPECT_EQ(after.archive->x_max, a.x_max);
        EXPECT_EQ(after.archive->y_min, a.y_min);
        EXPECT_EQ(after.archive->y_max, a.y_max);
        // The pictures were taken at zoom 0. Drawing at zoom 1 as well shows that the new images
        // hold the same at both zooms, not just the pixels they were made from.
        for (int32_t k = 0; k < a.image_count; ++k)
            for (int zoom = 0; zoom < 2; ++zoom)
                EXPECT_EQ(drawn(*after.archive, k, zoom), drawn(a, k, zoom))
                    << "item " << item << " image " << k << " zoom " << zoom;
    }
}

// Items whose drawings no image can carry over the whole frame: a row drawn at its x modulo 256
// (x 250 beside an x_min of -200 is drawn at column 194), and a box taller than an image holds.
struct OddItem {
    const char* name;
    std::vector<FSUwriter::Unpacked> images;
};

// One row with a single run of four pixels from column x, in four colours that follow each other,
// so a shift by even one column changes the drawing.
FSUwriter::Row row_at(int32_t x, uint8_t colour) {
    return {x, {{colour, uint8_t(colour + 1), uint8_t(colour + 2), uint8_t(colour + 3)}}, {}};
}

class FSUbuilderOddItem : public ::testing::TestWithParam<OddItem> {};

// The drawings of the odd item are fed back in three ways: packed into a new archive, replacing
// all images, and replacing the first alone. Each result must draw as the original does at both
// zooms and have the same frame.
TEST_P(FSUbuilderOddItem, PacksAndReplacesFromItsDrawingsAsItWas) {
    FSUwriter::Item unit{"ODD__", {}};
    for (size_t k = 0; k < GetParam().images.size(); ++k)
        unit.images.push_back(
            FSUwriter::image("A" + std::to_string(k) + "a", GetParam().images[k]));
    const Bytes original = FSUwriter::archive_bytes({0, {unit}});
    Opened before(original);
    ASSERT_EQ(before.archive->load_item(0), 0);
    FSUarchive& a = *before.archive;
    // This draws from the item loaded in `a`, so item 0 must be loaded whenever it is called. Each
    // call makes a picture of its own.
    const auto drawing = [&](int32_t k) {
        return PlacedPicture{
            a.x_max - a.x_min, a.y_max - a.y_min, drawn(a, k, 0), {a.x_min, a.y_min}};
    };
    NewItem item{"ODD__", {}};
    std::vector<ImageReplacement> all;
    for (int32_t k = 0; k < a.image_count; ++k) {
        item.images.push_back({a.images[k].name, drawing(k)});
        all.push_back({k, drawing(k)});
    }
    // An ASSERT in here leaves the lambda alone, not the test, so the three ways are tried
    // independently; `how` tells which of them failed.
    const auto expect_as_before = [&](const Bytes& file, const std::string& how) {
        Opened after(file);
        ASSERT_EQ(after.archive->load_item(0), 0) << how;
        ASSERT_EQ(before.archive->load_item(0), 0);
        const FSUarchive& b = *after.archive;
        EXPECT_EQ(std::vector<int32_t>({b.x_min, b.x_max, b.y_min, b.y_max}),
                  std::vector<int32_t>({a.x_min, a.x_max, a.y_min, a.y_max}))
            << how;
        for (int32_t k = 0; k < a.image_count; ++k)
            for (int zoom = 0; zoom < 2; ++zoom)
                EXPECT_EQ(drawn(*after.archive, k, zoom), drawn(a, k, zoom))
                    << how << ", image " << k << ", zoom " << zoom;
    };
    expect_as_before(FSUbuilder().build({item}), "packed");
    expect_as_before(FSUbuilder().replace(original, 0, all), "all replaced");
    // Here a new image stands beside an old one that keeps its packed bytes, so both must still
    // agree on one frame for the item.
    expect_as_before(FSUbuilder().replace(original, 0, {{0, drawing(0)}}), "first replaced");
}

// In TallAndWide the row at x 200 lies 260 columns right of the x_min of -60 and so is drawn at
// column 260 - 256 = 4. In the tall items the rows run from -32768 to 32000, which is 64769 rows,
// more than a signed 16-bit count can hold. The first two differ in the height of their second
// image, one row against three with an empty one between.
INSTANTIATE_TEST_SUITE_P(
    Items, FSUbuilderOddItem,
    ::testing::Values(
        OddItem{"RowPast255ColumnsInOneRowItem",
                {{1, 0, {row_at(250, 10)}}, {1, 0, {row_at(-200, 20)}}}},
        OddItem{"RowPast255ColumnsWithRoomForMarks",
                {{1, 0, {row_at(250, 10)}}, {3, 0, {row_at(-200, 20), {}, row_at(-100, 30)}}}},
        OddItem{"TallerThanAnImage", {{1, -32768, {row_at(0, 10)}}, {1, 32000, {row_at(4, 20)}}}},
        OddItem{"TallAndWide",
                {{2, -32768, {row_at(200, 10), row_at(0, 40)}}, {1, 32000, {row_at(-60, 20)}}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    std::function<void()> run;
    const char* message;
};

class FSUbuilderRefusal : public ::testing::TestWithParam<Refusal> {};

// The whole message is compared, so a change of wording in the builder must be made in the table
// below too. FAIL returns from the test without throwing, and an exception of another type is not
// caught here but reported by gtest.
TEST_P(FSUbuilderRefusal, SaysWhy) {
    try {
        GetParam().run();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), GetParam().message);
    }
}

// An archive of one item with one image, so that exactly one thing about it can be wrong. The
// content is either a packed stream or a picture.
void build_one(std::string item, std::string image, ImageContent content) {
    FSUbuilder().build({{std::move(item), {{std::move(image), std::move(content)}}}});
}

// The sample file with the 32-bit field at `at` set to `value`.
Bytes with_u32(size_t at, uint32_t value) {
    // The bytes are written lowest first, as the file stores them. `at` is not checked and must
    // leave room for 4 bytes.
    Bytes f = sample_file(2, 3);
    for (int k = 0; k < 4; ++k)
        f[at + size_t(k)] = uint8_t(value >> (8 * k));
    return f;
}
Bytes with_u16(size_t at, uint16_t value) {
    Bytes f = sample_file(2, 3);
    f[at] = uint8_t(value);
    f[at + 1] = uint8_t(value >> 8);
    return f;
}
// The offset of an item's image table in the very file that with_u32 and with_u16 patch. The units
// and the seed must stay the same in all three, or the patches would land elsewhere.
size_t table_of_item(size_t i) {
    const Bytes f = sample_file(2, 3);
    const size_t e = 8 + 9 * i + 5;
    return size_t(f[e] | f[e + 1] << 8 | f[e + 2] << 16 | uint32_t(f[e + 3]) << 24);
}
// Nothing is to be replaced, so a refusal must come from reading the file itself. Several cases
// damage item #2 while item 0 is named, which shows that all items are checked.
void replace_in(const Bytes& file) {
    FSUbuilder().replace(file, 0, {});
}

// Held at namespace scope so that the lambdas below can use it without a capture.
const Bytes stream = {0, 1, 9, 32, 128};

// Messages count items and images from 1, the calls from 0. 8 + 9 + 5 is the table offset of item
// #2; in a table, 2 + 9 + 3 is the packed offset of image #2 and 2 + 7 the length of image #1. The
// huge offsets lie near the top of 32 bits: 0xFFFFFFFE plus the 2 bytes of a count wraps to 0, so
// a bounds check that adds in 32 bits would let it pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, FSUbuilderRefusal,
    ::testing::Values(
        Refusal{"ItemNameTooLong", [] { build_one("TANKS_", "A0a", stream); },
                "Cannot build the archive: the name \"TANKS_\" of item #1 does not have 1 to 5 "
                "characters."},
        Refusal{"ItemNameEmpty", [] { build_one("", "A0a", stream); },
                "Cannot build the archive: the name \"\" of item #1 does not have 1 to 5 "
                "characters."},
        Refusal{"ImageNameTooLong", [] { build_one("TANK", "A0ab", stream); },
                "Cannot build the archive: the name \"A0ab\" of an image of item #1 does not have "
                "1 to 3 characters."},
        Refusal{"EmptyStream", [] { build_one("TANK_", "A0a", Bytes{}); },
                "Cannot build the archive: the packed stream of image A0a of item #1 \"TANK\" has 0 "
                "bytes, not 1 to 32767."},
        Refusal{"StreamPast32767", [] { build_one("TANK_", "A0a", Bytes(32768, 0)); },
                "Cannot build the archive: the packed stream of image A0a of item #1 \"TANK\" has "
                "32768 bytes, not 1 to 32767."},
        Refusal{"PictureRefused",
                [] {
                    build_one("TANK_", "A0a", PlacedPicture{4, 1, Bytes(4, 1), {300, 0}});
                },
                "Cannot encode image A0a of item #1 \"TANK\": its left edge at column 300 lies right "
                "of column 256, where the reader starts every edge."},
        Refusal{"TooManyImages",
                [] {
                    // One more than the largest signed 16-bit number, which is what the table's
                    // count field can hold.
                    FSUbuilder().build(
                        {{"TANK", std::vector<NewImage>(32768, NewImage{"A0a", stream})}});
                },
                "Cannot build the archive: item #1 has 32768 images, more than the 32767 an item "
                "holds."},
        Refusal{"ShortFile", [] { replace_in(Bytes(7, 0)); },
                "Cannot replace images: the archive is damaged: it is shorter than its 8-byte "
                "header."},
        Refusal{"CountPastTheFile", [] { replace_in(with_u32(4, 0x7FFFFFFF)); },
                "Cannot replace images: the archive is damaged: its item count 2147483647 does "
                "not fit the file."},
        // A negative count holds no items, as the list shows it.
        Refusal{"NegativeCount", [] { replace_in(with_u32(4, 0xFFFFFFFF)); },
                "Cannot replace images: the archive has no item #1; it holds 0."},
        Refusal{"TablePastTheEnd", [] { replace_in(with_u32(8 + 9 + 5, 0xFFFFFFFE)); },
                "Cannot replace images: the archive is damaged: item #2 \"U001\" has its image "
                "table past the end."},
        Refusal{"NegativeImageCount", [] { replace_in(with_u16(table_of_item(0), 0xFFFF)); },
                "Cannot replace images: the archive is damaged: item #1 \"U000\" has an image table "
                "of -1 images that does not fit the file."},
        Refusal{"PackedPastTheEnd",
                [] { replace_in(with_u32(table_of_item(1) + 2 + 9 + 3, 0xFFFFFFF0)); },
                "Cannot replace images: the archive is damaged: item #2 \"U001\", image #2: its "
                "packed bytes do not lie inside the file."},
        Refusal{"PackedLengthZero", [] { replace_in(with_u16(table_of_item(0) + 2 + 7, 0)); },
                "Cannot replace images: the archive is damaged: item #1 \"U000\", image #1: its "
                "packed bytes do not lie inside the file."},
        Refusal{"NoSuchItem", [] { FSUbuilder().replace(sample_file(2, 3), 2, {}); },
                "Cannot replace images: the archive has no item #3; it holds 2."},
        Refusal{"NoSuchImage",
                [] {
                    // Index 9 is the first past the end, the item having images 0 to 8.
                    FSUbuilder().replace(sample_file(2, 3), 1, {{9, stream}});
                },
                "Cannot replace images: item #2 \"U001\" has no image #10; it holds 9."},
        Refusal{"ImageGivenTwice",
                [] {
                    // Giving an image twice is refused even when both contents are the same.
                    FSUbuilder().replace(sample_file(2, 3), 1, {{2, stream}, {2, stream}});
                },
                "Cannot replace images: image #3 of item #2 \"U001\" is given twice."}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries of a stranger's file that name one range, or ranges that overlap (each a byte after
// the one before), are written with their bytes once: the copy is no larger than the file, and
// every entry reads back the very bytes it named. (Before, each entry had a copy of its own.)
TEST(FSUbuilder, RangesThatEntriesShareOrOverlapAreWrittenOnce) {
    Bytes file = sample_file(2, 3);
    const size_t table = table_of_item(1);
    const int32_t count = int32_t(file[table] | file[table + 1] << 8);
    // Three images are the least that give both kinds: the second overlaps the first and the third
    // shares its range.
    ASSERT_GE(count, 3);
    const size_t first = table + 2;
    const uint32_t at = uint32_t(file[first + 3] | file[first + 4] << 8 | file[first + 5] << 16 |
                                 uint32_t(file[first + 6]) << 24);
    for (int32_t k = 1; k < count; ++k) {
        // The entries start at the first one's offset plus 0, 1, 0, 3, 0, 5 and so on: even ones
        // share its start, odd ones begin k bytes later. The lengths stay as they were, so ranges
        // with the same start may still end at different places.
        const uint32_t shifted = at + uint32_t(k % 2 == 0 ? 0 : k); // shared, or overlapping
        for (int b = 0; b < 4; ++b)
            file[first + 9 * size_t(k) + 3 + size_t(b)] = uint8_t(shifted >> (8 * b));
    }
    // The test goes through the file twice, reading the entries, writing them and reading the copy
    // again, so it compares the bytes each entry names and not the offsets, which may differ.
    const FSUwriter::Archive read = FSUbuilder::read_packed(file, "test");
    const Bytes copy = FSUwriter::archive_bytes(read);
    EXPECT_LE(copy.size(), file.size());
    const FSUwriter::Archive back = FSUbuilder::read_packed(copy, "test");
    ASSERT_EQ(back.items.size(), read.items.size());
    for (size_t i = 0; i < read.items.size(); ++i) {
        ASSERT_EQ(back.items[i].images.size(), read.items[i].images.size());
        for (size_t k = 0; k < read.items[i].images.size(); ++k)
            EXPECT_EQ(Bytes(back.items[i].images[k].packed), Bytes(read.items[i].images[k].packed))
                << i << "/" << k;
    }
    // Replacing an image of the other item keeps them so.
    EXPECT_LE(FSUbuilder().replace(file, 0, {}).size(), file.size());
}

} // namespace
