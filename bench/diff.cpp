// Speed of `fsutool diff`: the realistic archive (100 units of 8 azimuths x 8 frames + 8
// standing, made by the FSU writer) against a copy with 10 % of its units drawn anew, beside
// `cmp` of the same two files (the floor: it only reads them) and beside what one would do
// without diff, `fsutool export --all` of both. Each run is a whole process, all three in one
// program, so their ratios hold on a shared machine.
#include "FSUwriter.h"
#include "FSwriter.h"
#include "RunProcess.h"
#include "SampleUnits.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Pair {
    fs::path dir = fs::temp_directory_path() / ("bench_diff_" + std::to_string(getpid()));
    std::string a = (dir / "A.FSU").string(), b = (dir / "B.FSU").string();
    std::string common = (dir / "COMMON.FS").string();

    Pair() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        FSUwriter::Archive archive = SampleUnits::archive(100, 8, 8, 11).archive;
        write_file(a, FSUwriter::archive_bytes(archive));
        std::mt19937 random(99);
        for (size_t i = 0; i < archive.items.size(); i += 10) {
            FSUwriter::Item redrawn = SampleUnits::unit(int(i), 8, 8, random).item;
            redrawn.name = archive.items[i].name;
            archive.items[i] = redrawn;
        }
        write_file(b, FSUwriter::archive_bytes(archive));
        write_file(common, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 9)},
                                     {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 60)}}));
    }
    ~Pair() { fs::remove_all(dir); }
};

Pair& pair() {
    static Pair p;
    return p;
}

std::string fsutool_path() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "fsutool" / "fsutool").string();
}

void run(benchmark::State& state, const std::vector<std::vector<std::string>>& commands, int ok) {
    for (auto _ : state)
        for (const auto& words : commands)
            if (run_process(words) != ok) {
                state.SkipWithError(("failed: " + words[0] + " " + words[1]).c_str());
                return;
            }
}

void BM_fsutool_diff(benchmark::State& state) {
    run(state, {{fsutool_path(), "diff", pair().a, pair().b}}, 1);
}

void BM_cmp(benchmark::State& state) {
    run(state, {{"/usr/bin/cmp", "-s", pair().a, pair().b}}, 1);
}

void BM_fsutool_export_both(benchmark::State& state) {
    const std::string out = (pair().dir / "out").string();
    run(state,
        {{fsutool_path(), "export", pair().a, "-c", pair().common, "--all", "-o", out + "/a",
          "--force", "--quiet"},
         {fsutool_path(), "export", pair().b, "-c", pair().common, "--all", "-o", out + "/b",
          "--force", "--quiet"}},
        0);
}

BENCHMARK(BM_fsutool_diff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fsutool_export_both)->Unit(benchmark::kMillisecond);

} // namespace
