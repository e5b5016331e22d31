// Damaged archives: a small valid FSU archive and a small valid COMMON.FS, cut at every byte and
// with one byte changed at every position of their headers, directories and image tables. Each
// copy either loads and decodes, or fails with the readers' own result codes and messages.
// Run under ASan + UBSan, this also shows that none of them reads or writes out of bounds.
#include "FSUarchive.h"
#include "FSarchive.h"
#include "TestFiles.h"

#include "Exception.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "TListBox.h"
#include "Text.h"
#include "WriteFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One file per test, rewritten for every damaged copy.
class Scratch {
public:
    const std::string& write(const Bytes& bytes) const {
        write_file(file_.path(), bytes);
        return file_.path();
    }
    std::string damaged(const char* reader) const {
        return std::string("Can't load Quillmarsh ") + reader + " archive!\n File \"" +
               file_.path() + "\" is damaged.";
    }

private:
    TempFile file_{{}};
};

class CountingList : public TListBox, public TStrings {
public:
    TStrings* Items() override { return this; }
    void Clear() override { lines = 0; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Add(const std::wstring&) override { ++lines; }
    int32_t lines = -1;
};

// ---- FSU ----

Bytes sprite_pixels(int32_t w, int32_t h, uint8_t colour) {
    Bytes pixels(size_t(w) * h);
    for (int32_t i = 0; i < w * h; ++i)
        pixels[size_t(i)] = i % 5 == 1 ? 254 : i % 7 == 3 ? 253 : uint8_t(colour + i);
    return pixels;
}

FSUwriter::Image sprite_image(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
    return FSUwriter::image(name, FSUwriter::sprite(x, y, w, h, sprite_pixels(w, h, 130)));
}

// Two items, a moving unit with a standing image and a standing one, laid out by the writer:
// header, directory, then per item its image table followed by its packed images.
const Bytes& valid_fsu() {
    static const Bytes bytes = FSUwriter::archive_bytes(
        {0x12345678,
         {{"TANK_",
           {sprite_image("A0a", -2, 0, 7, 3), sprite_image("B0a", 3, 1, 6, 2),
            sprite_image("A1a", 0, -1, 9, 3), sprite_image("F0a", 1, 0, 5, 4)}},
          {"HUT\0_", {sprite_image("F0a", 250, 5, 8, 2)}}}});
    return bytes;
}

uint32_t u32_at(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

constexpr size_t fsu_items = 2;
size_t fsu_table(size_t item) {
    return u32_at(valid_fsu(), 8 + 9 * item + 5);
}
// One past the last byte of item i: where the next item's table starts, or the end of the file.
size_t fsu_item_end(size_t item) {
    return item + 1 < fsu_items ? fsu_table(item + 1) : valid_fsu().size();
}

struct FsuOutcome {
    std::string message;          // the constructor's, empty when it loaded
    std::vector<int32_t> results; // load_item of every item in turn, up to the first failure
    Bytes decoded;                // the span stores of the items loaded, one after another
};

// Checks that the row spans of every image lie back to back, `rows` of them each, exactly
// filling its `size`, and appends the store to `out`.
void take_spans(const FSUarchive& a, Bytes& out) {
    int64_t at = 0;
    for (int32_t i = 0; i < a.image_count; ++i) {
        const FSUimage& image = a.images[i];
        ASSERT_EQ(image.offset, at) << "image " << i;
        int64_t p = image.offset;
        const int64_t end = int64_t(image.offset) + image.size;
        for (int32_t r = 0; r < image.rows; ++r) {
            ASSERT_LE(p + 2, end) << "image " << i << " row " << r;
            p += 2 + a.spans[p + 1];
        }
        ASSERT_EQ(p, end) << "image " << i;
        at = end;
    }
    ASSERT_EQ(at, a.spans_len);
    ASSERT_LE(a.spans_len, a.spans_cap);
    if (a.spans_len > 0) out.insert(out.end(), a.spans, a.spans + a.spans_len);
}

FsuOutcome open_fsu(const Scratch& file, const Bytes& bytes) {
    FsuOutcome outcome;
    const std::wstring path = widen(file.write(bytes));
    try {
        FSUarchive archive(path.c_str());
        CountingList list;
        const int32_t items = archive.item_count;
        EXPECT_EQ(archive.fill_list(&list), items);
        EXPECT_EQ(list.lines, std::max(items, 0));
        for (int32_t i = 0; i < items; ++i) {
            const int32_t result = archive.load_item(i);
            outcome.results.push_back(result);
            EXPECT_GE(result, 0);
            EXPECT_LE(result, 4);
            if (result != 0) {
                // Released: nothing left to list or load.
                EXPECT_EQ(archive.data, nullptr);
                EXPECT_EQ(archive.images, nullptr);
                EXPECT_EQ(archive.fill_list(&list), 0);
                EXPECT_EQ(archive.load_item(0), 1);
                break;
            }
            take_spans(archive, outcome.decoded);
        }
    } catch (const Exception& e) {
        outcome.message = e.Message();
    }
    return outcome;
}

TEST(DamagedFsu, TheValidArchiveLoadsEveryItem) {
    Scratch file;
    const FsuOutcome outcome = open_fsu(file, valid_fsu());
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.results, (std::vector<int32_t>{0, 0}));
    EXPECT_FALSE(outcome.decoded.empty());
}

// A cut in the header or directory is refused at once; a cut further on fails with 3 at the
// first item whose bytes it takes, every item before it loading whole.
TEST(DamagedFsu, EveryCutFailsAtTheFirstItemItTakesBytesFrom) {
    Scratch file;
    const Bytes& valid = valid_fsu();
    for (size_t cut = 0; cut < valid.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const FsuOutcome outcome = open_fsu(file, Bytes(valid.begin(), valid.begin() + cut));
        if (cut < 8 + 9 * fsu_items) {
            EXPECT_EQ(outcome.message, file.damaged("FSU"));
            continue;
        }
        std::vector<int32_t> expected;
        for (size_t i = 0; i < fsu_items; ++i) {
            expected.push_back(fsu_item_end(i) <= cut ? 0 : 3);
            if (expected.back() != 0) break;
        }
        EXPECT_EQ(outcome.message, "");
        EXPECT_EQ(outcome.results, expected);
    }
}

enum class FsuField { unread, item_name, image_name, other };

size_t fsu_image_count(size_t item) {
    const size_t table = fsu_table(item);
    return valid_fsu()[table] | valid_fsu()[table + 1] << 8;
}

// What the byte at `at` of the valid archive is, for the positions that are changed.
FsuField fsu_field(size_t at) {
    if (at < 4) return FsuField::unread;
    if (at < 8) return FsuField::other;
    if (at < 8 + 9 * fsu_items) return (at - 8) % 9 < 5 ? FsuField::item_name : FsuField::other;
    for (size_t i = 0; i < fsu_items; ++i) {
        const size_t entries = fsu_table(i) + 2;
        if (at >= entries && at < entries + 9 * fsu_image_count(i) && (at - entries) % 9 < 3)
            return FsuField::image_name;
    }
    return FsuField::other;
}

// The header, the directory and every image table.
std::vector<size_t> fsu_changed_positions() {
    std::vector<size_t> at;
    for (size_t p = 0; p < 8 + 9 * fsu_items; ++p)
        at.push_back(p);
    for (size_t i = 0; i < fsu_items; ++i)
        for (size_t p = fsu_table(i); p < fsu_table(i) + 2 + 9 * fsu_image_count(i); ++p)
            at.push_back(p);
    return at;
}

class DamagedFsuByte : public ::testing::TestWithParam<uint8_t> {};

// Names and the unread first word never stop a load; names of items do not even change what is
// decoded. Counts, offsets and lengths may make any result.
TEST_P(DamagedFsuByte, EachChangedByteLoadsOrFailsWithAResultCode) {
    Scratch file;
    const FsuOutcome valid = open_fsu(file, valid_fsu());
    for (size_t at : fsu_changed_positions()) {
        SCOPED_TRACE("byte " + std::to_string(at));
        Bytes bytes = valid_fsu();
        bytes[at] ^= GetParam();
        const FsuOutcome outcome = open_fsu(file, bytes);
        switch (fsu_field(at)) {
        case FsuField::unread:
        case FsuField::item_name:
            EXPECT_EQ(outcome.message, "");
            EXPECT_EQ(outcome.results, valid.results);
            EXPECT_EQ(outcome.decoded, valid.decoded);
            break;
        case FsuField::image_name:
            EXPECT_EQ(outcome.message, "");
            EXPECT_EQ(outcome.results, valid.results);
            break;
        case FsuField::other:
            if (!outcome.message.empty()) {
                EXPECT_EQ(outcome.message, file.damaged("FSU"));
            }
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, DamagedFsuByte, ::testing::Values(0xFF, 0x80, 0x01));

// ---- COMMON.FS ----

const Bytes& valid_fs() {
    static const Bytes bytes = fs_write({{"UNITS.PAL", {1, 2, 3, 4, 5}},
                                         {"SYSTEM.PAL", {6, 7, 8}},
                                         {"A", {9}},
                                         {"README.TXT", {10, 11}}});
    return bytes;
}
constexpr size_t fs_members = 4;
constexpr size_t fs_directory_end = 4 + 21 * fs_members;

// Loads the archive and, when it loads, checks that every member lies inside the data area,
// whose size the file's length gives. Returns the exception's message, empty when it loaded.
std::string open_fs(const Scratch& file, const Bytes& bytes) {
    try {
        FSarchive archive(file.write(bytes).c_str());
        const int64_t area = int64_t(bytes.size()) - (4 + 21 * int64_t(archive.entry_count));
        for (int32_t i = 0; i < archive.entry_count; ++i) {
            const FSentry& e = archive.entries[i];
            EXPECT_GE(e.offset, 0) << "entry " << i;
            EXPECT_GE(e.size, 0) << "entry " << i;
            EXPECT_LE(int64_t(e.offset) + e.size, area) << "entry " << i;
            EXPECT_EQ(e.data, archive.data + e.offset) << "entry " << i;
        }
        archive.find("UNITS.PAL");
        archive.find("system.pal");
        return "";
    } catch (const Exception& e) {
        return e.Message();
    }
}

TEST(DamagedFs, EveryCutIsReportedDamaged) {
    Scratch file;
    const Bytes& valid = valid_fs();
    ASSERT_EQ(open_fs(file, valid), "");
    for (size_t cut = 0; cut < valid.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        EXPECT_EQ(open_fs(file, Bytes(valid.begin(), valid.begin() + cut)), file.damaged("FS"));
    }
}

class DamagedFsByte : public ::testing::TestWithParam<uint8_t> {};

// A changed name byte (the names here are short, so each keeps its zero) still loads; a changed
// count, offset or size loads with every member in bounds or is reported damaged.
TEST_P(DamagedFsByte, EachChangedByteLoadsInBoundsOrIsReportedDamaged) {
    Scratch file;
    for (size_t at = 0; at < fs_directory_end; ++at) {
        SCOPED_TRACE("byte " + std::to_string(at));
        Bytes bytes = valid_fs();
        bytes[at] ^= GetParam();
        const std::string message = open_fs(file, bytes);
        if (at >= 4 && (at - 4) % 21 < 13) {
            EXPECT_EQ(message, "");
        } else if (!message.empty()) {
            EXPECT_EQ(message, file.damaged("FS"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, DamagedFsByte, ::testing::Values(0xFF, 0x80, 0x01));

} // namespace
