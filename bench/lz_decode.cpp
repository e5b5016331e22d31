// Speed of lz_decode as a unit load drives it (LZsets.h): on the unpacked images the archive
// holds (row records), on the same pictures as rasters, on random bytes and on long runs, each
// beside a memcpy of the same output sizes; and the fixed cost of one call, a block of one code;
// and each set beside the decoder as it stood before it read its strings from the output, and
// beside the limit decoder (LZlimit.h: the loop's own work, with no fixed cost).
// Figures are bytes of output per second. The peers are in lz_peers.cpp.
#include "LZlimit.h"
#include "LZsets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

using namespace lz_bench;

const ImageSet& randoms() {
    static const ImageSet s = [] {
        ImageSet set;
        for (uint32_t i = 0; i < 16; ++i)
            set.add(SampleUnits::random_bytes(16384, i));
        return set;
    }();
    return s;
}
const ImageSet& runs() {
    static const ImageSet s = [] {
        ImageSet set;
        for (uint32_t i = 0; i < 8; ++i)
            set.add(SampleUnits::long_runs(262144, i));
        return set;
    }();
    return s;
}

void decode_set(benchmark::State& state, const ImageSet& set) {
    LZrunner lz;
    if (!lz.decode(set, true)) state.SkipWithError("decode failed");
    for (auto _ : state) {
        lz.decode(set);
        benchmark::DoNotOptimize(lz.out());
    }
    state.SetBytesProcessed(state.iterations() * set.total);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.images.size()));
    state.counters["ratio"] = set.ratio();
}

// lz_decode and the decoder as it stood (LZrunner's reference) in turns on the whole set, which
// goes first alternating; the time shown is lz_decode's, `vs_reference` the reference's time
// over lz_decode's (how many times faster lz_decode is now).
void decode_beside_reference(benchmark::State& state, const ImageSet& set) {
    LZrunner lz, reference(true);
    if (!lz.decode(set, true) || !reference.decode(set, true)) state.SkipWithError("decode failed");
    using Clock = std::chrono::steady_clock;
    double lz_s = 0, reference_s = 0;
    bool lz_first = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool ours = (turn == 0) == lz_first;
            const Clock::time_point t = Clock::now();
            (ours ? lz : reference).decode(set);
            const double took = std::chrono::duration<double>(Clock::now() - t).count();
            (ours ? lz_s : reference_s) += took;
            if (ours) state.SetIterationTime(took);
        }
        lz_first = !lz_first;
    }
    state.SetBytesProcessed(state.iterations() * set.total);
    state.counters["vs_reference"] = reference_s / lz_s;
}

// lz_decode and the limit decoder in turns on the whole set, as decode_beside_reference; the time
// shown is lz_decode's, `vs_limit` lz_decode's time over the limit's (1 is the limit).
void decode_beside_limit(benchmark::State& state, const ImageSet& set) {
    LZrunner lz;
    size_t largest = 0;
    for (const Bytes& image : set.images)
        largest = std::max(largest, image.size());
    LimitDecoder limit(set.packed, largest);
    bool same = lz.decode(set, true);
    for (size_t k = 0; k < limit.count() && same; ++k) {
        limit.decode(k);
        same = Bytes(limit.out(), limit.out() + limit.out_len()) == set.images[k];
    }
    if (!same) state.SkipWithError("decode failed");
    using Clock = std::chrono::steady_clock;
    double lz_s = 0, limit_s = 0;
    bool lz_first = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool ours = (turn == 0) == lz_first;
            const Clock::time_point t = Clock::now();
            if (ours) {
                lz.decode(set);
            } else {
                for (size_t k = 0; k < limit.count(); ++k)
                    limit.decode(k);
                benchmark::DoNotOptimize(limit.out());
            }
            const double took = std::chrono::duration<double>(Clock::now() - t).count();
            (ours ? lz_s : limit_s) += took;
            if (ours) state.SetIterationTime(took);
        }
        lz_first = !lz_first;
    }
    state.SetBytesProcessed(state.iterations() * set.total);
    state.counters["vs_limit"] = lz_s / limit_s;
}

void copy_set(benchmark::State& state, const ImageSet& set) {
    size_t largest = 0;
    for (const Bytes& image : set.images)
        largest = std::max(largest, image.size());
    const Bytes source(largest, 0x5A);
    Bytes target(largest);
    for (auto _ : state) {
        for (const Bytes& image : set.images) {
            std::memcpy(target.data(), source.data(), image.size());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * set.total);
}

void BM_lz_decode_rows(benchmark::State& s) {
    decode_set(s, unit_sets().rows);
}
void BM_lz_decode_rows_vs_reference(benchmark::State& s) {
    decode_beside_reference(s, unit_sets().rows);
}
void BM_lz_decode_rows_vs_limit(benchmark::State& s) {
    decode_beside_limit(s, unit_sets().rows);
}
void BM_lz_decode_rasters_vs_limit(benchmark::State& s) {
    decode_beside_limit(s, unit_sets().rasters);
}
void BM_lz_decode_rasters_vs_reference(benchmark::State& s) {
    decode_beside_reference(s, unit_sets().rasters);
}
void BM_lz_decode_random_vs_reference(benchmark::State& s) {
    decode_beside_reference(s, randoms());
}
void BM_lz_decode_runs_vs_reference(benchmark::State& s) {
    decode_beside_reference(s, runs());
}
void BM_memcpy_rows(benchmark::State& s) {
    copy_set(s, unit_sets().rows);
}
void BM_lz_decode_rasters(benchmark::State& s) {
    decode_set(s, unit_sets().rasters);
}
void BM_memcpy_rasters(benchmark::State& s) {
    copy_set(s, unit_sets().rasters);
}
void BM_lz_decode_random(benchmark::State& s) {
    decode_set(s, randoms());
}
void BM_memcpy_random(benchmark::State& s) {
    copy_set(s, randoms());
}
void BM_lz_decode_runs(benchmark::State& s) {
    decode_set(s, runs());
}
void BM_memcpy_runs(benchmark::State& s) {
    copy_set(s, runs());
}

// What every call costs besides its codes: the argument and header checks, the dictionary object
// with its alphabet of 256, the reader, the release. One code (65) and its spare bits, decoded
// with a kept dictionary and output block, as the images of a unit after its first are.
void BM_lz_decode_fixed_cost(benchmark::State& state) {
    const uint8_t block[] = {0x00, 0x01, 0x09, 0x20, 0x80};
    uint8_t* out = nullptr;
    int32_t cap = 0;
    lz_setup(3, 0x10000, 0x10000, 0x10000);
    for (auto _ : state) {
        int32_t len = 0;
        if (lz_decode(block, block + sizeof block, &out, &cap, &len) != 0 || len != 1) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    lz_free_dictionary();
    heap_free(out);
}

BENCHMARK(BM_lz_decode_rows);
BENCHMARK(BM_memcpy_rows);
BENCHMARK(BM_lz_decode_rasters);
BENCHMARK(BM_memcpy_rasters);
BENCHMARK(BM_lz_decode_random);
BENCHMARK(BM_memcpy_random);
BENCHMARK(BM_lz_decode_runs);
BENCHMARK(BM_memcpy_runs);
BENCHMARK(BM_lz_decode_fixed_cost);
BENCHMARK(BM_lz_decode_rows_vs_reference)->UseManualTime();
BENCHMARK(BM_lz_decode_rows_vs_limit)->UseManualTime();
BENCHMARK(BM_lz_decode_rasters_vs_limit)->UseManualTime();
BENCHMARK(BM_lz_decode_rasters_vs_reference)->UseManualTime();
BENCHMARK(BM_lz_decode_random_vs_reference)->UseManualTime();
BENCHMARK(BM_lz_decode_runs_vs_reference)->UseManualTime();

} // namespace
