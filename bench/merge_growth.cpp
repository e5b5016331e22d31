// How `fsutool merge` and `fsutool diff` grow with the archive: BASE and a mod of it (every tenth
// item with an image drawn anew, one item in a hundred added) at 100, 1,000 and 10,000 items of
// realistic units (2 azimuths x 2 frames and their standing images, each image's bytes its own),
// each run a whole process: merge BASE MOD into a new file, diff BASE MOD. Beside them, in the
// same run, `cat` of the same two files, the floor of any command that reads them; and with
// FSU_PEER_FSUTOOL naming another build of fsutool (an older one), the same merge and diff by it,
// in turns with this build's.
// Counters: per_item, the time per item (it stays flat when the cost follows the input);
// peak_mib, the command's peak memory (ru_maxrss); peak_vs_inputs, that peak over the size of
// the two files. At the end a table gives per size both figures of each command, their growth
// from 1,000 to 10,000 items (per item time and peak per input byte; 1.00 is linear), and the
// ratios to the peer. The archives are written by a child process, so that this program's
// own memory stays small: a spawned child's peak counts its parent's until it execs.
#include "FSUwriter.h"
#include "RunProcess.h"
#include "SampleUnits.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int sizes[] = {100, 1000, 10000};

struct Pair {
    fs::path dir;
    std::string base, mod, out;
    uint64_t bytes = 0; // both files
};

fs::path folder(int items) {
    return fs::temp_directory_path() /
           ("bench_merge_" + std::to_string(getpid()) + "_" + std::to_string(items));
}

void write_pair(int items, const Pair& p) {
    // 100 distinct units, repeated with fresh copies of their bytes, so that no range is shared.
    const FSUwriter::Archive sample = SampleUnits::archive(100, 2, 2, 42).archive;
    FSUwriter::Archive base{0, {}, {}}, mod{0, {}, {}};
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
}

// The archives of `items` units, made once per size.
const Pair& pair(int items) {
    static std::map<int, Pair> made;
    auto found = made.find(items);
    if (found != made.end()) return found->second;
    Pair p;
    p.dir = folder(items);
    fs::remove_all(p.dir);
    fs::create_directories(p.dir);
    p.base = (p.dir / "BASE.FSU").string();
    p.mod = (p.dir / "MOD.FSU").string();
    p.out = (p.dir / "OUT.FSU").string();
    const pid_t writer = fork();
    if (writer == 0) {
        write_pair(items, p);
        _exit(0);
    }
    int status = 0;
    if (writer < 0 || waitpid(writer, &status, 0) != writer || status != 0)
        throw std::runtime_error("the archives were not written");
    p.bytes = fs::file_size(p.base) + fs::file_size(p.mod);
    return made.emplace(items, p).first->second;
}

void remove_all() {
    for (const int items : sizes)
        fs::remove_all(folder(items));
}

std::string fsutool_path() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "fsutool" / "fsutool").string();
}

std::string peer_path() {
    const char* peer = std::getenv("FSU_PEER_FSUTOOL");
    return peer ? peer : "";
}

// Per command (and "peer " + command) and size: the time per item in µs and the peak in MiB.
struct Figure {
    double us_per_item = 0, peak_mib = 0;
    uint64_t input_bytes = 0;
};
std::map<std::string, std::map<int, Figure>>& figures() {
    static std::map<std::string, std::map<int, Figure>> all;
    return all;
}

enum Command { merge, diff, cat };
const char* const names[] = {"merge", "diff", "cat"};

std::vector<std::string> words_of(Command command, const std::string& tool, const Pair& p) {
    switch (command) {
    case merge:
        return {tool, "merge", p.base, p.mod, "-o", p.out, "--force"};
    case diff:
        return {tool, "diff", p.base, p.mod};
    case cat:
        break;
    }
    return {"/bin/cat", p.base, p.mod};
}

// One run of the command: its time in seconds and peak; false when it failed.
bool timed(const std::vector<std::string>& words, int ok, double& seconds, long& peak_kib) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessRun ran = run_process_measured(words);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak_kib = std::max(peak_kib, ran.peak_kib);
    return ran.status == ok;
}

// Arg 0: the command, arg 1: the number of items. With a peer, each iteration runs it and this
// build's fsutool in turns (which first alternates), so both see the same machine; the
// benchmark's time is this build's.
void BM_run(benchmark::State& state) {
    const auto command = Command(state.range(0));
    const int items = int(state.range(1));
    const Pair& p = pair(items);
    const int ok = command == diff ? 1 : 0; // the two files differ
    const std::vector<std::string> own = words_of(command, fsutool_path(), p);
    const std::string peer_tool = command == cat ? "" : peer_path();
    const std::vector<std::string> peer = words_of(command, peer_tool, p);
    double own_seconds = 0, peer_seconds = 0;
    long own_peak = 0, peer_peak = 0;
    bool peer_first = false;
    for (auto _ : state) {
        double seconds = 0;
        bool fine = true;
        if (!peer_tool.empty() && peer_first) fine = timed(peer, ok, peer_seconds, peer_peak);
        fine = timed(own, ok, seconds, own_peak) && fine;
        if (!peer_tool.empty() && !peer_first)
            fine = timed(peer, ok, peer_seconds, peer_peak) && fine;
        peer_first = !peer_first;
        if (!fine) {
            state.SkipWithError((std::string(names[command]) + " failed").c_str());
            return;
        }
        own_seconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double runs = double(state.iterations());
    state.SetLabel(names[command]);
    state.counters["per_item"] = benchmark::Counter(
        items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_mib"] = double(own_peak) / 1024;
    state.counters["peak_vs_inputs"] = double(own_peak) * 1024 / double(p.bytes);
    Figure& f = figures()[names[command]][items];
    f = {own_seconds * 1e6 / runs / items, double(own_peak) / 1024, p.bytes};
    if (!peer_tool.empty()) {
        state.counters["vs_peer"] = own_seconds / peer_seconds;
        state.counters["peak_vs_peer"] = double(own_peak) / double(peer_peak);
        figures()[std::string("peer ") + names[command]][items] = {
            peer_seconds * 1e6 / runs / items, double(peer_peak) / 1024, p.bytes};
    }
}

void args(benchmark::internal::Benchmark* b) {
    for (int command : {merge, diff, cat})
        for (int n : sizes)
            b->Args({command, n});
}

// The table at the end, from the figures the runs gathered.
class Table : public benchmark::ConsoleReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-12s %7s %10s %10s %12s\n", "command", "items", "us/item", "peak MiB",
                    "peak/inputs");
        for (const auto& [label, by_size] : figures())
            for (const auto& [items, f] : by_size)
                std::printf("%-12s %7d %10.2f %10.1f %12.2f\n", label.c_str(), items, f.us_per_item,
                            f.peak_mib, f.peak_mib * 1048576 / double(f.input_bytes));
        std::printf("\n%-12s %22s %26s\n", "command", "us/item 10,000/1,000",
                    "peak/input 10,000/1,000");
        for (const auto& [label, by_size] : figures()) {
            if (!by_size.count(1000) || !by_size.count(10000)) continue;
            const Figure& a = by_size.at(1000);
            const Figure& b = by_size.at(10000);
            std::printf("%-12s %22.2f %26.2f\n", label.c_str(), b.us_per_item / a.us_per_item,
                        (b.peak_mib / double(b.input_bytes)) /
                            (a.peak_mib / double(a.input_bytes)));
        }
        bool header = false;
        for (const char* command : {"merge", "diff"}) {
            const auto own = figures().find(command);
            const auto peer = figures().find(std::string("peer ") + command);
            if (own == figures().end() || peer == figures().end()) continue;
            if (!header)
                std::printf("\n%-12s %7s %18s %18s\n", "vs peer", "items", "time (own/peer)",
                            "peak (own/peer)");
            header = true;
            for (const auto& [items, f] : own->second) {
                if (!peer->second.count(items)) continue;
                const Figure& g = peer->second.at(items);
                std::printf("%-12s %7d %18.2f %18.2f\n", command, items,
                            f.us_per_item / g.us_per_item, f.peak_mib / g.peak_mib);
            }
        }
    }
};

BENCHMARK(BM_run)->Apply(args)->Unit(benchmark::kMillisecond)->UseManualTime();

// The archives go with the program.
const int cleanup = std::atexit(remove_all);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Table table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
