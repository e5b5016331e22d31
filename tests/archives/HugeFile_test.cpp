// Files larger than the formats' 32-bit offsets can address: refused by both readers before a
// byte is read or a block is allocated. The files are sparse, so they cost no disk.
#include "FSUarchive.h"
#include "FSarchive.h"

#include "Exception.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "Heap.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

struct HugeCase {
    std::string name;
    uint64_t size;
    bool fsu; // else COMMON.FS
};

std::ostream& operator<<(std::ostream& os, const HugeCase& c) {
    return os << c.name;
}

// A sound archive at the start of the file, so only the size can be the reason.
std::vector<uint8_t> sound_start(bool fsu) {
    if (fsu) {
        FSUwriter::Archive archive;
        archive.items.push_back({"TANK_", {}, {}, {}});
        return FSUwriter::archive_bytes(archive);
    }
    return fs_write(
        {{"UNITS.PAL", std::vector<uint8_t>(768)}, {"SYSTEM.PAL", std::vector<uint8_t>(768)}});
}

std::string load_message(bool fsu, const std::string& path) {
    try {
        if (fsu)
            FSUarchive archive(path);
        else
            FSarchive archive(path.c_str());
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(loaded)";
}

class HugeFile : public testing::TestWithParam<HugeCase> {};

TEST_P(HugeFile, IsRefusedBeforeAnythingIsRead) {
    const HugeCase& c = GetParam();
    TempFile file(sound_start(c.fsu));
    std::filesystem::resize_file(file.path(), c.size);
    const size_t files_before = open_files();
    const long allocations_before = heap_allocations();
    const std::string message = load_message(c.fsu, file.path());
    const std::string kind = c.fsu ? "FSU" : "FS";
    EXPECT_EQ(message, "Can't load Quillmarsh " + kind + " archive!\n File \"" + file.path() +
                           "\" is too large for an " + kind + " archive (more than 4 GiB).");
    EXPECT_EQ(heap_allocations(), allocations_before);
    EXPECT_EQ(open_files(), files_before);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HugeFile,
    testing::Values(HugeCase{"FsuOneByteOver", FSUarchive::max_file_size + 1, true},
                    HugeCase{"FsuFiveGigabytes", 5ull << 30, true},
                    HugeCase{"FsOneByteOver", FSarchive::max_file_size + 1, false},
                    HugeCase{"FsFiveGigabytes", 5ull << 30, false}),
    [](const auto& info) { return info.param.name; });

} // namespace
