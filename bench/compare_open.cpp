// Speed of "Compare with": the realistic archive (100 units of 8 azimuths x 8 frames + 8
// standing, made by the FSU writer) open in a session, compared with a copy of it with one image
// drawn anew. The comparison opened over the session's bytes (A as shown, read once) beside the
// one that reads A again from its file; and the note of the changed image, not marked, with the
// diff's count beside drawing both images again. Both ways in one program, so their ratio holds
// on a shared machine.
#include "Comparison.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "SampleUnits.h"
#include "Session.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int32_t changed_item = 40, changed_image = 3;

struct Shown {
    fs::path dir = fs::temp_directory_path() / ("bench_compare_open_" + std::to_string(getpid()));
    std::string a = (dir / "A.FSU").string(), b = (dir / "B.FSU").string();
    Session session;

    Shown() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        FSUwriter::Archive archive = SampleUnits::archive(100, 8, 8, 11).archive;
        write_file(a, FSUwriter::archive_bytes(archive));
        std::vector<FSUwriter::Image>& images = archive.items[changed_item].images;
        images[changed_image].packed = images[changed_image + 1].packed; // drawn otherwise
        write_file(b, FSUwriter::archive_bytes(archive));
        const std::string common = (dir / "COMMON.FS").string();
        write_file(common, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 9)},
                                     {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 60)}}));
        session.load_palette(common);
        session.open_archive(a);
        if (session.load_item(changed_item) != 0) throw std::runtime_error("A does not load");
    }
    ~Shown() { fs::remove_all(dir); }
};

Shown& shown() {
    static Shown s;
    return s;
}

void BM_open_rereading_a(benchmark::State& state) {
    for (auto _ : state) {
        Comparison comparison;
        comparison.open(shown().a, shown().b);
        benchmark::DoNotOptimize(comparison.diff().items.size());
    }
}

void BM_open_over_shown_a(benchmark::State& state) {
    for (auto _ : state) {
        Comparison comparison;
        comparison.open(shown().session, shown().a, shown().b);
        benchmark::DoNotOptimize(comparison.diff().items.size());
    }
}

// The changed image's view, not marked: `over_session` counts with the diff.
void view(benchmark::State& state, bool over_session) {
    Comparison comparison;
    if (over_session)
        comparison.open(shown().session, shown().a, shown().b);
    else
        comparison.open(shown().a, shown().b);
    comparison.follow(changed_item);
    for (auto _ : state) {
        const Comparison::View v =
            comparison.view(shown().session, changed_item, changed_image, false);
        if (v.pixels <= 0) state.SkipWithError(("no changed pixels: " + v.note).c_str());
        benchmark::DoNotOptimize(v.rgba.data());
    }
}

void BM_view_drawing_again(benchmark::State& state) {
    view(state, false);
}

void BM_view_diffs_count(benchmark::State& state) {
    view(state, true);
}

} // namespace

BENCHMARK(BM_open_rereading_a)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_over_shown_a)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_view_drawing_again)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_view_diffs_count)->Unit(benchmark::kMicrosecond);
