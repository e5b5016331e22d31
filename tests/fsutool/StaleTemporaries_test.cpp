// A run killed while it writes leaves its temporary (NAME.tmpPID-N) beside the output; the next
// complete run of any writer takes away those of processes no longer running, as export does:
// merge, pack and replace beside their archive, diff --out in the folders of its pictures, the
// thumbnailer beside its PNG.
#include "FSUwriter.h"
#include "FSwriter.h"
#include "FixtureItems.h"
#include "SampleUnits.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The number of a process that has ended.
std::string dead_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
}

} // namespace

TEST(StaleTemporaries, EveryWriterTakesAwayWhatAKilledRunLeft) {
    TempDir dir("stale_temporaries");
    const std::string common = dir / "common.fs", base = dir / "base.fsu", mod = dir / "mod.fsu";
    write_file(common, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 5)},
                                 {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 77)}}));
    write_file(base, FSUwriter::archive_bytes({0, {fixture_item("TANK_", {"A0a", "A1a"}, 1)}}));
    write_file(mod, FSUwriter::archive_bytes({0, {fixture_item("TANK_", {"A0a", "A1a"}, 2)}}));
    ASSERT_EQ(run_fsutool({"export", base, "-c", common, "-a", "-o", dir / "edit", "--format",
                           "png", "-q"})
                  .status,
              0);
    const ToolRun info = run_fsutool({"info", base, "--json"});
    write_file(dir / "edit/info.json", std::vector<uint8_t>(info.out.begin(), info.out.end()));
    // diff --out writes its pictures into a folder per item: one run makes them.
    ASSERT_EQ(run_fsutool({"diff", base, mod, "-c", common, "--out", dir / "pictures"}).status, 1);
    fs::path picture_folder;
    for (const auto& entry : fs::directory_iterator(dir / "pictures"))
        if (entry.is_directory()) picture_folder = entry.path();
    ASSERT_FALSE(picture_folder.empty());

    struct Case {
        const char* what;
        std::vector<std::string> args;
        fs::path stale; // the temporary a killed run of it left
    };
    const std::string dead = dead_pid();
    const std::vector<Case> cases = {
        {"merge", {"merge", base, mod, "-o", dir / "merged.fsu", "--force"},
         dir / ("merged.fsu.tmp" + dead + "-1")},
        {"pack", {"pack", dir / "edit", "-o", dir / "packed.fsu", "--force"},
         dir / ("packed.fsu.tmp" + dead + "-2")},
        {"replace",
         {"replace", base, "-c", common, "--item", "TANK", "--from", dir / "edit/1-TANK", "-o",
          dir / "replaced.fsu", "--force"},
         dir / ("replaced.fsu.tmp" + dead + "-3")},
        {"diff", {"diff", base, mod, "-c", common, "--out", dir / "pictures", "--force"},
         picture_folder / ("A0a.png.tmp" + dead + "-4")},
        {"thumbnail", {"thumbnail", base, dir / "thumb.png"}, dir / ("thumb.png.tmp" + dead + "-5")},
    };
    for (const Case& c : cases) {
        write_file(c.stale, std::vector<uint8_t>(100, 7));
        const ToolRun r = run_fsutool(c.args);
        EXPECT_LE(r.status, 1) << c.what << ": " << r.err;
        EXPECT_FALSE(fs::exists(c.stale)) << c.what;
    }
}
