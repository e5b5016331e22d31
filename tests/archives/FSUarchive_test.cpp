// Tests of the FSU container: loading the file with every message, the item list, release.
#include "FSUarchive.h"

#include "ByteWriter.h"
#include "Exception.h"
#include "FSUwriter.h"
#include "Heap.h"
#include "TListBox.h"
#include "Text.h"

#include "TestFiles.h"

#include "FSUchecks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the message of a failed load, or "(loaded)", which no expected message equals, so a load
// that wrongly succeeds also fails the comparison. The archive is gone before the function
// returns.
std::string load_error(const wchar_t* path) {
    try {
        FSUarchive archive(path);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(loaded)";
}

// The wording shared by the errors that name a file; only the ending differs. The path is the
// narrow UTF-8 form, even where the archive was given a wide one.
std::string message(const std::string& path, const char* end) {
    return "Can't load Quillmarsh FSU archive!\n File \"" + path + "\" " + end;
}

// Records every call, in order, and the lines it holds.
class RecordingList : public TListBox, public TStrings {
public:
    // The list is its own collection of strings, so calls to either interface land in one sequence
    // and their order can be compared.
    TStrings* Items() override { return this; }
    void Clear() override {
        calls.push_back(L"clear");
        lines.clear();
    }
    void BeginUpdate() override { calls.push_back(L"begin"); }
    void EndUpdate() override { calls.push_back(L"end"); }
    void Add(const std::wstring& line) override {
        calls.push_back(L"add " + line);
        lines.push_back(line);
    }

    // The calls keep the full history, while the lines hold just what the list would show now.
    // Clear() empties the lines but stays in the history.
    std::vector<std::wstring> calls;
    std::vector<std::wstring> lines;
};

// The items have a name and no images, which is enough for tests that read only the directory.
Bytes archive_of_names(const std::vector<std::string>& names) {
    FSUwriter::Archive archive;
    for (const std::string& name : names)
        archive.items.push_back({name, {}, {}, {}});
    return FSUwriter::archive_bytes(archive);
}

TEST(FSUarchiveLoad, ReadsTheWholeFileAndTheItemCount) {
    const Bytes bytes = archive_of_names({"TANK_", "JEEP_"});
    TempFile file(bytes);
    FSUarchive archive(file.wide().c_str());
    ASSERT_NE(archive.data, nullptr);
    EXPECT_EQ(archive.data_size, bytes.size());
    EXPECT_EQ(Bytes(archive.data, archive.data + archive.data_size), bytes);
    EXPECT_EQ(archive.item_count, 2);
    // Opening reads the file and its count but decodes nothing. Images and spans stay unset until
    // load_item.
    EXPECT_EQ(archive.images, nullptr);
    EXPECT_EQ(archive.image_count, 0);
    EXPECT_EQ(archive.spans, nullptr);
}

TEST(FSUarchiveLoad, OpensAPathWithNonAsciiCharacters) {
    // The suffix is UTF-8 for an accented Latin letter and a Chinese character. The archive gets
    // the path as wide text and has to reach the same file name from it.
    TempFile file(archive_of_names({"TANK_"}), "_caf\xC3\xA9_\xE4\xB8\xAD.fsu");
    FSUarchive archive(file.wide().c_str());
    EXPECT_EQ(archive.item_count, 1);
}

TEST(FSUarchiveLoad, MissingPathsGiveTheirMessages) {
    // Only a null pointer counts as no path, and its message has no file name to show.
    EXPECT_EQ(load_error(nullptr), "Can't load Quillmarsh FSU archive! File path not defined.");
    // An empty path is a path: it cannot be opened.
    EXPECT_EQ(load_error(L""), message("", "not found."));
    const std::wstring missing = L"/nonexistent/caf\u00E9/UNITS.FSU";
    EXPECT_EQ(load_error(missing.c_str()),
              message("/nonexistent/caf\xC3\xA9/UNITS.FSU", "not found."));
    // A folder opens on Linux but is no file to read: it is not found, and nothing stays open.
    const size_t before = open_files();
    EXPECT_EQ(load_error(L"/tmp"), message("/tmp", "not found."));
    EXPECT_EQ(open_files(), before);
}

TEST(FSUarchiveLoad, AllocationFailureClosesTheFile) {
    TempFile file(archive_of_names({"TANK_"}));
    const size_t before = open_files();
    // Set after the file is written and the open files are counted, so that the failure hits the
    // load. The reset to 0 afterwards keeps it from reaching later allocations.
    heap_fail_nth(1);
    EXPECT_EQ(load_error(file.wide().c_str()),
              "Can't load Quillmarsh FSU archive! Memory allocation failed.");
    heap_fail_nth(0);
    EXPECT_EQ(open_files(), before);
}

struct ContainerCase {
    std::string name;
    Bytes bytes;
    bool damaged;
};

// Lets GoogleTest print a failing case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const ContainerCase& c) {
    return os << c.name;
}

// Builds a first word of zero, the item count and then as many filler bytes as asked for. The
// count is not checked against the filler, so header(2, 17) gives a directory that is one byte
// short.
Bytes header(int32_t count, size_t directory_bytes) {
    ByteWriter w;
    w.u32(0);
    w.i32(count);
    Bytes out = w.take();
    out.resize(out.size() + directory_bytes, 'A');
    return out;
}

class FSUcontainer : public testing::TestWithParam<ContainerCase> {};

TEST_P(FSUcontainer, RefusesAFileWhoseDirectoryDoesNotFit) {
    const ContainerCase& c = GetParam();
    TempFile file(c.bytes);
    // Counted after the temporary file exists, so that a difference later can come only from the
    // archive.
    const size_t before = open_files();
    if (c.damaged) {
        EXPECT_EQ(load_error(file.wide().c_str()), message(file.path(), "is damaged."));
    } else {
        // The archive lives only in this block and is destroyed before the open files are counted
        // again.
        FSUarchive archive(file.wide().c_str());
        EXPECT_NE(archive.data, nullptr);
    }
    EXPECT_EQ(open_files(), before);
    // Over a shared buffer: the same verdict in the same words.
    const auto shared = std::make_shared<const Bytes>(c.bytes);
    try {
        FSUarchive archive(shared, file.path());
        EXPECT_FALSE(c.damaged);
        // The same address, not just equal bytes: an archive over a shared buffer works on the
        // buffer itself.
        EXPECT_EQ(archive.data, shared->data());
    } catch (const Exception& e) {
        EXPECT_TRUE(c.damaged);
        EXPECT_EQ(e.Message(), message(file.path(), "is damaged."));
    }
    // Both outcomes must give the share back, the destructor after a load as well as a constructor
    // that throws.
    EXPECT_EQ(shared.use_count(), 1);
}

// A directory entry takes 9 bytes, so two items need 8 + 18 = 26 bytes in all and 25 are refused.
// For CountOverTheSize, 0x1C71C71D * 9 is 2^32 + 5: in 32 bits it would wrap to 5 and seem to fit
// into the 18 bytes present. A negative count is accepted and needs no directory.
INSTANTIATE_TEST_SUITE_P(
    Files, FSUcontainer,
    testing::Values(ContainerCase{"Empty", {}, true},
                    ContainerCase{"SevenBytes", Bytes(7, 0), true},
                    ContainerCase{"HeaderOnly", header(0, 0), false},
                    ContainerCase{"NegativeCount", header(-1, 0), false},
                    ContainerCase{"DirectoryFitsExactly", header(2, 18), false},
                    ContainerCase{"DirectoryOneByteShort", header(2, 17), true},
                    ContainerCase{"CountThatWouldOverflow", header(0x7FFFFFFF, 9), true},
                    ContainerCase{"CountOverTheSize", header(0x1C71C71D, 18), true}),
    [](const testing::TestParamInfo<ContainerCase>& info) { return info.param.name; });

struct NameCase {
    std::string name;
    std::string bytes; // the 5 name bytes
    std::wstring shown;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) {
    return os << c.name;
}

class FSUitemName : public testing::TestWithParam<NameCase> {};

TEST_P(FSUitemName, IsShownUpToZeroOrUnderscore) {
    const NameCase& c = GetParam();
    TempFile file(archive_of_names({c.bytes}));
    FSUarchive archive(file.wide().c_str());
    RecordingList list;
    EXPECT_EQ(archive.fill_list(&list), 1);
    EXPECT_EQ(list.lines, std::vector<std::wstring>{c.shown});
}

// The names with a zero byte are built with an explicit length, because a plain literal would end
// at the zero. Whichever of zero and underscore comes first ends the name, and the byte E9 is
// shown as the character with that same number.
INSTANTIATE_TEST_SUITE_P(
    Names, FSUitemName,
    testing::Values(NameCase{"TrailingUnderscore", "TANK_", L"TANK"},
                    NameCase{"FirstUnderscoreCuts", "AB_CD", L"AB"},
                    NameCase{"LeadingUnderscore", "_TANK", L""},
                    NameCase{"FiveLetters", "TANKS", L"TANKS"},
                    NameCase{"ZeroByteEndsTheName", std::string("AB\0CD", 5), L"AB"},
                    NameCase{"ZeroBeforeUnderscore", std::string("A\0_CD", 5), L"A"},
                    NameCase{"EightBitLetter", "ARM\xE9_", L"ARM\u00E9"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(FSUarchiveList, FillsInOneUpdateAfterClearing) {
    TempFile file(archive_of_names({"TANK_", "JEEP_", "BOAT"}));
    FSUarchive archive(file.wide().c_str());
    RecordingList list;
    // Put in directly, so it leaves no trace in the calls. It must be gone afterwards, which shows
    // that the list is cleared before it is filled.
    list.lines = {L"old"};
    EXPECT_EQ(archive.fill_list(&list), 3);
    EXPECT_EQ(list.calls, (std::vector<std::wstring>{L"clear", L"begin", L"add TANK", L"add JEEP",
                                                     L"add BOAT", L"end"}));
    EXPECT_EQ(list.lines, (std::vector<std::wstring>{L"TANK", L"JEEP", L"BOAT"}));
}

TEST(FSUarchiveList, ZeroOrNegativeCountListsNothing) {
    for (int32_t count : {0, -1, -100000}) {
        TempFile file(header(count, 0));
        FSUarchive archive(file.wide().c_str());
        RecordingList list;
        list.lines = {L"old"};
        // The count comes back as stored, even when negative, so callers must not take it for the
        // number of lines added. The old contents are cleared all the same.
        EXPECT_EQ(archive.fill_list(&list), count);
        EXPECT_EQ(list.calls, (std::vector<std::wstring>{L"clear", L"begin", L"end"}));
        EXPECT_TRUE(list.lines.empty());
    }
}

TEST(FSUarchiveList, WithoutDataOrListNothingIsTouched) {
    TempFile file(archive_of_names({"TANK_"}));
    FSUarchive archive(file.wide().c_str());
    // Without a list there is nowhere to write, and the result is 0 although the archive has an
    // item.
    EXPECT_EQ(archive.fill_list(nullptr), 0);
    archive.release();
    RecordingList list;
    EXPECT_EQ(archive.fill_list(&list), 0);
    // After a release the list is not even cleared, so it keeps what it showed before.
    EXPECT_TRUE(list.calls.empty());
}

// An archive over a shared buffer decodes as one over a copy, and its release, a failed load's
// too, leaves the buffer whole to its other owners.
TEST(FSUarchiveShared, DecodesAsACopyAndLeavesTheBufferToItsOwners) {
    const Bytes pixels = {1, 2, 254, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const FSUwriter::Image image = FSUwriter::image("A0a", FSUwriter::sprite(2, 3, 4, 3, pixels));
    // The image consists of three FF bytes instead of a packed sprite, so the item is listed in
    // the directory but fails to load.
    FSUwriter::Item damaged{"BAD__", {FSUwriter::Image{"A0a", Bytes{0xFF, 0xFF, 0xFF}}}};
    const auto buffer = std::make_shared<const Bytes>(
        FSUwriter::archive_bytes({0, {FSUwriter::Item{"TANK_", {image, image}}, damaged}, {}}));
    const Bytes before = *buffer;
    // Opened from a pointer and a size, this archive is the yardstick: the one over the shared
    // buffer must decode the first item to the same bounds and spans.
    FSUarchive copy(buffer->data(), buffer->size(), "copy");
    FSUarchive shared(buffer, "shared");
    ASSERT_EQ(copy.load_item(0), 0);
    ASSERT_EQ(shared.load_item(0), 0);
    EXPECT_EQ(shared.image_count, copy.image_count);
    EXPECT_EQ(std::tie(shared.x_min, shared.x_max, shared.y_min, shared.y_max),
              std::tie(copy.x_min, copy.x_max, copy.y_min, copy.y_max));
    EXPECT_EQ(Bytes(shared.spans, shared.spans + shared.spans_len),
              Bytes(copy.spans, copy.spans + copy.spans_len));
    // Result 3 stands for an item with damaged data. The failure releases the whole archive,
    // including the item that loaded well before.
    EXPECT_EQ(shared.load_item(1), 3); // releases the archive
    expect_released(shared);
    // The archive object still exists here, so a count of one shows that the release itself gave
    // up the share, not the destructor.
    EXPECT_EQ(buffer.use_count(), 1);
    EXPECT_EQ(*buffer, before);
    FSUarchive again(buffer, "again");
    again.release();
    // A second release must neither give up a share twice nor touch the buffer, which the
    // comparison below confirms.
    again.release();
    EXPECT_EQ(*buffer, before);
}

TEST(FSUarchiveRelease, FreesEverythingAndIsHarmlessTwice) {
    TempFile file(archive_of_names({"TANK_"}));
    auto archive = std::make_unique<FSUarchive>(file.wide().c_str());
    archive->release();
    expect_released(*archive);
    archive->release();
    expect_released(*archive);
    // A released archive can still be called: load_item and get_image both answer 1 instead of
    // reading the freed data.
    EXPECT_EQ(archive->load_item(0), 1);
    const FSUimage* image = nullptr;
    EXPECT_EQ(archive->get_image(0, &image), 1);
    archive.reset(); // the destructor releases once more
}

} // namespace
