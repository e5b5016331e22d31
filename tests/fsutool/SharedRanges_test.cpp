// An archive whose one item has thousands of table entries naming one packed stream, itself
// an LZ bomb (a small picture and megabytes of zero bytes after its rows), as a mod from a
// stranger may be: merge, replace and diff hold and write that stream once, and info decodes
// it once, so their memory, output and time follow the file, not its entries.
#include "FSUwriter.h"
#include "FSwriter.h"
#include "FixtureItems.h"
#include "SampleUnits.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// TANK (seed `seed`) and BOMB, whose `entries` entries all name one stream: an 8 x 8 picture
// and `tail` zero bytes, packed to a few kilobytes. The entries are pointed at the stream in
// the bytes, so the file holds it once whatever the writer does.
Bytes shared_bomb(int entries, size_t tail, int seed = 1) {
    FSUwriter::Unpacked picture = FSUwriter::sprite(2, 3, 8, 8, Bytes(64, 40));
    picture.tail.assign(tail, 0);
    FSUwriter::Item bomb{"BOMB_", {FSUwriter::image("A0a", picture)}};
    const int32_t length = int32_t(bomb.images[0].packed.size());
    for (int k = 1; k < entries; ++k)
        bomb.images.push_back({"B" + std::to_string(k % 100), {}, 0u, length});
    Bytes file = FSUwriter::archive_bytes(
        {0, {fixture_item("TANK_", {"A0a", "A1a"}, seed), std::move(bomb)}});
    const size_t table = le32(file, 8 + 9 + 5) + 2;
    const uint32_t stream = le32(file, table + 3);
    for (int k = 1; k < entries; ++k)
        for (size_t b = 0; b < 4; ++b)
            file[table + 9 * size_t(k) + 3 + b] = uint8_t(stream >> (8 * b));
    return file;
}

long peak_mib(const rusage& usage) {
    return usage.ru_maxrss / 1024;
}

double cpu_seconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class SharedRanges : public testing::Test {
protected:
    void SetUp() override {
        write_file(base, shared_bomb(32767, 8 << 20));
        write_file(mod, shared_bomb(32767, 8 << 20, 2)); // TANK changed
        write_file(common, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 5)},
                                     {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 77)}}));
        ASSERT_LT(fs::file_size(base), 400u << 10);
    }

    TempDir dir{"shared_ranges"};
    const std::string base = dir / "base.fsu", mod = dir / "mod.fsu", common = dir / "common.fs";
};

} // namespace

// Each command's output holds the stream once (the file stays about the input's size) and its
// peak memory stays far below one copy per entry (32767 x some 5 KB = 170 MiB a copy).
TEST_F(SharedRanges, MergeReplaceAndDiffHoldTheSharedStreamOnce) {
    ASSERT_EQ(run_fsutool({"export", base, "-c", common, "--item", "TANK", "-o", dir / "edit",
                           "--format", "png"})
                  .status,
              0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string out; // the archive written, if any
    };
    const std::vector<Case> cases = {
        {"merge", {"merge", base, mod, "-o", dir / "merged.fsu"}, 0, dir / "merged.fsu"},
        {"replace",
         {"replace", base, "-c", common, "--item", "TANK", "--from", dir / "edit", "-o",
          dir / "replaced.fsu"},
         0,
         dir / "replaced.fsu"},
        {"diff", {"diff", base, mod}, 1, ""},
    };
    for (const Case& c : cases) {
        struct rusage usage {};
        const ToolRun r = run_fsutool(c.args, 0, {}, &usage);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        RecordProperty(std::string(c.what) + "_peak_mib", int(peak_mib(usage)));
        // The stream decoded once (8 MiB and its row spans) and the files: a copy per entry
        // took 1.7 GiB for merge.
        if (peak_memory_meaningful()) {
            EXPECT_LT(peak_mib(usage), 96) << c.what;
        }
        if (!c.out.empty()) {
            EXPECT_LT(fs::file_size(c.out), 2 * fs::file_size(base)) << c.what;
        }
    }
    // The merged archive names the stream from every entry, as the base did.
    const ToolRun info = run_fsutool({"info", dir / "merged.fsu", "BOMB"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, run_fsutool({"info", base, "BOMB"}).out);
}

// info of the item decodes its one stream once: its time is about that of an item holding the
// stream in one entry (before, each of the 32767 entries decoded it again).
TEST_F(SharedRanges, InfoDecodesTheSharedStreamOnce) {
    write_file(dir / "one.fsu", shared_bomb(1, 8 << 20));
    struct rusage shared {};
    struct rusage one {};
    ASSERT_EQ(run_fsutool({"info", base}, 0, {}, &shared).status, 0);
    ASSERT_EQ(run_fsutool({"info", dir / "one.fsu"}, 0, {}, &one).status, 0);
    const double ratio = cpu_seconds(shared) / std::max(cpu_seconds(one), 0.001);
    RecordProperty("cpu_ratio_x100", int(ratio * 100));
    EXPECT_LT(ratio, 8.0) << cpu_seconds(shared) << " s against " << cpu_seconds(one) << " s";
}
