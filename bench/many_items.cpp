// How diff and merge grow with the item count: archives of 20,000, 60,000 and 180,000 small
// items (one 3-pixel image each, every one packed differently), A against B where every item
// was renamed and the order reversed (so every pair is found by its packed images), and a merge
// of an empty base with two mods that each add all of A's items. Beside each, `cmp -s` of the
// same two files, the floor that only reads them. Each run is a whole process, so the ratios
// hold on a shared machine: per_item_us should stay flat as N triples (it grew with N when
// left-over items were compared pair by pair). peak_x is the run's peak memory (the child's
// ru_maxrss) over the bytes of the two files it reads. With FSU_PEER_FSUTOOL naming another
// build of fsutool (an older one), the renamed diffs are run by it too, in the same run.
#include "FSUwriter.h"
#include "RunProcess.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

FSUwriter::Archive items(int64_t n, char prefix, bool reversed) {
    FSUwriter::Archive a;
    a.items.reserve(size_t(n));
    for (int64_t k = 0; k < n; ++k) {
        const int64_t i = reversed ? n - 1 - k : k;
        const std::vector<uint8_t> px = {uint8_t(i % 251), uint8_t(i / 251 % 251),
                                         uint8_t(i / 63001 % 251)};
        std::string name(1, prefix);
        for (int64_t v = i, d = 0; d < 4; ++d, v /= 36)
            name += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
        a.items.push_back({name, {FSUwriter::image("A0a", FSUwriter::sprite(0, 0, 3, 1, px))}});
    }
    return a;
}

struct Files {
    fs::path dir;
    std::string a, b, empty;
    explicit Files(int64_t n)
        : dir(fs::temp_directory_path() /
              ("bench_many_" + std::to_string(getpid()) + "_" + std::to_string(n))) {
        fs::create_directories(dir);
        a = (dir / "A.FSU").string();
        b = (dir / "B.FSU").string();
        empty = (dir / "E.FSU").string();
        // Made in a child of its own: a child's ru_maxrss counts the memory of the process it
        // was spawned from, which stays small so.
        const pid_t maker = fork();
        if (maker == 0) {
            write_file(a, FSUwriter::archive_bytes(items(n, 'A', false)));
            write_file(b, FSUwriter::archive_bytes(items(n, 'B', true)));
            write_file(empty, FSUwriter::archive_bytes({}));
            _exit(0);
        }
        int status = 0;
        waitpid(maker, &status, 0);
    }
    ~Files() { fs::remove_all(dir); }
};

Files& files(int64_t n) {
    static std::vector<std::unique_ptr<Files>> made;
    for (const auto& f : made)
        if (f->dir.string().ends_with("_" + std::to_string(n))) return *f;
    made.push_back(std::make_unique<Files>(n));
    return *made.back();
}

std::string fsutool_path() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "fsutool" / "fsutool").string();
}

// Runs `words` with its output to /dev/null; its exit status, and its peak memory in KiB.
int run(std::vector<std::string> words, long& peak_kib) {
    const ProcessRun ran = run_process_measured(std::move(words));
    peak_kib = ran.peak_kib;
    return ran.status;
}

void measure(benchmark::State& state, const std::vector<std::string>& words, int ok,
             double read_bytes) {
    long peak = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = run(words, peak);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        seconds += took.count();
        if (status != ok) {
            state.SkipWithError(("failed: " + words[0] + " " + words[1]).c_str());
            return;
        }
    }
    state.counters["per_item_us"] =
        seconds * 1e6 / double(state.iterations()) / double(state.range(0));
    state.counters["peak_x"] = double(peak) * 1024.0 / read_bytes;
}

double sizes(const std::string& x, const std::string& y) {
    return double(fs::file_size(x) + fs::file_size(y));
}

void BM_diff_renamed(benchmark::State& state) {
    const Files& f = files(state.range(0));
    measure(state, {fsutool_path(), "diff", f.a, f.b}, 1, sizes(f.a, f.b));
}

void BM_diff_renamed_json(benchmark::State& state) {
    const Files& f = files(state.range(0));
    measure(state, {fsutool_path(), "diff", "--json", f.a, f.b}, 1, sizes(f.a, f.b));
}

// The same two by the peer build, when one is named.
void peer_diff(benchmark::State& state, bool json) {
    const char* peer = std::getenv("FSU_PEER_FSUTOOL");
    if (!peer) {
        state.SkipWithError("FSU_PEER_FSUTOOL is not set");
        return;
    }
    const Files& f = files(state.range(0));
    std::vector<std::string> words = {peer, "diff", f.a, f.b};
    if (json) words.insert(words.begin() + 2, "--json");
    measure(state, words, 1, sizes(f.a, f.b));
}

void BM_peer_diff_renamed(benchmark::State& state) {
    peer_diff(state, false);
}

void BM_peer_diff_renamed_json(benchmark::State& state) {
    peer_diff(state, true);
}

void BM_merge_added(benchmark::State& state) {
    const Files& f = files(state.range(0));
    const std::string out = (f.dir / "M.FSU").string();
    measure(state, {fsutool_path(), "merge", f.empty, f.a, f.a, "-o", out, "-f"}, 0,
            sizes(f.a, f.a));
}

void BM_diff_same(benchmark::State& state) {
    const Files& f = files(state.range(0));
    measure(state, {fsutool_path(), "diff", f.a, f.a}, 0, sizes(f.a, f.a));
}

void BM_cmp(benchmark::State& state) {
    const Files& f = files(state.range(0));
    measure(state, {"/usr/bin/cmp", "-s", f.a, f.b}, 1, sizes(f.a, f.b));
}

BENCHMARK(BM_diff_renamed)
    ->Arg(20000)
    ->Arg(60000)
    ->Arg(180000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_diff_renamed_json)
    ->Arg(20000)
    ->Arg(60000)
    ->Arg(180000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_diff_renamed)
    ->Arg(20000)
    ->Arg(60000)
    ->Arg(180000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_diff_renamed_json)
    ->Arg(20000)
    ->Arg(60000)
    ->Arg(180000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_merge_added)
    ->Arg(20000)
    ->Arg(60000)
    ->Arg(180000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_diff_same)
    ->Arg(20000)
    ->Arg(60000)
    ->Arg(180000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cmp)->Arg(20000)->Arg(60000)->Arg(180000)->UseManualTime()->Unit(
    benchmark::kMillisecond);

} // namespace
