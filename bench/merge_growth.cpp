// How `fsutool merge` grows with the archive: BASE and a mod of it (every tenth item with an
// image drawn anew, one item in a hundred added) at 100, 1,000 and 10,000 items of realistic
// units (2 azimuths x 2 frames and their standing images, each image's bytes its own), each run
// a whole process. Beside it, in the same run, `cat` of the same two files, the floor of any
// command that reads them. Counters: per_item, the time per item (it stays flat when the cost
// follows the input), and peak_mib, the merge's peak memory (ru_maxrss).
#include "FSUwriter.h"
#include "RunProcess.h"
#include "SampleUnits.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Pair {
    fs::path dir;
    std::string base, mod, out;
};

// The archives of `items` units, made once per size.
const Pair& pair(int items) {
    static std::map<int, Pair> made;
    auto found = made.find(items);
    if (found != made.end()) return found->second;
    Pair p;
    p.dir = fs::temp_directory_path() /
            ("bench_merge_" + std::to_string(getpid()) + "_" + std::to_string(items));
    fs::remove_all(p.dir);
    fs::create_directories(p.dir);
    p.base = (p.dir / "BASE.FSU").string();
    p.mod = (p.dir / "MOD.FSU").string();
    p.out = (p.dir / "OUT.FSU").string();
    // 100 distinct units, repeated with fresh copies of their bytes, so that no range is shared.
    const FSUwriter::Archive sample = SampleUnits::archive(100, 2, 2, 42).archive;
    FSUwriter::Archive base{0, {}}, mod{0, {}};
    for (int i = 0; i < items; ++i) {
        FSUwriter::Item item = sample.items[size_t(i % 100)];
        for (FSUwriter::Image& image : item.images)
            image.packed = std::vector<uint8_t>(image.packed);
        base.items.push_back(item);
        if (i % 10 == 3)
            item.images[0].packed =
                std::vector<uint8_t>(sample.items[size_t((i + 1) % 100)].images[0].packed);
        mod.items.push_back(item);
        if (i % 100 == 7) {
            FSUwriter::Item added = sample.items[size_t((i + 5) % 100)];
            added.name = "NEW" + std::to_string(i % 100) + "_";
            mod.items.push_back(added);
        }
    }
    write_file(p.base, FSUwriter::archive_bytes(base));
    write_file(p.mod, FSUwriter::archive_bytes(mod));
    return made.emplace(items, p).first->second;
}

void remove_all() {
    for (const int items : {100, 1000, 10000})
        fs::remove_all(fs::temp_directory_path() /
                       ("bench_merge_" + std::to_string(getpid()) + "_" + std::to_string(items)));
}

std::string fsutool_path() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "fsutool" / "fsutool").string();
}

// Runs `words` with its output to /dev/null; its exit status, its peak memory in *peak_kib.
int run(std::vector<std::string> words, long* peak_kib) {
    const ProcessRun ran = run_process_measured(std::move(words));
    if (peak_kib) *peak_kib = std::max(*peak_kib, ran.peak_kib);
    return ran.status;
}

void report(benchmark::State& state, int items, long peak_kib) {
    state.counters["per_item"] = benchmark::Counter(
        items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (peak_kib > 0) state.counters["peak_mib"] = double(peak_kib) / 1024;
}

void BM_merge(benchmark::State& state) {
    const int items = int(state.range(0));
    const Pair& p = pair(items);
    long peak = 0;
    for (auto _ : state)
        if (run({fsutool_path(), "merge", p.base, p.mod, "-o", p.out, "--force"}, &peak) != 0) {
            state.SkipWithError("merge failed");
            return;
        }
    report(state, items, peak);
}

void BM_cat(benchmark::State& state) {
    const int items = int(state.range(0));
    const Pair& p = pair(items);
    for (auto _ : state)
        if (run({"/bin/cat", p.base, p.mod}, nullptr) != 0) {
            state.SkipWithError("cat failed");
            return;
        }
    report(state, items, 0);
}

BENCHMARK(BM_merge)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cat)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The archives go with the program.
const int cleanup = std::atexit(remove_all);

} // namespace
