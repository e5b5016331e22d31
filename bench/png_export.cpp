// PNG export beside BMP export. A 200-image unit (8 azimuths x 24 frames + 8 standing) exported
// as BMP and as PNG, each image drawn and written as the session's export does, into fresh folders,
// in turns, and the same for every unit of the realistic archive (100 units of 8 x 8 + 8, sprites
// of about 64 x 64): the PNG/BMP ratios of time and bytes. The sprite sheets of that archive:
// units/s and bytes beside the BMP files. Then the compression choices (filters, level, strategy,
// memory level) encoding every image of the archive in memory: time and bytes of each.
#include "ExportNames.h"
#include "FSUarchive.h"
#include "PngWriter.h"
#include "SpriteSheet.h"
#include "TBitmap.h"
#include "UnitsPal.h"

#include "ByteWriter.h"
#include "FSUwriter.h"
#include "FSarchive.h"
#include "SampleUnits.h"
#include "Text.h"
#include "RunProcess.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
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
    const ExportFormat format = ext == ".png" ? ExportFormat::png : ExportFormat::bmp;
    return export_paths(fsu, default_export_path(folder.string(), fsu, format), format);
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

// Exports every item of `a` as BMP or PNG (with `compression`), drawn and written as the
// session's export draws and writes them (ImageFileWriter's indices and writers), into a
// fresh folder `out`; returns the seconds taken, the folder's making and removal not counted.
double export_all(Archive& a, bool png, const fs::path& out, PngCompression compression = {}) {
    fs::remove_all(out);
    std::vector<fs::path> folders;
    for (int32_t u = 0; u < a.fsu->item_count; ++u) {
        folders.push_back(out / std::to_string(u));
        fs::create_directories(folders.back());
    }
    const auto start = std::chrono::steady_clock::now();
    for (int32_t u = 0; u < a.fsu->item_count; ++u) {
        a.fsu->load_item(u);
        const std::vector<std::string> paths =
            paths_for(*a.fsu, folders[size_t(u)], png ? ".png" : ".bmp");
        TBitmap bitmap;
        a.pal.apply(&bitmap);
        const PngWriter writer(a.pal, DisplaySettings::default_shadow, opaque_shadow, compression);
        for (int32_t i = 0; i < a.fsu->image_count; ++i) {
            bitmap.SetWidth(0);
            bitmap.SetHeight(0);
            const int32_t refused =
                png ? a.fsu->render(i, &bitmap, 0, png_transparent_index, png_shadow_index)
                    : a.fsu->render(i, &bitmap, 0, DisplaySettings::default_background,
                                    DisplaySettings::default_shadow);
            if (refused != 0) throw std::runtime_error("render refused");
            if (png)
                writer.save(bitmap, paths[size_t(i)]);
            else
                bitmap.SaveToFile(paths[size_t(i)]);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// PNG and BMP export of the same archive in turns, each timed by itself, so that both see the
// same load on the machine. The time shown is the PNG export's; speed_vs_bmp is BMP time / PNG
// time (0.5: PNG takes twice as long), bytes_vs_bmp the PNG files' bytes / the BMP files'.
// Arguments: zlib level and strategy, -1: the writer's default.
void png_beside_bmp(benchmark::State& state, Archive& a) {
    PngCompression compression;
    if (state.range(0) >= 0) {
        compression.level = int(state.range(0));
        compression.strategy = int(state.range(1));
    }
    double bmp_seconds = 0, png_seconds = 0;
    for (auto _ : state) {
        bmp_seconds += export_all(a, false, a.dir / "bmp");
        const double png = export_all(a, true, a.dir / "png", compression);
        png_seconds += png;
        state.SetIterationTime(png);
    }
    const double bmp_bytes = double(folder_bytes(a.dir / "bmp"));
    const double png_bytes = double(folder_bytes(a.dir / "png"));
    state.SetItemsProcessed(state.iterations() * a.fsu->item_count); // items/s: units per second
    state.counters["bmp_ms"] = 1000 * bmp_seconds / double(state.iterations());
    state.counters["speed_vs_bmp"] = bmp_seconds / png_seconds;
    state.counters["png_bytes"] = png_bytes;
    state.counters["bytes_vs_bmp"] = png_bytes / bmp_bytes;
}

void BM_unit_png_beside_bmp(benchmark::State& state) {
    png_beside_bmp(state, one_unit());
}
void BM_archive_png_beside_bmp(benchmark::State& state) {
    png_beside_bmp(state, realistic());
}

void compression_args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"level", "strategy"})
        ->Args({-1, 0})
        ->Args({6, Z_DEFAULT_STRATEGY})
        ->Args({3, Z_DEFAULT_STRATEGY})
        ->Args({1, Z_DEFAULT_STRATEGY})
        ->Args({6, Z_RLE})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}
BENCHMARK(BM_unit_png_beside_bmp)->Apply(compression_args);
BENCHMARK(BM_archive_png_beside_bmp)->Apply(compression_args)->Iterations(3);

// One sprite sheet and its JSON per unit of the realistic archive: units/s, and the sheets'
// bytes beside the BMP files of the same units (bytes_vs_bmp, after a BMP export of them all).
void BM_archive_sheets(benchmark::State& state) {
    Archive& a = realistic();
    const fs::path out = a.dir / "sheets";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        for (int32_t u = 0; u < a.fsu->item_count; ++u) {
            a.fsu->load_item(u);
            SheetSettings settings;
            if (state.range(0) >= 0)
                settings.compression = {PNG_FILTER_NONE, int(state.range(0)), int(state.range(1)),
                                        8};
            SpriteSheet sheet(*a.fsu, a.pal, settings);
            if (sheet.render() != 0) state.SkipWithError("render refused");
            const std::string name = (out / std::to_string(u)).string();
            sheet.write(name + ".png", name + ".json", std::to_string(u), u);
        }
    }
    state.SetItemsProcessed(state.iterations() * a.fsu->item_count);
    int64_t png_bytes = 0;
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".png") png_bytes += int64_t(entry.file_size());
    export_all(a, false, a.dir / "bmp");
    state.counters["png_bytes"] = double(png_bytes);
    state.counters["bytes_vs_bmp"] = double(png_bytes) / double(folder_bytes(a.dir / "bmp"));
}
BENCHMARK(BM_archive_sheets)
    ->ArgNames({"level", "strategy"})
    ->Args({-1, 0})
    ->Args({6, Z_DEFAULT_STRATEGY})
    ->Args({6, Z_RLE})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --palette used beside optipng -o7, on the first 8 units of the realistic archive (576 files, so
// that optipng's trials stay within a minute): our PNG files with only their colours, and
// optipng -o7 over the export's files with the full table and over ours with only the used
// colours. `used_vs_optipng` is our bytes over optipng's of the full files, `used_vs_optipng_used`
// over optipng's of ours (1.02 or less: within 2 % of what it gets); `used_ms` our export's time.
void BM_png_used_beside_optipng(benchmark::State& state) {
    if (run_process({"/bin/sh", "-c", "command -v optipng"}) != 0) {
        state.SkipWithError("optipng is missing");
        return;
    }
    Archive& a = realistic();
    const int32_t units = 8;
    const auto write = [&](const fs::path& out, PaletteChoice choice) {
        fs::remove_all(out);
        for (int32_t u = 0; u < units; ++u) {
            a.fsu->load_item(u);
            const fs::path folder = out / std::to_string(u);
            fs::create_directories(folder);
            const std::vector<std::string> paths = paths_for(*a.fsu, folder, ".png");
            PngWriter writer(a.pal, DisplaySettings::default_shadow, opaque_shadow);
            writer.set_palette(choice);
            TBitmap bitmap;
            for (int32_t i = 0; i < a.fsu->image_count; ++i) {
                bitmap.SetWidth(0);
                bitmap.SetHeight(0);
                a.fsu->render(i, &bitmap, 0, png_transparent_index, png_shadow_index);
                writer.save(bitmap, paths[size_t(i)]);
            }
        }
    };
    const auto optipng = [&](const fs::path& folder) {
        if (run_process({"/bin/sh", "-c",
                         "optipng -quiet -o7 '" + folder.string() + "'/*/*.png"}) != 0)
            state.SkipWithError("optipng failed");
    };
    double used_seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        write(a.dir / "used", PaletteChoice::used);
        used_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double used = double(folder_bytes(a.dir / "used"));
    write(a.dir / "full", PaletteChoice::full);
    const double full = double(folder_bytes(a.dir / "full"));
    fs::remove_all(a.dir / "used_opt");
    fs::copy(a.dir / "used", a.dir / "used_opt", fs::copy_options::recursive);
    optipng(a.dir / "full");
    optipng(a.dir / "used_opt");
    state.counters["used_ms"] = 1000 * used_seconds / double(state.iterations());
    state.counters["full_B"] = full;
    state.counters["used_B"] = used;
    state.counters["optipng_full_B"] = double(folder_bytes(a.dir / "full"));
    state.counters["optipng_used_B"] = double(folder_bytes(a.dir / "used_opt"));
    state.counters["used_vs_full"] = used / full;
    state.counters["used_vs_optipng"] = used / double(folder_bytes(a.dir / "full"));
    state.counters["used_vs_optipng_used"] = used / double(folder_bytes(a.dir / "used_opt"));
}
BENCHMARK(BM_png_used_beside_optipng)->Unit(benchmark::kMillisecond)->Iterations(3);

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
