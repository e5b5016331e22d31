// Speed of fsutool's replace and pack on the realistic benchmark archive (100 units of 8 azimuths
// x 8 frames plus 8 standing images, sprites of about 64 x 64), in units per second, beside their
// peer in the same run: the PNG export of the same units, drawn and encoded, which is what a
// modder runs before a replace or a pack. Everything stays in memory, so the figures compare the
// work of the commands and not the disk.
// - replace: one unit's 72 PNG files read back, encoded and put into the whole archive.
// - replace_nothing: the archive laid out afresh with no image replaced, the part of a replace
//   that every unit pays.
// - pack: all 7200 PNG files read back and encoded into a new archive.
// - export: one unit's 72 images drawn and encoded as PNG.
#include "FSUarchive.h"
#include "FSUbuilder.h"
#include "PngReader.h"
#include "PngWriter.h"
#include "SampleUnits.h"
#include "TBitmap.h"
#include "Text.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int units = 100;

struct Fixture {
    Bytes archive;
    std::unique_ptr<FSUarchive> fsu;
    std::vector<std::string> item_names;
    std::vector<std::vector<std::string>> image_names;
    std::vector<std::vector<Bytes>> pngs; // per unit, per image
    std::vector<PictureOrigin> origins;

    Fixture() {
        const SampleUnits::Archive sample = SampleUnits::archive(units, 8, 8, 2024);
        archive = FSUwriter::archive_bytes(sample.archive);
        const fs::path path =
            fs::temp_directory_path() / ("bench_repack_" + std::to_string(getpid()) + ".fsu");
        write_file(path.string(), archive);
        fsu = std::make_unique<FSUarchive>(widen(path.string()).c_str());
        fs::remove(path);
        for (int32_t u = 0; u < units; ++u) {
            fsu->load_item(u);
            item_names.push_back(sample.archive.items[size_t(u)].name);
            origins.push_back({fsu->x_min, fsu->y_min});
            image_names.emplace_back();
            pngs.emplace_back();
            for (int32_t i = 0; i < fsu->image_count; ++i) {
                TBitmap bitmap;
                bitmap.SetPixelFormat(pf8bit);
                fsu->render(i, &bitmap, 0, 254, 253);
                image_names.back().push_back(std::string(fsu->images[i].name, 3));
                pngs.back().push_back(PngWriter(bitmap.ColorTable(), 136).encode(bitmap));
            }
        }
    }

    PlacedPicture picture(int32_t unit, size_t image) const {
        IndexedImage read = PngReader::read(pngs[size_t(unit)][image], "bench.png");
        return {read.width, read.height, std::move(read.pixels), origins[size_t(unit)]};
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_replace_unit(benchmark::State& state) {
    Fixture& f = fixture();
    FSUbuilder builder;
    int32_t unit = 0;
    for (auto _ : state) {
        std::vector<ImageReplacement> images;
        for (size_t i = 0; i < f.pngs[size_t(unit)].size(); ++i)
            images.push_back({int32_t(i), f.picture(unit, i)});
        benchmark::DoNotOptimize(builder.replace(f.archive, unit, images));
        unit = (unit + 1) % units;
    }
    state.SetItemsProcessed(state.iterations());
}

// The part of a replace that does not depend on the unit: the whole archive read and laid out
// afresh with every packed image copied.
void BM_replace_nothing(benchmark::State& state) {
    Fixture& f = fixture();
    FSUbuilder builder;
    for (auto _ : state)
        benchmark::DoNotOptimize(builder.replace(f.archive, 0, {}));
    state.SetItemsProcessed(state.iterations());
}

void BM_pack_archive(benchmark::State& state) {
    Fixture& f = fixture();
    FSUbuilder builder;
    size_t packed_size = 0;
    for (auto _ : state) {
        std::vector<NewItem> items;
        for (int32_t u = 0; u < units; ++u) {
            NewItem item{f.item_names[size_t(u)], {}};
            for (size_t i = 0; i < f.pngs[size_t(u)].size(); ++i)
                item.images.push_back({f.image_names[size_t(u)][i], f.picture(u, i)});
            items.push_back(std::move(item));
        }
        packed_size = builder.build(items).size();
    }
    state.SetItemsProcessed(state.iterations() * units);
    // The packed archive's size beside the original's (the sample writer's own encoding).
    state.counters["size_vs_original"] = double(packed_size) / double(f.archive.size());
}

void BM_export_unit_png(benchmark::State& state) {
    Fixture& f = fixture();
    int32_t unit = 0;
    for (auto _ : state) {
        f.fsu->load_item(unit);
        for (int32_t i = 0; i < f.fsu->image_count; ++i) {
            TBitmap bitmap;
            bitmap.SetPixelFormat(pf8bit);
            f.fsu->render(i, &bitmap, 0, 254, 253);
            benchmark::DoNotOptimize(PngWriter(bitmap.ColorTable(), 136).encode(bitmap));
        }
        unit = (unit + 1) % units;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_export_unit_png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_replace_unit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_replace_nothing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pack_archive)->Unit(benchmark::kMillisecond);
