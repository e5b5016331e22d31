// Tests of FSarchive (loading, look-up, release, every message) and of the COMMON.FS writer.
#include "FSarchive.h"

#include "ByteWriter.h"
#include "Exception.h"
#include "FSwriter.h"
#include "Heap.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Loads the archive and drops it again at once. A file accepted by mistake gives "(loaded)", which
// then shows up as a mismatch with the expected message. A null path is allowed, as one of the
// tests needs it.
std::string load_error(const char* path) {
    try {
        FSarchive archive(path);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(loaded)";
}

// The same text is expected for every kind of damage, so it can't tell which check refused the
// file; DamageCase counts allocations to narrow that down.
std::string damaged(const char* path) {
    return std::string("Can't load Quillmarsh FS archive!\n File \"") + path + "\" is damaged.";
}

// Copies the member's bytes out of the archive's data area. The entry must not be null; a member
// of size 0 gives an empty vector.
Bytes member_bytes(const FSentry* entry) {
    return Bytes(entry->data, entry->data + entry->size);
}

} // namespace

// Builds the file by hand and compares it with fs_write first, so the tests that rely on the
// writer rest on a known layout: the count, 21 bytes per directory entry, then the data.
TEST(FSarchive, LoadsTheOneMemberFileByteForByte) {
    ByteWriter file;
    file.i32(1);
    for (char c : std::string("A.PAL"))
        file.u8(static_cast<uint8_t>(c));
    // The name field is 13 bytes wide: 5 characters and 8 zeros here.
    for (int i = 0; i < 8; ++i)
        file.u8(0);
    // Offsets in the file count from its start: 4 bytes of count and one entry of 21 make 25.
    file.i32(25);
    file.i32(3);
    file.raw(Bytes{7, 8, 9});
    EXPECT_EQ(fs_write({{"A.PAL", {7, 8, 9}}}), file.bytes());

    TempFile temp(file.bytes());
    FSarchive archive(temp.c_path());
    ASSERT_EQ(archive.entry_count, 1);
    const FSentry& entry = archive.entries[0];
    EXPECT_STREQ(entry.name, "A");
    EXPECT_STREQ(entry.ext, "PAL");
    EXPECT_STREQ(entry.full_name, "A.PAL");
    // After loading, the offset counts from the data area instead: 25 - 25 = 0.
    EXPECT_EQ(entry.offset, 0);
    EXPECT_EQ(entry.size, 3);
    // The entry points into the archive's own data block, so it is valid only as long as that
    // block.
    EXPECT_EQ(entry.data, archive.data);
    EXPECT_EQ(member_bytes(&entry), (Bytes{7, 8, 9}));
}

TEST(FSarchive, FindIgnoresCaseAndAnswersNoneForOtherNames) {
    TempFile temp(fs_write({{"UNITS.PAL", {1, 2}}, {"SYSTEM.PAL", {3}}, {"OTHER.DAT", {4, 5, 6}}}));
    FSarchive archive(temp.c_path());
    const FSentry* units = archive.find("UNITS.PAL");
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(archive.find("units.pal"), units);
    EXPECT_EQ(archive.find("Units.Pal"), units);
    EXPECT_EQ(member_bytes(units), (Bytes{1, 2}));
    EXPECT_EQ(member_bytes(archive.find("system.pal")), (Bytes{3}));
    // Near misses on purpose: a name without its extension, one character short, one too many, a
    // trailing space. A match on a prefix alone would let some of them through.
    for (const char* absent : {"UNITS", "UNITS.PA", "UNITS.PALX", "UNITS.PAL ", "", "ZZZ"})
        EXPECT_EQ(archive.find(absent), nullptr) << absent;
    EXPECT_EQ(archive.find(nullptr), nullptr);
}

// A released archive must still answer look-ups, with null, and bear a second release; its
// destructor runs after that as well.
TEST(FSarchive, ReleaseEmptiesTheArchiveAndMayBeRepeated) {
    TempFile temp(fs_write({{"UNITS.PAL", {1}}}));
    FSarchive archive(temp.c_path());
    archive.release();
    EXPECT_EQ(archive.entries, nullptr);
    EXPECT_EQ(archive.data, nullptr);
    EXPECT_EQ(archive.entry_count, 0);
    EXPECT_EQ(archive.find("UNITS.PAL"), nullptr);
    archive.release();
    EXPECT_EQ(archive.entries, nullptr);
}

// Names that a signed or lower-case comparison would order differently: the underscore sorts
// after the letters, bytes above 0x7F after everything else. Size 0 is the empty archive.
TEST(FSarchive, FindsEveryMemberOfDirectoriesOfEverySize) {
    // The list need not be in directory order, since fs_write sorts: "~" (0x7E) stands last here
    // but belongs before "\xE9".
    const std::vector<std::string> names = {"A.PAL", "AZ",   "A_",    "B.PAL",  "b_.x",   "C",
                                            "D1",    "D_1",  "E.E.E", "SYSTEM", "UNITS.", "Z",
                                            "_",     "\xE9", "\xE9Z", "~"};
    // Each size from 0 to 16 puts the middle and the ends of the search in other places, which
    // brings out errors of one at its bounds.
    for (size_t n = 0; n <= names.size(); ++n) {
        std::vector<FSmember> members;
        // Member i holds i + 1 bytes of value i, so no two members are alike and landing on a
        // neighbour is noticed.
        for (size_t i = 0; i < n; ++i)
            members.push_back({names[i], Bytes(i + 1, uint8_t(i))});
        TempFile temp(fs_write(members));
        FSarchive archive(temp.c_path());
        ASSERT_EQ(archive.entry_count, static_cast<int32_t>(n));
        for (size_t i = 0; i < n; ++i) {
            std::string lower = names[i];
            // tolower is undefined for negative values other than EOF, so bytes above 0x7F must
            // become unsigned first.
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<uint8_t>(c)));
            const FSentry* entry = archive.find(lower.c_str());
            ASSERT_NE(entry, nullptr) << names[i] << " among " << n;
            EXPECT_EQ(member_bytes(entry), Bytes(i + 1, uint8_t(i))) << names[i];
        }
        // The empty name and "\xFF" sort before and after every member, so the search has to run
        // off both ends.
        for (const char* absent : {"", "A", "AZ_", "B.PA", "MISSING", "\xFF"})
            EXPECT_EQ(archive.find(absent), nullptr) << absent << " among " << n;
    }
}

// Each member's single byte is its expected rank, so entry i must have both offset i and data i.
// Names keep the case they were given in; only the comparison folds it.
TEST(FSwriter, SortsByFoldedUnsignedBytesAndStoresDataInThatOrder) {
    TempFile temp(fs_write({{"\xE9", {6}},
                            {"b_", {5}},
                            {"A_", {3}},
                            {"B.PAL", {4}},
                            {"a.pal", {1}},
                            {"1", {0}},
                            {"AZ", {2}}}));
    FSarchive archive(temp.c_path());
    const std::vector<std::string> expected = {"1", "a.pal", "AZ", "A_", "B.PAL", "b_", "\xE9"};
    ASSERT_EQ(archive.entry_count, static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < archive.entry_count; ++i) {
        EXPECT_EQ(archive.entries[i].full_name, expected[i]);
        EXPECT_EQ(archive.entries[i].offset, i);
        EXPECT_EQ(archive.entries[i].data[0], i);
    }
    // The two names are equal once case is folded, so a look-up could not tell them apart.
    EXPECT_THROW(fs_write({{"A", {}}, {"a", {}}}), std::invalid_argument);
    // 13 characters fill the whole name field and leave no place for the closing zero.
    EXPECT_THROW(fs_write({{"ABCDEFGH.IJKL", {}}}), std::invalid_argument);
}

// The search probes entry 1 of three first and goes right for C, past where C really is.
TEST(FSarchive, OutOfOrderDirectoryMayMissAPresentMember) {
    // false keeps the members in the order given.
    TempFile temp(fs_write({{"C", {3}}, {"A", {1}}, {"B", {2}}}, false));
    FSarchive archive(temp.c_path());
    ASSERT_STREQ(archive.entries[0].full_name, "C");
    EXPECT_NE(archive.find("A"), nullptr);
    EXPECT_NE(archive.find("B"), nullptr);
    // C compares above A at entry 1 and above B at entry 2, and there the search ends; entry 0 is
    // never looked at.
    EXPECT_EQ(archive.find("C"), nullptr);
}

TEST(FSarchive, MembersMayBeEmptyAndEndAtTheFileEnd) {
    TempFile temp(fs_write({{"A.PAL", {1, 2, 3}}, {"Z.PAL", {}}}));
    FSarchive archive(temp.c_path());
    const FSentry* last = archive.find("Z.PAL");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->size, 0);
    EXPECT_EQ(last->offset, 3);
    // The data area is 3 bytes long, so this pointer is one past its end: valid to hold, but not
    // to read through.
    EXPECT_EQ(last->data, archive.data + 3);
}

// A name as stored and the two parts expected from it. Stored names have at most 12 characters,
// because the field also needs a closing zero.
struct NameCase {
    const char* stored;
    const char* name;
    const char* ext;
};

class FSarchiveNames : public testing::TestWithParam<NameCase> {};

TEST_P(FSarchiveNames, SplitsAtTheFirstDot) {
    const NameCase& c = GetParam();
    TempFile temp(fs_write({{c.stored, {9}}}));
    FSarchive archive(temp.c_path());
    ASSERT_EQ(archive.entry_count, 1);
    EXPECT_STREQ(archive.entries[0].full_name, c.stored);
    EXPECT_STREQ(archive.entries[0].name, c.name);
    EXPECT_STREQ(archive.entries[0].ext, c.ext);
    // Look-up uses the whole name, so "ABCDEFGHIJKL" is found although its name part is cut to
    // "ABCDEFGH".
    EXPECT_EQ(archive.find(c.stored), &archive.entries[0]);
}

// Parts longer than 8.3 are cut to fit name and ext; full_name keeps them whole.
INSTANTIATE_TEST_SUITE_P(FSarchive, FSarchiveNames,
                         testing::Values(NameCase{"SYSTEM.PAL", "SYSTEM", "PAL"},
                                         NameCase{"README", "README", ""},
                                         NameCase{"X.Y.Z", "X", "Y.Z"},
                                         NameCase{"ABCDEFGH.PAL", "ABCDEFGH", "PAL"},
                                         NameCase{".PAL", "", "PAL"}, NameCase{"A.", "A", ""},
                                         NameCase{"ABCDEFGHIJKL", "ABCDEFGH", ""},
                                         NameCase{"A.BCDEFGHIJK", "A", "BCD"}));

TEST(FSarchive, RaisesPathAndOpeningMessages) {
    // A null path is reported differently from an empty one, which is treated as a file that can't
    // be found.
    EXPECT_EQ(load_error(nullptr), "Can't load Quillmarsh FS archive! File path not defined.");
    EXPECT_EQ(load_error(""), "Can't load Quillmarsh FS archive!\n File \"\" not found.");
    EXPECT_EQ(load_error("/nonexistent-fsarchive-dir/COMMON.FS"),
              "Can't load Quillmarsh FS archive!\n File \"/nonexistent-fsarchive-dir/COMMON.FS\" "
              "not found.");
    // A folder opens on Linux but is no file to read: it is not found, and nothing stays open.
    const size_t before = open_files();
    EXPECT_EQ(load_error("/tmp"), "Can't load Quillmarsh FS archive!\n File \"/tmp\" not found.");
    EXPECT_EQ(open_files(), before);
}

// Allocation 1 is the directory, 2 the data area.
class FSarchiveMemory : public testing::TestWithParam<long> {};

TEST_P(FSarchiveMemory, FailedAllocationClosesTheFileAndRaises) {
    TempFile temp(fs_write({{"A.PAL", {1, 2, 3}}, {"B.PAL", {4}}}));
    const size_t files_before = open_files();
    // Armed right before the load, so the count starts with the archive's own blocks.
    heap_fail_nth(GetParam());
    EXPECT_EQ(load_error(temp.c_path()),
              "Can't load Quillmarsh FS archive! Memory allocation failed.");
    // Disarmed again, so that no later allocation is refused.
    heap_fail_nth(0);
    EXPECT_EQ(open_files(), files_before);
}

// Every value other than 1 is named "Data"; a third value would repeat that name, and gtest
// requires unique ones.
INSTANTIATE_TEST_SUITE_P(FSarchive, FSarchiveMemory, testing::Values(1L, 2L),
                         [](const auto& info) { return info.param == 1 ? "Directory" : "Data"; });

// One way to spoil the good file. damage edits the bytes in place and may change their number;
// allocations shows how far loading got before the refusal.
struct DamageCase {
    const char* label;
    long allocations; // a refused count sizes no block; a refused entry follows the directory's
    std::function<void(Bytes&)> damage;
    friend std::ostream& operator<<(std::ostream& out, const DamageCase& c) {
        return out << c.label;
    }
};

class FSarchiveDamaged : public testing::TestWithParam<DamageCase> {};

// Each row damages a good two-member file: count, directory of 2 × 21 bytes ending at 46, then
// A.PAL's 3 bytes at 46 and B.PAL's 2 bytes at 49, 51 bytes in all.
TEST_P(FSarchiveDamaged, RefusesTheFile) {
    Bytes file = fs_write({{"A.PAL", {1, 2, 3}}, {"B.PAL", {4, 5}}});
    // The cases write fixed positions such as 47 and 52 that make sense only for this exact size.
    ASSERT_EQ(file.size(), 51u);
    GetParam().damage(file);
    TempFile temp(file);
    const size_t files_before = open_files();
    // The counter runs on across tests, so only the difference counts.
    const long allocations_before = heap_allocations();
    EXPECT_EQ(load_error(temp.c_path()), damaged(temp.c_path()));
    EXPECT_EQ(open_files(), files_before);
    EXPECT_EQ(heap_allocations() - allocations_before, GetParam().allocations);
}

// Overwrites four bytes at a position and leaves the file's length as it is.
void put(Bytes& file, size_t at, int32_t value) {
    fs_put_i32(file, at, value);
}
// Entry 1 starts at 4 + 21 = 25. Its offset field follows the 13 name bytes, at 38, and its size
// field follows that, at 42.
constexpr size_t kOffset1 = fs_entry_at(1) + fs_offset_field;
constexpr size_t kSize1 = fs_entry_at(1) + fs_size_field;

// The first offset must be exactly 46, hence 45 and 47; a later one may not be below 46.
// MemberPastTheEnd ends at 49 + 3 = 52 in a file of 51 bytes. NegativeSize would end at 47, inside
// the file, so checking the end alone would not refuse it.
INSTANTIATE_TEST_SUITE_P(
    FSarchive, FSarchiveDamaged,
    testing::Values(
        DamageCase{"EmptyFile", 0, [](Bytes& f) { f.clear(); }},
        DamageCase{"CountCut", 0, [](Bytes& f) { f.resize(3); }},
        DamageCase{"DirectoryCut", 0, [](Bytes& f) { f.resize(fs_entry_at(1) + 10); }},
        DamageCase{"CountBeyondTheFile", 0, [](Bytes& f) { put(f, 0, 3); }},
        DamageCase{"NegativeCount", 0, [](Bytes& f) { put(f, 0, -1); }},
        DamageCase{"MostNegativeCount", 0, [](Bytes& f) { put(f, 0, INT32_MIN); }},
        DamageCase{"HugeCount", 0, [](Bytes& f) { put(f, 0, INT32_MAX); }},
        // 4 + 21 × 204522253 wraps to 21 in 32 bits, which would seem to fit.
        DamageCase{"CountWhoseDirectoryWraps", 0, [](Bytes& f) { put(f, 0, 204522253); }},
        DamageCase{"FirstOffsetPastTheDirectory", 1,
                   [](Bytes& f) { put(f, fs_entry_at(0) + fs_offset_field, 47); }},
        DamageCase{"FirstOffsetInsideTheDirectory", 1,
                   [](Bytes& f) { put(f, fs_entry_at(0) + fs_offset_field, 45); }},
        DamageCase{"LaterOffsetInsideTheDirectory", 1, [](Bytes& f) { put(f, kOffset1, 45); }},
        DamageCase{"MemberPastTheEnd", 1, [](Bytes& f) { put(f, kSize1, 3); }},
        DamageCase{"OffsetPastTheEnd", 1,
                   [](Bytes& f) {
                       put(f, kOffset1, 52);
                       // With size 0 the member has no bytes to read, and only its start at 52
                       // lies outside the file.
                       put(f, kSize1, 0);
                   }},
        // 49 + INT32_MAX wraps to a negative 32-bit sum, which would seem to end in time.
        DamageCase{"OffsetPlusSizeWraps", 1, [](Bytes& f) { put(f, kSize1, INT32_MAX); }},
        DamageCase{"NegativeSize", 1, [](Bytes& f) { put(f, kSize1, -2); }},
        DamageCase{"NameWithoutZero", 1,
                   [](Bytes& f) {
                       // Fills all 13 bytes of the name, so no zero is left to end it.
                       for (size_t k = 0; k < 13; ++k)
                           f[fs_entry_at(1) + k] = 'N';
                   }}),
    [](const auto& info) { return std::string(info.param.label); });
