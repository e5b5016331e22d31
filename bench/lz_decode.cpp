// Speed of lz_decode as a unit load drives it: the images of an item decoded one after another
// into one reused output block with a kept dictionary, freed after the last image. Over
// sprite-like pictures, random bytes and long runs, each beside a memcpy of the same output sizes.
// Figures are bytes of output per second.
#include "Heap.h"
#include "LZWdct.h"
#include "LZencoder.h"
#include "SampleUnits.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Set {
    std::vector<Bytes> blocks;
    std::vector<int32_t> sizes;
    int64_t total = 0;  // output bytes
    int64_t packed = 0; // block bytes
};

template <typename Make> Set make_set(int count, Make make) {
    Set s;
    for (int i = 0; i < count; ++i) {
        const Bytes data = make(static_cast<uint32_t>(i));
        s.blocks.push_back(lz_encode(data));
        s.sizes.push_back(static_cast<int32_t>(data.size()));
        s.total += static_cast<int64_t>(data.size());
        s.packed += static_cast<int64_t>(s.blocks.back().size());
    }
    return s;
}

const Set& sprites() {
    // One unit: 72 pictures of 64 x 64, as 8 azimuths x 9 frames.
    static const Set s = make_set(72, [](uint32_t i) {
        std::mt19937 random(i);
        return SampleUnits::sprite(int(i % 10), int(i % 8), int(i / 8), 64, random);
    });
    return s;
}
const Set& randoms() {
    static const Set s =
        make_set(16, [](uint32_t i) { return SampleUnits::random_bytes(16384, i); });
    return s;
}
const Set& runs() {
    static const Set s = make_set(8, [](uint32_t i) { return SampleUnits::long_runs(262144, i); });
    return s;
}

void decode_set(benchmark::State& state, const Set& set) {
    uint8_t* out = nullptr;
    int32_t cap = 0;
    for (auto _ : state) {
        lz_setup(3, 65536, 65536, 65536);
        for (const Bytes& block : set.blocks) {
            int32_t len = 0;
            if (lz_decode(block.data(), block.data() + block.size(), &out, &cap, &len) != 0) {
                state.SkipWithError("decode failed");
                break;
            }
            benchmark::DoNotOptimize(out);
        }
        lz_free_dictionary();
    }
    heap_free(out);
    state.SetBytesProcessed(state.iterations() * set.total);
    state.counters["ratio"] = static_cast<double>(set.total) / static_cast<double>(set.packed);
}

void copy_set(benchmark::State& state, const Set& set) {
    const int32_t largest = *std::max_element(set.sizes.begin(), set.sizes.end());
    const Bytes source(static_cast<size_t>(largest), 0x5A);
    Bytes target(static_cast<size_t>(largest));
    for (auto _ : state) {
        for (const int32_t size : set.sizes) {
            std::memcpy(target.data(), source.data(), static_cast<size_t>(size));
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * set.total);
}

void BM_lz_decode_sprites(benchmark::State& s) {
    decode_set(s, sprites());
}
void BM_memcpy_sprites(benchmark::State& s) {
    copy_set(s, sprites());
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

BENCHMARK(BM_lz_decode_sprites);
BENCHMARK(BM_memcpy_sprites);
BENCHMARK(BM_lz_decode_random);
BENCHMARK(BM_memcpy_random);
BENCHMARK(BM_lz_decode_runs);
BENCHMARK(BM_memcpy_runs);

} // namespace
