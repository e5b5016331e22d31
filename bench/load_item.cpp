// Speed of FSUarchive::load_item on a realistic archive made by the FSU writer: 100 units of
// 8 azimuths x 8 frames plus 8 standing images, sprites of about 64 x 64 with shadows and
// transparency; bytes/s counts unpacked bytes. Also the two halves alone, LZ decode and row
// conversion, on the same images.
#include "FSUarchive.h"
#include "FSUspans.h"
#include "LZWdct.h"
#include "LZreference.h"

#include "FSUwriter.h"
#include "Heap.h"
#include "SampleUnits.h"
#include "TBitmap.h"
#include "Text.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int units = 100;
constexpr int azimuths = 8;
constexpr int frames = 8;

struct Fixture {
    std::string path;
    std::unique_ptr<FSUarchive> archive;
    std::vector<std::vector<Bytes>> packed;   // per unit, per image
    std::vector<std::vector<Bytes>> unpacked; // per unit, per image
    std::vector<int64_t> unpacked_bytes;      // per unit

    Fixture() {
        SampleUnits::Archive sample = SampleUnits::archive(units, azimuths, frames, 2024);
        for (size_t u = 0; u < sample.unpacked.size(); ++u) {
            int64_t total = 0;
            std::vector<Bytes> unit_packed;
            for (size_t i = 0; i < sample.unpacked[u].size(); ++i) {
                total += static_cast<int64_t>(sample.unpacked[u][i].size());
                unit_packed.push_back(sample.archive.items[u].images[i].packed);
            }
            packed.push_back(std::move(unit_packed));
            unpacked_bytes.push_back(total);
        }
        unpacked = std::move(sample.unpacked);
        path = (std::filesystem::temp_directory_path() /
                ("bench_load_item_" + std::to_string(getpid()) + ".fsu"))
                   .string();
        const Bytes bytes = FSUwriter::archive_bytes(sample.archive);
        write_file(path, bytes);
        // The web module's benchmark (bench/web/load_item.mjs) opens the same archive.
        if (const char* keep = std::getenv("FSU_BENCH_KEEP_ARCHIVE")) write_file(keep, bytes);
        archive = std::make_unique<FSUarchive>(widen(path).c_str());
    }
    ~Fixture() {
        archive.reset();
        std::remove(path.c_str());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_load_item(benchmark::State& state) {
    Fixture& f = fixture();
    int64_t bytes = 0;
    int unit = 0;
    for (auto _ : state) {
        if (f.archive->load_item(unit) != 0) {
            state.SkipWithError("load_item failed");
            break;
        }
        benchmark::DoNotOptimize(f.archive->spans);
        bytes += f.unpacked_bytes[unit];
        unit = (unit + 1) % units;
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations());
    state.counters["images/unit"] = azimuths * frames + azimuths;
    state.counters["images/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * (azimuths * frames + azimuths)),
                           benchmark::Counter::kIsRate);
    if (f.archive->frame_count != frames || f.archive->azimuth_count != azimuths ||
        f.archive->stand_count != azimuths)
        state.SkipWithError("the archive's units do not group as made");
}
BENCHMARK(BM_load_item)->Unit(benchmark::kMicrosecond);

// load_item and then every image of the unit drawn as the picture and exports draw it (the
// bitmap sized afresh to the item's box): the native peer of the web module's load and draw.
void BM_load_and_render(benchmark::State& state) {
    Fixture& f = fixture();
    TBitmap bitmap;
    int unit = 0;
    for (auto _ : state) {
        if (f.archive->load_item(unit) != 0) {
            state.SkipWithError("load_item failed");
            break;
        }
        for (int32_t i = 0; i < f.archive->image_count; ++i) {
            bitmap.SetWidth(0);
            bitmap.SetHeight(0);
            if (f.archive->render(i, &bitmap, 0, 144, 136) != 0) {
                state.SkipWithError("render failed");
                break;
            }
            benchmark::DoNotOptimize(bitmap.ScanLine(0));
        }
        unit = (unit + 1) % units;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_load_and_render)->Unit(benchmark::kMicrosecond);

// The LZ decode of one unit's images as load_item drives it, without the conversion.
void BM_decode_only(benchmark::State& state) {
    Fixture& f = fixture();
    int64_t bytes = 0;
    int unit = 0;
    for (auto _ : state) {
        lz_setup(3, 0x10000, 0x10000, 0x10000);
        uint8_t* out = nullptr;
        int32_t cap = 0;
        for (const Bytes& p : f.packed[unit]) {
            int32_t len = 0;
            if (lz_decode(p.data(), p.data() + p.size(), &out, &cap, &len) != 0) {
                state.SkipWithError("lz_decode failed");
                break;
            }
            benchmark::DoNotOptimize(out);
        }
        heap_free(out);
        lz_free_dictionary();
        bytes += f.unpacked_bytes[unit];
        unit = (unit + 1) % units;
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_decode_only)->Unit(benchmark::kMicrosecond);

// The decode of one unit's images by lz_decode and by the decoder as it stood before it read its
// strings from the output (fuzz/reference), in turns in one process: the time shown is
// lz_decode's, `vs_reference` the reference's over it. With the conversion's share of
// load_item, it tells how much of the decoder's gain reaches a unit's load.
template <class Setup, class Decode, class Free>
double decode_unit(const std::vector<Bytes>& packed, Setup setup, Decode decode, Free free_dict) {
    const auto start = std::chrono::steady_clock::now();
    setup(3, 0x10000, 0x10000, 0x10000);
    uint8_t* out = nullptr;
    int32_t cap = 0;
    for (const Bytes& p : packed) {
        int32_t len = 0;
        decode(p.data(), p.data() + p.size(), &out, &cap, &len);
        benchmark::DoNotOptimize(out);
    }
    heap_free(out);
    free_dict();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_decode_only_vs_reference(benchmark::State& state) {
    Fixture& f = fixture();
    double ours = 0, theirs = 0;
    int unit = 0;
    for (auto _ : state) {
        const double t = decode_unit(f.packed[unit], lz_setup, lz_decode, lz_free_dictionary);
        theirs += decode_unit(f.packed[unit], lz_reference::lz_setup, lz_reference::lz_decode,
                              lz_reference::lz_free_dictionary);
        ours += t;
        state.SetIterationTime(t);
        unit = (unit + 1) % units;
    }
    state.counters["vs_reference"] = theirs / ours;
}
BENCHMARK(BM_decode_only_vs_reference)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The conversion of one unit's unpacked images into row spans, without the decode.
void BM_convert_only(benchmark::State& state) {
    Fixture& f = fixture();
    Bytes store(static_cast<size_t>(1) << 20);
    int64_t bytes = 0;
    int unit = 0;
    for (auto _ : state) {
        size_t at = 0;
        for (const Bytes& u : f.unpacked[unit]) {
            FSUimageHeader header;
            fsu_read_header(u.data(), static_cast<int32_t>(u.size()), &header);
            const FSUrowSpans r = fsu_convert_rows(u.data(), static_cast<int32_t>(u.size()),
                                                   header.rows, store.data() + at);
            at += static_cast<size_t>(r.size);
        }
        benchmark::DoNotOptimize(store.data());
        bytes += f.unpacked_bytes[unit];
        unit = (unit + 1) % units;
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_convert_only)->Unit(benchmark::kMicrosecond);

} // namespace
