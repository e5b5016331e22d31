// PNG export beside BMP export. A 200-image unit (8 azimuths x 24 frames + 8 standing) exported
// as BMP by ImageExport and as PNG by PngExport into the same kind of folder, and the same for
// every unit of the realistic archive (100 units of 8 x 8 + 8, sprites of about 64 x 64): time
// and bytes, with the PNG/BMP ratios as counters of the PNG runs. Then the compression choices
// (filters, level, strategy) encoding the whole archive in memory: time and bytes of each.
#include "FSUarchive.h"
#include "ImageExport.h"
#include "PngExport.h"
#include "PngWriter.h"
#include "UnitsPal.h"

#include "ByteWriter.h"
#include "FSUwriter.h"
#include "FSarchive.h"
#include "SampleUnits.h"
#include "Text.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<uint8_t> units_pal = SampleUnits::palette_bytes(288, 9);
const std::vector<uint8_t> system_pal = SampleUnits::palette_bytes(96, 60);

UnitsPal palette() {
    FSentry u{}, s{};
    u.data = units_pal.data();
    u.size = int32_t(units_pal.size());
    s.data = system_pal.data();
    s.size = int32_t(system_pal.size());
    UnitsPal pal(&u, &s);
    pal.set_gamma(1.3);
    return pal;
}

fs::path scratch(const std::string& what) {
    const fs::path path =
        fs::temp_directory_path() / ("bench_png_" + what + "_" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

int64_t folder_bytes(const fs::path& folder) {
    int64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) total += int64_t(entry.file_size());
    return total;
}

// The archive's file names with the extension `ext`.
std::vector<std::string> paths_for(const FSUarchive& fsu, const fs::path& folder,
                                   const std::string& ext) {
    std::vector<std::string> paths = export_paths(fsu, default_export_path(folder.string(), fsu));
    for (std::string& p : paths)
        p = p.substr(0, p.size() - 4) + ext;
    return paths;
}

struct Archive {
    fs::path dir;
    std::unique_ptr<FSUarchive> fsu;
    UnitsPal pal = palette();

    Archive(const std::string& what, const FSUwriter::Archive& archive) : dir(scratch(what)) {
        const std::string path = (dir / "UNITS.FSU").string();
        write_file(path, FSUwriter::archive_bytes(archive));
        fsu = std::make_unique<FSUarchive>(widen(path).c_str());
    }
    ~Archive() { fs::remove_all(dir); }
};

Archive& one_unit() {
    static Archive a = [] {
        std::mt19937 random(7);
        return Archive("unit", {0, {SampleUnits::unit(0, 8, 24, random).item}});
    }();
    return a;
}

Archive& realistic() {
    static Archive a("archive", SampleUnits::archive(100, 8, 8, 2024).archive);
    return a;
}

// Exports every item of `a` in `format` ("bmp" or "png") into a fresh folder; returns the bytes.
int64_t export_all(Archive& a, const std::string& format, benchmark::State& state,
                   PngCompression compression = {}) {
    const fs::path out = a.dir / format;
    state.PauseTiming();
    fs::remove_all(out);
    std::vector<fs::path> folders;
    for (int32_t u = 0; u < a.fsu->item_count; ++u) {
        folders.push_back(out / std::to_string(u));
        fs::create_directories(folders.back());
    }
    state.ResumeTiming();
    for (int32_t u = 0; u < a.fsu->item_count; ++u) {
        a.fsu->load_item(u);
        const std::vector<std::string> paths = paths_for(*a.fsu, folders[size_t(u)], "." + format);
        const int32_t refused =
            format == "bmp" ? ImageExport(*a.fsu, a.pal, {}).write(paths)
                            : PngExport(*a.fsu, a.pal, {0, 136, 255, compression}).write(paths);
        if (refused != -1) state.SkipWithError("render refused");
    }
    state.PauseTiming();
    const int64_t bytes = folder_bytes(out);
    state.ResumeTiming();
    return bytes;
}

// Seconds per run and bytes of the BMP export of `a`, measured once for the ratios.
struct Peer {
    double seconds = 0;
    int64_t bytes = 0;
};

Peer bmp_peer(Archive& a) {
    Peer peer;
    const fs::path out = a.dir / "peer";
    constexpr int runs = 5;
    for (int run = 0; run < runs; ++run) {
        fs::remove_all(out);
        std::vector<fs::path> folders;
        for (int32_t u = 0; u < a.fsu->item_count; ++u) {
            folders.push_back(out / std::to_string(u));
            fs::create_directories(folders.back());
        }
        const auto start = std::chrono::steady_clock::now();
        for (int32_t u = 0; u < a.fsu->item_count; ++u) {
            a.fsu->load_item(u);
            ImageExport(*a.fsu, a.pal, {}).write(paths_for(*a.fsu, folders[size_t(u)], ".bmp"));
        }
        peer.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
    }
    peer.bytes = folder_bytes(out);
    fs::remove_all(out);
    return peer;
}

// For PNG, arguments 0 and 1 (when given) are the zlib level and strategy.
void run_export(benchmark::State& state, Archive& a, const std::string& format) {
    const Peer peer = format == "png" ? bmp_peer(a) : Peer{};
    PngCompression compression;
    if (format == "png" && state.range(0) >= 0) {
        compression.level = int(state.range(0));
        compression.strategy = int(state.range(1));
    }
    int64_t bytes = 0;
    for (auto _ : state)
        bytes = export_all(a, format, state, compression);
    state.SetItemsProcessed(state.iterations() * a.fsu->item_count); // items/s: units per second
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["bytes"] = double(bytes);
    if (format == "png") {
        // Speed of PNG as a fraction of the speed of BMP: 1 is as fast, 0.5 twice the time.
        state.counters["speed_vs_bmp"] = benchmark::Counter(
            peer.seconds * double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["bytes_vs_bmp"] = double(bytes) / double(peer.bytes);
    }
}

void BM_unit_bmp(benchmark::State& state) {
    run_export(state, one_unit(), "bmp");
}
void BM_unit_png(benchmark::State& state) {
    run_export(state, one_unit(), "png");
}
void BM_archive_bmp(benchmark::State& state) {
    run_export(state, realistic(), "bmp");
}
void BM_archive_png(benchmark::State& state) {
    run_export(state, realistic(), "png");
}
BENCHMARK(BM_unit_bmp)->Unit(benchmark::kMillisecond)->UseRealTime();
// Level and strategy of zlib; -1: the writer's default.
void png_args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"level", "strategy"})
        ->Args({-1, 0})
        ->Args({1, Z_DEFAULT_STRATEGY})
        ->Args({6, Z_RLE});
}
BENCHMARK(BM_unit_png)->Apply(png_args)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_archive_bmp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_archive_png)->Apply(png_args)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every image of the realistic archive drawn once, kept for the encoder runs.
struct Drawn {
    std::vector<std::unique_ptr<TBitmap>> bitmaps;
    int64_t bmp_bytes = 0;
    Drawn() {
        Archive& a = realistic();
        for (int32_t u = 0; u < a.fsu->item_count; ++u) {
            a.fsu->load_item(u);
            for (int32_t i = 0; i < a.fsu->image_count; ++i) {
                auto bitmap = std::make_unique<TBitmap>();
                bitmap->SetPixelFormat(pf8bit);
                a.fsu->render(i, bitmap.get(), 0, png_transparent_index, png_shadow_index);
                bmp_bytes += 1078 + int64_t(bitmap->Width() + 3) / 4 * 4 * bitmap->Height();
                bitmaps.push_back(std::move(bitmap));
            }
        }
    }
};

// Arguments: filters (PNG_FILTER_* bits), zlib level, zlib strategy.
void BM_encode(benchmark::State& state) {
    static Drawn drawn;
    const PngWriter writer(
        realistic().pal, 136, 255,
        {int(state.range(0)), int(state.range(1)), int(state.range(2)), int(state.range(3))});
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& bitmap : drawn.bitmaps)
            bytes += int64_t(writer.encode(*bitmap).size());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(drawn.bitmaps.size()));
    state.counters["bytes_vs_bmp"] = double(bytes) / double(drawn.bmp_bytes);
}
BENCHMARK(BM_encode)
    ->ArgNames({"filters", "level", "strategy", "mem"})
    ->Args({PNG_FILTER_NONE, 6, Z_DEFAULT_STRATEGY, 8})
    ->Args({PNG_FILTER_NONE, 0, Z_DEFAULT_STRATEGY, 8})
    ->Args({PNG_FILTER_NONE, 2, Z_DEFAULT_STRATEGY, 8})
    ->Args({PNG_FILTER_NONE, 1, Z_RLE, 8})
    ->Args({PNG_FILTER_NONE, 6, Z_DEFAULT_STRATEGY, 4})
    ->Args({PNG_FILTER_NONE, 6, Z_DEFAULT_STRATEGY, 2})
    ->Args({PNG_FILTER_NONE, 9, Z_DEFAULT_STRATEGY, 4})
    ->Args({PNG_FILTER_NONE, 9, Z_DEFAULT_STRATEGY, 2})
    ->Args({PNG_FILTER_NONE, 6, Z_RLE, 2})
    ->Args({PNG_FILTER_NONE, 9, Z_DEFAULT_STRATEGY, 8})
    ->Args({PNG_FILTER_NONE, 3, Z_DEFAULT_STRATEGY, 8})
    ->Args({PNG_FILTER_NONE, 1, Z_DEFAULT_STRATEGY, 8})
    ->Args({PNG_FILTER_NONE, 6, Z_RLE, 8})
    ->Args({PNG_FILTER_NONE, 9, Z_FILTERED, 8})
    ->Args({PNG_FILTER_SUB, 6, Z_DEFAULT_STRATEGY, 8})
    ->Args({PNG_FILTER_UP, 6, Z_DEFAULT_STRATEGY, 8})
    ->Args({PNG_FILTER_PAETH, 6, Z_DEFAULT_STRATEGY, 8})
    ->Args({PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY, 8})
    ->Args({PNG_ALL_FILTERS, 9, Z_DEFAULT_STRATEGY, 8})
    ->Unit(benchmark::kMillisecond);

} // namespace
