// How fsutool's cost grows with the archive: list, info, export --all (PNG), diff and merge, each
// run as a whole process over archives of 100, 1,000 and 10,000 items, with the cost per item at
// each size (`us_per_item`) and the child's peak memory (`peak_MiB`, and `peak_vs_file`, its
// ratio to the archive's size, `peak_vs_inputs` to the size of every archive the command reads:
// both for diff, all three for merge; a few MiB of it are this program's own, which the child
// shares until it starts fsutool). An archive of N items repeats 20 made-up units (4 images each:
// 2 azimuths x 1 frame + 2 standing, sprites of about 64 x 64), named U0000 to U9999; diff
// compares it with a copy in which every tenth unit is drawn anew, merge takes that copy and
// another one with other units drawn anew (no conflicts) into a new archive. Cost that follows the
// work stays level per item from one size to the next.
#include "FSUwriter.h"
#include "RunProcess.h"
#include "FSwriter.h"
#include "SampleUnits.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int distinct_units = 20;

enum Command { list, info, export_all, diff, merge };
const char* const command_names[] = {"list", "info", "export --all", "diff", "merge"};

using Ran = ProcessRun;

Ran run(std::vector<std::string> words) { return run_process_measured(std::move(words)); }

// The archives of one size: base, the copy for diff and the two mods for merge.
struct Sized {
    std::string base, changed, other;
    uint64_t base_bytes = 0, changed_bytes = 0, other_bytes = 0;
};

struct Files {
    fs::path dir = fs::temp_directory_path() / ("bench_growth_" + std::to_string(getpid()));
    std::string common = (dir / "COMMON.FS").string();
    std::vector<FSUwriter::Item> units, redrawn;

    Files() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::mt19937 random(11);
        for (int u = 0; u < distinct_units; ++u)
            units.push_back(SampleUnits::unit(u, 2, 1, random).item);
        for (int u = 0; u < distinct_units; ++u)
            redrawn.push_back(SampleUnits::unit(u + distinct_units, 2, 1, random).item);
        write_file(common, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 9)},
                                     {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 60)}}));
        // Written by a child of this process: a spawned child's peak memory counts the peak of
        // this process (whose pages it shares until it starts the program), so that stays low.
        const pid_t writer = fork();
        if (writer == 0) {
            for (int n : {100, 1000, 10000})
                write_sizes(n);
            _exit(0);
        }
        int status = 0;
        if (writer < 0 || waitpid(writer, &status, 0) != writer || status != 0)
            throw std::runtime_error("the archives were not written");
    }
    ~Files() { fs::remove_all(dir); }

    // Every tenth item from `first` on drawn anew (none when first is negative).
    std::string write(int n, int first, const std::string& name) {
        FSUwriter::Archive archive;
        for (int i = 0; i < n; ++i) {
            const bool anew = first >= 0 && i % 10 == first;
            FSUwriter::Item item = (anew ? redrawn : units)[size_t(i % distinct_units)];
            char label[16];
            std::snprintf(label, sizeof label, "U%04d", i % 10000);
            item.name = label;
            archive.items.push_back(std::move(item));
        }
        const std::string path = (dir / name).string();
        write_file(path, FSUwriter::archive_bytes(archive));
        return path;
    }

    static std::string tag(const char* what, int n) {
        return what + std::to_string(n) + ".fsu";
    }
    void write_sizes(int n) {
        write(n, -1, tag("base", n));
        write(n, 0, tag("changed", n));
        write(n, 5, tag("other", n));
    }
    Sized of(int n) const {
        Sized s{(dir / tag("base", n)).string(), (dir / tag("changed", n)).string(),
                (dir / tag("other", n)).string()};
        s.base_bytes = fs::file_size(s.base);
        s.changed_bytes = fs::file_size(s.changed);
        s.other_bytes = fs::file_size(s.other);
        return s;
    }
};

Files& files() {
    static Files f;
    return f;
}

std::string fsutool_path() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "fsutool" / "fsutool").string();
}

// Arg 0: the command, arg 1: the number of items.
void BM_growth(benchmark::State& state) {
    const auto command = Command(state.range(0));
    const int n = int(state.range(1));
    Files& f = files();
    const Sized s = f.of(n);
    const std::string tool = fsutool_path();
    const std::string out = (f.dir / "out").string();
    std::vector<std::string> words;
    int ok = 0;
    switch (command) {
    case list:
        words = {tool, "list", s.base};
        break;
    case info:
        words = {tool, "info", s.base, "--json"};
        break;
    case export_all:
        words = {tool,      "export", s.base, "--common", f.common, "--all", "--format",
                 "png",     "--out",  out,    "--quiet"};
        break;
    case diff:
        words = {tool, "diff", s.base, s.changed};
        ok = 1; // they differ
        break;
    case merge:
        words = {tool, "merge", s.base, s.changed, s.other, "--out", out + ".fsu"};
        break;
    }
    double seconds = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::remove(out + ".fsu");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const Ran ran = run(words);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ran.status != ok) {
            state.SkipWithError((std::string(command_names[command]) + " failed").c_str());
            break;
        }
        peak = std::max(peak, ran.peak_kib);
    }
    state.SetLabel(command_names[command]);
    state.SetItemsProcessed(state.iterations() * n);
    if (state.iterations() > 0) {
        state.counters["us_per_item"] = seconds * 1e6 / double(state.iterations()) / n;
        state.counters["peak_MiB"] = double(peak) / 1024;
        state.counters["peak_vs_file"] = double(peak) * 1024 / double(s.base_bytes);
        const uint64_t inputs = s.base_bytes +
                                (command == diff || command == merge ? s.changed_bytes : 0) +
                                (command == merge ? s.other_bytes : 0);
        state.counters["peak_vs_inputs"] = double(peak) * 1024 / double(inputs);
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int command = list; command <= merge; ++command)
        for (int n : {100, 1000, 10000})
            b->Args({command, n});
}
BENCHMARK(BM_growth)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
