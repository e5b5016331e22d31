// Speed of FSUarchive::load_item on a realistic archive made by the FSU writer: 100 units of
// 8 azimuths x 8 frames plus 8 standing images, sprites of about 64 x 64 with shadows and
// transparency. Also the two halves alone, LZ decode and row conversion, on the same images.
#include "FSUarchive.h"
#include "FSUspans.h"
#include "LZWdct.h"

#include "ByteWriter.h"
#include "FSUwriter.h"
#include "Heap.h"
#include "Text.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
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

// A unit seen from azimuth `a` in frame `f`: an elliptic hull shaded in a few palette ranges,
// a turret and a gun that turn with the azimuth, tracks that move with the frame, a shadow
// (253) cast to the lower right, transparent (254) elsewhere.
Bytes sprite_pixels(int unit, int a, int f, int size, std::mt19937& random) {
    Bytes px(static_cast<size_t>(size) * size, 254);
    const double turn = a * 3.14159265 / 4;
    const double c = std::cos(turn), s = std::sin(turn);
    const double half = size / 2.0;
    const double rx = half * (0.55 + 0.05 * (unit % 5)), ry = half * 0.38;
    const uint8_t base = static_cast<uint8_t>(16 * (1 + unit % 12));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - half, dy = y - half;
            const double u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
            const double su = ((dx - 5) * c + (dy - 4) * s) / rx;
            const double sv = (-(dx - 5) * s + (dy - 4) * c) / ry;
            uint8_t& p = px[static_cast<size_t>(y) * size + x];
            if (u * u + v * v <= 1.0) {
                const int shade = static_cast<int>(6 * (1 - v) + 2 * u) & 7;
                p = static_cast<uint8_t>(base + shade);
                if (std::fabs(v) > 0.8 && ((static_cast<int>(u * 8) + f) & 1)) p = 8; // tracks
                if (u * u * 4 + v * v * 4 <= 1.0) p = static_cast<uint8_t>(base + 8 + (shade >> 1));
                if (std::fabs(v) < 0.12 && u > 0 && u < 1.1) p = 12;                   // gun
                if (random() % 23 == 0) p = static_cast<uint8_t>(base + random() % 8); // wear
            } else if (su * su + sv * sv <= 1.0) {
                p = 253;
            }
        }
    }
    return px;
}

struct Fixture {
    std::string path;
    std::unique_ptr<FSUarchive> archive;
    std::vector<std::vector<Bytes>> packed;   // per unit, per image
    std::vector<std::vector<Bytes>> unpacked; // per unit, per image
    std::vector<int64_t> unpacked_bytes;      // per unit

    Fixture() {
        std::mt19937 random(2024);
        FSUwriter::Archive spec;
        for (int u = 0; u < units; ++u) {
            char name[16];
            std::snprintf(name, sizeof name, "U%03d_", u);
            FSUwriter::Item item{name, {}, {}, {}};
            std::vector<Bytes> images;
            const int size = 56 + 4 * (u % 4);
            auto add = [&](std::string name, int a, int f) {
                const Bytes px = sprite_pixels(u, a, f, size, random);
                images.push_back(FSUwriter::unpacked_bytes(
                    FSUwriter::sprite(-size / 2, -size / 2, size, size, px)));
                item.images.push_back(FSUwriter::image(std::move(name), images.back()));
            };
            for (int f = 0; f < frames; ++f)
                for (int a = 0; a < azimuths; ++a)
                    add({static_cast<char>('A' + a), static_cast<char>('0' + f), 'a'}, a, f);
            for (int a = 0; a < azimuths; ++a)
                add({'F', static_cast<char>('0' + a), 'a'}, a, 0);
            int64_t total = 0;
            std::vector<Bytes> unit_packed;
            for (size_t i = 0; i < images.size(); ++i) {
                total += static_cast<int64_t>(images[i].size());
                unit_packed.push_back(item.images[i].packed);
            }
            unpacked.push_back(std::move(images));
            packed.push_back(std::move(unit_packed));
            unpacked_bytes.push_back(total);
            spec.items.push_back(std::move(item));
        }
        path = (std::filesystem::temp_directory_path() /
                ("bench_load_item_" + std::to_string(getpid()) + ".fsu"))
                   .string();
        write_file(path, FSUwriter::archive_bytes(spec));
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
}
BENCHMARK(BM_load_item)->Unit(benchmark::kMicrosecond);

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
