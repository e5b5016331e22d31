// Speed and size of encoding on the realistic benchmark archive (100 units of 8 azimuths x 8
// frames plus 8 standing images, sprites of about 64 x 64): the LZ encoder over every unpacked
// image, beside `compress -b 12` (ncompress) run as a process on the same unpacked bytes, and the
// image encoder over every image as drawn by the renderer (what replacing exported files does).
// Figures: bytes of unpacked data (or of pictures) per second; counters give packed sizes and
// their ratios to compress and to the archive's own packed images.
#include "FSUarchive.h"
#include "ImageEncoder.h"
#include "LZencoder.h"
#include "SampleUnits.h"
#include "TBitmap.h"
#include "Text.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int units = 100;
constexpr int azimuths = 8;
constexpr int frames = 8;

struct Fixture {
    std::vector<Bytes> unpacked; // every image of every unit
    int64_t unpacked_bytes = 0;
    int64_t original_packed = 0;
    struct Picture {
        int32_t width, height;
        Bytes pixels;
        PictureOrigin origin;
    };
    std::vector<Picture> pictures; // every image as the renderer draws it in its item's frame
    int64_t picture_bytes = 0;
    fs::path dir;

    Fixture() {
        SampleUnits::Archive sample = SampleUnits::archive(units, azimuths, frames, 2024);
        for (size_t u = 0; u < sample.unpacked.size(); ++u)
            for (size_t i = 0; i < sample.unpacked[u].size(); ++i) {
                unpacked.push_back(sample.unpacked[u][i]);
                unpacked_bytes += int64_t(unpacked.back().size());
                original_packed += int64_t(sample.archive.items[u].images[i].packed.size());
            }
        dir = fs::temp_directory_path() / ("bench_encode_" + std::to_string(getpid()));
        fs::create_directories(dir);
        const fs::path archive_path = dir / "UNITS.FSU";
        write_file(archive_path.string(), FSUwriter::archive_bytes(sample.archive));
        FSUarchive archive(widen(archive_path.string()).c_str());
        for (int32_t u = 0; u < units; ++u) {
            archive.load_item(u);
            for (int32_t i = 0; i < archive.image_count; ++i) {
                TBitmap bitmap;
                archive.render(i, &bitmap, 0, 254, 253);
                Picture p{bitmap.Width(), bitmap.Height(), {}, {archive.x_min, archive.y_min}};
                for (int32_t r = 0; r < bitmap.Height(); ++r)
                    p.pixels.insert(p.pixels.end(), bitmap.ScanLine(r),
                                    bitmap.ScanLine(r) + bitmap.Width());
                picture_bytes += int64_t(p.pixels.size());
                pictures.push_back(std::move(p));
            }
        }
        fs::remove(archive_path);
    }
    ~Fixture() { fs::remove_all(dir); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct Run {
    int64_t bytes = -1;      // written to stdout, -1 when it could not run or failed
    double user_seconds = 0; // its own CPU time, without the system's work on its files
};

// Runs `words` with stdin from `input` (when given) and stdout into a pipe.
Run run(std::vector<std::string> words, const std::string& input) {
    Run result;
    int out[2];
    if (pipe(out) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    int64_t bytes = 0;
    char buffer[65536];
    for (ssize_t n; started == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        bytes += n;
    close(out[0]);
    if (started != 0) return result;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.user_seconds = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    // compress exits with 2 when its output is not smaller than its input; that is no failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) != 1) result.bytes = bytes;
    return result;
}

// compress on every image apart, in one process over one file per image (-f writes each .Z
// even where it does not save space): the packed size to compare with ours image by image, and
// its CPU time.
struct PerImage {
    int64_t packed = -1;
    double user_seconds = 0;
};

PerImage compress_each_image() {
    Fixture& f = fixture();
    const fs::path dir = f.dir / "images";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> words = {"compress", "-b", "12", "-f"};
    for (size_t i = 0; i < f.unpacked.size(); ++i) {
        words.push_back((dir / std::to_string(i)).string());
        write_file(words.back(), f.unpacked[i]);
    }
    PerImage result;
    const Run r = run(words, "");
    if (r.bytes < 0) return result;
    result.user_seconds = r.user_seconds;
    result.packed = 0;
    for (size_t i = 0; i < f.unpacked.size(); ++i)
        result.packed += int64_t(fs::file_size(dir / (std::to_string(i) + ".Z")));
    fs::remove_all(dir);
    return result;
}

int64_t compress_per_image() {
    static const int64_t packed = compress_each_image().packed;
    return packed;
}

void size_counters(benchmark::State& state, int64_t packed, int64_t per_image_compress) {
    Fixture& f = fixture();
    state.counters["packed_MB"] = double(packed) / 1e6;
    state.counters["vs_original"] = double(packed) / double(f.original_packed);
    if (per_image_compress > 0)
        state.counters["vs_compress"] = double(packed) / double(per_image_compress);
}

// The LZ encoder on every unpacked image, one encoder reused as a pack of many images runs it.
void BM_lz_encode(benchmark::State& state) {
    Fixture& f = fixture();
    const int64_t compressed = compress_per_image();
    LZencoder encoder;
    int64_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const Bytes& u : f.unpacked)
            packed += int64_t(encoder.encode(u).size());
    }
    state.SetBytesProcessed(state.iterations() * f.unpacked_bytes);
    size_counters(state, packed, compressed);
    state.counters["images"] = double(f.unpacked.size());
}
BENCHMARK(BM_lz_encode)->Unit(benchmark::kMillisecond);

// compress -b 12 -c as a process over all unpacked images in one stream, its start-up (the same
// run on an empty file) subtracted from the wall time. Its dictionary runs on across images,
// which ours cannot, so it makes fewer, longer codes: its size here is a second figure beside
// the per-image one.
void BM_compress_joined(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path all = f.dir / "all.bin", empty = f.dir / "empty.bin";
    {
        Bytes joined;
        for (const Bytes& u : f.unpacked)
            joined.insert(joined.end(), u.begin(), u.end());
        write_file(all.string(), joined);
        write_file(empty.string(), {});
    }
    const std::vector<std::string> words = {"compress", "-b", "12", "-c"};
    int64_t packed = 0;
    double user = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const Run none = run(words, empty.string());
        const auto t1 = Clock::now();
        const Run r = run(words, all.string());
        const auto t2 = Clock::now();
        if (none.bytes < 0 || r.bytes < 0) {
            state.SkipWithError("compress could not run");
            break;
        }
        packed = r.bytes;
        user += r.user_seconds - none.user_seconds;
        state.SetIterationTime(std::chrono::duration<double>((t2 - t1) - (t1 - t0)).count());
    }
    state.SetBytesProcessed(state.iterations() * f.unpacked_bytes);
    state.counters["packed_MB"] = double(packed) / 1e6;
    state.counters["user_MB/s"] = double(state.iterations() * f.unpacked_bytes) / user / 1e6;
}
BENCHMARK(BM_compress_joined)->UseManualTime()->Unit(benchmark::kMillisecond);

// compress image by image (one process, one file each), timed by its own CPU time, which leaves
// out the file system's work on 7200 files; each image costs it a fresh table.
void BM_compress_per_image(benchmark::State& state) {
    Fixture& f = fixture();
    PerImage last;
    for (auto _ : state) {
        last = compress_each_image();
        if (last.packed < 0) {
            state.SkipWithError("compress could not run");
            break;
        }
        state.SetIterationTime(last.user_seconds);
    }
    state.SetBytesProcessed(state.iterations() * f.unpacked_bytes);
    state.counters["packed_MB"] = double(last.packed) / 1e6;
    state.counters["vs_original"] = double(last.packed) / double(f.original_packed);
}
BENCHMARK(BM_compress_per_image)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The image encoder on every image drawn in its item's frame: rows planned, records written,
// LZ packed. Bytes are those of the pictures.
void BM_image_encode(benchmark::State& state) {
    Fixture& f = fixture();
    ImageEncoder encoder;
    int64_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const Fixture::Picture& p : f.pictures)
            packed +=
                int64_t(encoder.encode("A0a", {p.width, p.height, p.pixels}, p.origin).size());
    }
    state.SetBytesProcessed(state.iterations() * f.picture_bytes);
    size_counters(state, packed, compress_per_image());
}
BENCHMARK(BM_image_encode)->Unit(benchmark::kMillisecond);

} // namespace
