// Speed of lz_decode as a unit load drives it: the images of an item decoded one after another
// into one reused output block with a kept dictionary, freed after the last image. Over
// sprite-like pictures, random bytes and long runs, each beside a memcpy of the same output sizes.
// Figures are bytes of output per second.
#include "Heap.h"
#include "LZWdct.h"
#include "LZencoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A 64 x 64 unit picture: rows of transparent 254 around a body of palette indices 128..223
// that drift from pixel to pixel and now and then jump, a shadow of 253 cast below it.
Bytes sprite(uint32_t seed) {
    constexpr int size = 64;
    std::mt19937 rng(seed);
    Bytes px(size * size, 254);
    const int rx = 18 + static_cast<int>(rng() % 10), ry = 12 + static_cast<int>(rng() % 8);
    int shade = 128 + static_cast<int>(rng() % 96);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int dx = x - 32, dy = y - 30;
            uint8_t& p = px[y * size + x];
            if (dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry) {
                if (rng() % 16 == 0)
                    shade = 128 + static_cast<int>(rng() % 96);
                else
                    shade = std::clamp(shade + static_cast<int>(rng() % 3) - 1, 128, 223);
                p = static_cast<uint8_t>(shade);
            } else {
                const int sx = dx - 6, sy = dy - 8;
                if (sx * sx * ry * ry + sy * sy * rx * rx <= rx * rx * ry * ry) p = 253;
            }
        }
    }
    return px;
}

Bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b)
        v = static_cast<uint8_t>(rng());
    return b;
}

Bytes long_runs(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n)
        b.insert(b.end(), 200 + rng() % 2000, static_cast<uint8_t>(rng()));
    b.resize(n);
    return b;
}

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
    static const Set s = make_set(72, sprite); // one unit: 8 azimuths x 9 frames
    return s;
}
const Set& randoms() {
    static const Set s = make_set(16, [](uint32_t i) { return random_bytes(16384, i); });
    return s;
}
const Set& runs() {
    static const Set s = make_set(8, [](uint32_t i) { return long_runs(262144, i); });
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
