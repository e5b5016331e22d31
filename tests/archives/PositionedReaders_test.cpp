// The positioned readers the thumbnail uses, each against the whole-file reader of its format as
// the reference: FSUfile's one-item archive decodes an item's first images to the very spans
// FSUarchive gives for them, and FSmembers finds what FSarchive::find finds, byte for byte.
#include "FSUfile.h"
#include "FSmembers.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FSarchive.h"
#include "FSwriter.h"
#include "SampleUnits.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

// The spans and records of the first `n` images of the item `archive` has loaded.
struct FirstImages {
    std::vector<FSUimage> records;
    Bytes spans;
};

FirstImages first(const FSUarchive& archive, int32_t n) {
    FirstImages out;
    for (int32_t i = 0; i < n; ++i) {
        FSUimage image = archive.images[i];
        out.spans.insert(out.spans.end(), archive.spans + image.offset,
                         archive.spans + image.offset + image.size);
        image.offset = 0; // where the spans sit differs
        out.records.push_back(image);
    }
    return out;
}

bool same(const FSUimage& a, const FSUimage& b) {
    return std::memcmp(a.name, b.name, 4) == 0 && a.y == b.y && a.rows == b.rows &&
           a.left == b.left && a.right == b.right && a.size == b.size;
}

TEST(FSUfile, FirstImagesDecodeAsTheWholeFileDoesOnRandomArchives) {
    std::mt19937 random(11);
    for (int round = 0; round < 6; ++round) {
        SampleUnits::Archive sample =
            SampleUnits::archive(4, 1 + int(random() % 8), 1 + int(random() % 3), random());
        sample.archive.items.push_back({"EMPTY", {}, {}, {}});
        const TempFile file(FSUwriter::archive_bytes(sample.archive));
        const FSUfile parts(file.path());
        ASSERT_EQ(parts.item_count(), 5);
        for (int32_t item = 0; item < parts.item_count(); ++item) {
            FSUarchive whole(file.path());
            ASSERT_EQ(whole.load_item(item), 0);
            const int32_t n = std::min<int32_t>(whole.image_count, 1 + int32_t(random() % 4));
            const std::unique_ptr<FSUarchive> some = parts.first_images(item, n);
            ASSERT_EQ(some->load_item(0), 0);
            ASSERT_EQ(some->image_count, n);
            const FirstImages want = first(whole, n), got = first(*some, n);
            EXPECT_EQ(got.spans, want.spans) << "item " << item;
            for (int32_t i = 0; i < n; ++i)
                EXPECT_TRUE(same(got.records[size_t(i)], want.records[size_t(i)])) << item << i;
            EXPECT_EQ(parts.item_name(item), item == 4 ? "EMPTY" : "U00" + std::to_string(item));
        }
    }
}

// The thumbnail never reads what it does not draw: later items may be damaged, and an item far
// into a sparse file costs no more than one near its start.
TEST(FSUfile, ReadsOnlyTheItemAskedFor) {
    FSUwriter::Archive archive = SampleUnits::archive(3, 2, 1, 5).archive;
    archive.items[2].table_offset = 0xFFFFFF00u; // past the end
    const TempFile file(FSUwriter::archive_bytes(archive));
    const FSUfile parts(file.path());
    EXPECT_EQ(parts.first_images(1, 1)->load_item(0), 0);
    EXPECT_THROW(parts.first_images(2, 1), Exception);
    EXPECT_THROW(parts.first_images(3, 1), Exception); // no such item
}

TEST(FSmembers, FindsWhatFSarchiveFindsByteForByte) {
    std::mt19937 random(3);
    const std::vector<std::string> names = {"A.PAL", "AZ", "A_",         "B.PAL",     "b_.x",
                                            "C",     "D1", "SYSTEM.PAL", "UNITS.PAL", "_"};
    for (size_t n = 0; n <= names.size(); ++n) {
        std::vector<FSmember> members;
        for (size_t i = 0; i < n; ++i)
            members.push_back({names[i], SampleUnits::random_bytes(random() % 40, random())});
        const TempFile file(fs_write(members));
        FSarchive whole(file.c_path());
        FSmembers parts(file.path());
        for (const char* name : {"a.pal", "AZ", "A_", "B.PAL", "B_.X", "c", "D1", "system.pal",
                                 "UNITS.PAL", "_", "MISSING", ""}) {
            const FSentry* want = whole.find(name);
            const FSentry* got = parts.find(name, 64);
            ASSERT_EQ(got == nullptr, want == nullptr) << name << " among " << n;
            if (want == nullptr) continue;
            EXPECT_STREQ(got->full_name, want->full_name);
            EXPECT_STREQ(got->name, want->name);
            EXPECT_STREQ(got->ext, want->ext);
            EXPECT_EQ(got->offset, want->offset);
            ASSERT_EQ(got->size, want->size);
            EXPECT_EQ(Bytes(got->data, got->data + got->size),
                      Bytes(want->data, want->data + want->size));
            EXPECT_EQ(parts.find(name, size_t(want->size) - 1 + (want->size == 0))->data == nullptr,
                      want->size > 0)
                << "a member larger than asked for is not read";
        }
    }
}

} // namespace
