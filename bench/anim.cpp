// Animated GIF and APNG export beside the tools a user would reach for, in one run over the same
// frames: for every azimuth of 4 units of the realistic archive (8 azimuths x 8 frames, sprites of
// about 64 x 64) and of one 24-frame unit, our GIF and APNG (each image drawn and the file
// written, as fsutool anim does), ImageMagick's `convert -delay 10 -loop 0 frames/*.png out.gif`
// over the PNG export of the same frames, and `gifsicle -O3` over convert's file. Reported: the
// time of each beside ours (convert / ours) and the bytes (ours / gifsicle's, APNG / our GIF);
// and our GIF and APNG with --palette used (only the colours used, the fewest code bits) beside
// gifsicle -O3 over convert's file and over our own GIF (`used_over_gifsicle_bytes`,
// `used_over_gifsicle_ours_bytes`: 1 or less is as small as gifsicle gets it).
#include "AnimationExport.h"
#include "AnimationPlan.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "Session.h"
#include "UnitsPal.h"

#include "FSUwriter.h"
#include "FSarchive.h"
#include "RunProcess.h"
#include "SampleUnits.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<uint8_t> units_pal = SampleUnits::palette_bytes(288, 9);
const std::vector<uint8_t> system_pal = SampleUnits::palette_bytes(96, 60);

std::unique_ptr<UnitsPal> palette() {
    FSentry u{}, s{};
    u.data = units_pal.data();
    u.size = int32_t(units_pal.size());
    s.data = system_pal.data();
    s.size = int32_t(system_pal.size());
    auto pal = std::make_unique<UnitsPal>(&u, &s);
    pal->set_gamma(1.3);
    return pal;
}

// One azimuth's animation: the item, its images, and the PNG export of those in a folder.
struct Animation {
    int32_t item;
    std::vector<int32_t> images;
    fs::path frames;
};

struct Workload {
    fs::path dir;
    Session session;
    std::vector<Animation> animations;

    Workload() {
        dir = fs::temp_directory_path() / ("bench_anim_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        FSUwriter::Archive archive = SampleUnits::archive(4, 8, 8, 2024).archive;
        std::mt19937 random(7);
        archive.items.push_back(SampleUnits::unit(4, 8, 24, random).item);
        const std::string path = (dir / "UNITS.FSU").string();
        write_file(path, FSUwriter::archive_bytes(archive));
        session.open_archive(path);
        session.adopt_palette(palette());
        for (int32_t item = 0; item < int32_t(archive.items.size()); ++item) {
            load(item);
            for (const AnimationFile& file : animation_files(
                     session.grouping(), "U" + std::to_string(item), {}, AnimationFormat::gif)) {
                Animation a{item, file.images,
                            dir / ("frames" + std::to_string(animations.size()))};
                // The PNG export of the item, then its frames under names whose sort keeps their
                // order.
                const fs::path all = dir / "export";
                fs::create_directories(all);
                const std::vector<std::string> paths = session.plan_export(
                    session.proposed_export_path(all.string(), ExportFormat::png),
                    ExportFormat::png);
                if (session.write_export(paths, ExportFormat::png) != -1)
                    throw std::runtime_error("export refused");
                fs::create_directories(a.frames);
                for (size_t k = 0; k < a.images.size(); ++k) {
                    const std::string name = std::to_string(1000 + k).substr(1) + ".png";
                    fs::rename(paths[size_t(a.images[k])], a.frames / name);
                }
                fs::remove_all(all);
                animations.push_back(std::move(a));
            }
        }
    }
    ~Workload() { fs::remove_all(dir); }

    void load(int32_t item) {
        if (session.load_item(item) != 0) throw std::runtime_error("item does not load");
    }
};

Workload& workload() {
    static Workload w;
    return w;
}

int64_t file_bytes(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : int64_t(size);
}

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// All animations through each way in turn; counters per animation and as ratios.
void BM_anim_beside_convert_gifsicle(benchmark::State& state) {
    Workload& w = workload();
    const bool peers =
        run_process({"/bin/sh", "-c", "command -v convert && command -v gifsicle"}) == 0;
    if (!peers) {
        state.SkipWithError("convert or gifsicle is missing");
        return;
    }
    double ours = 0, ours_apng = 0, convert = 0, gifsicle = 0, ours_used = 0;
    int64_t gif_bytes = 0, apng_bytes = 0, convert_bytes = 0, gifsicle_bytes = 0;
    int64_t used_gif_bytes = 0, used_apng_bytes = 0, gifsicle_ours_bytes = 0;
    for (auto _ : state) {
        gif_bytes = apng_bytes = convert_bytes = gifsicle_bytes = 0;
        used_gif_bytes = used_apng_bytes = gifsicle_ours_bytes = 0;
        for (size_t k = 0; k < w.animations.size(); ++k) {
            const Animation& a = w.animations[k];
            w.load(a.item);
            const fs::path gif = w.dir / ("ours" + std::to_string(k) + ".gif");
            const fs::path apng = w.dir / ("ours" + std::to_string(k) + ".png");
            const fs::path im = w.dir / ("convert" + std::to_string(k) + ".gif");
            const fs::path opt = w.dir / ("gifsicle" + std::to_string(k) + ".gif");

            auto start = Clock::now();
            write_animation(w.session, {a.images, AnimationFormat::gif, 10}, gif.string());
            ours += seconds(start);
            start = Clock::now();
            write_animation(w.session, {a.images, AnimationFormat::apng, 10}, apng.string());
            ours_apng += seconds(start);
            start = Clock::now();
            run_process({"/bin/sh", "-c",
                         "convert -delay 10 -loop 0 '" + a.frames.string() + "'/*.png '" +
                             im.string() + "'"});
            convert += seconds(start);
            start = Clock::now();
            run_process({"/usr/bin/gifsicle", "-O3", im.string(), "-o", opt.string()});
            gifsicle += seconds(start);

            const fs::path used_gif = w.dir / ("used" + std::to_string(k) + ".gif");
            const fs::path used_apng = w.dir / ("used" + std::to_string(k) + ".png");
            const fs::path opt_ours = w.dir / ("gifsicle_ours" + std::to_string(k) + ".gif");
            w.session.palette_choice = PaletteChoice::used;
            start = Clock::now();
            write_animation(w.session, {a.images, AnimationFormat::gif, 10}, used_gif.string());
            ours_used += seconds(start);
            write_animation(w.session, {a.images, AnimationFormat::apng, 10}, used_apng.string());
            w.session.palette_choice = PaletteChoice::full;
            run_process({"/usr/bin/gifsicle", "-O3", gif.string(), "-o", opt_ours.string()});
            used_gif_bytes += file_bytes(used_gif);
            used_apng_bytes += file_bytes(used_apng);
            gifsicle_ours_bytes += file_bytes(opt_ours);

            gif_bytes += file_bytes(gif);
            apng_bytes += file_bytes(apng);
            convert_bytes += file_bytes(im);
            gifsicle_bytes += file_bytes(opt);
        }
    }
    const double runs = double(state.iterations()) * double(w.animations.size());
    state.counters["animations"] = double(w.animations.size());
    state.counters["ours_gif_ms"] = 1000 * ours / runs;
    state.counters["ours_apng_ms"] = 1000 * ours_apng / runs;
    state.counters["convert_ms"] = 1000 * convert / runs;
    state.counters["gifsicle_O3_ms"] = 1000 * gifsicle / runs;
    state.counters["convert_over_ours"] = convert / ours;
    state.counters["convert+gifsicle_over_ours"] = (convert + gifsicle) / ours;
    state.counters["ours_gif_B"] = double(gif_bytes) / double(w.animations.size());
    state.counters["convert_B"] = double(convert_bytes) / double(w.animations.size());
    state.counters["gifsicle_O3_B"] = double(gifsicle_bytes) / double(w.animations.size());
    state.counters["ours_over_gifsicle_bytes"] = double(gif_bytes) / double(gifsicle_bytes);
    state.counters["apng_over_gif_bytes"] = double(apng_bytes) / double(gif_bytes);
    state.counters["used_gif_ms"] = 1000 * ours_used / runs;
    state.counters["used_gif_B"] = double(used_gif_bytes) / double(w.animations.size());
    state.counters["used_apng_B"] = double(used_apng_bytes) / double(w.animations.size());
    state.counters["used_over_gifsicle_bytes"] = double(used_gif_bytes) / double(gifsicle_bytes);
    state.counters["used_over_gifsicle_ours_bytes"] =
        double(used_gif_bytes) / double(gifsicle_ours_bytes);
    state.counters["used_apng_over_apng_bytes"] = double(used_apng_bytes) / double(apng_bytes);
}
BENCHMARK(BM_anim_beside_convert_gifsicle)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

namespace {

// Ours alone, in memory: time per animation of each format and the bytes, APNG beside GIF.
void BM_anim_gif_beside_apng(benchmark::State& state) {
    Workload& w = workload();
    double gif_s = 0, apng_s = 0;
    int64_t gif_bytes = 0, apng_bytes = 0;
    for (auto _ : state) {
        gif_bytes = apng_bytes = 0;
        for (const Animation& a : w.animations) {
            w.load(a.item);
            std::vector<uint8_t> file;
            auto start = Clock::now();
            encode_animation(w.session, {a.images, AnimationFormat::gif, 10}, file);
            gif_s += seconds(start);
            gif_bytes += int64_t(file.size());
            start = Clock::now();
            encode_animation(w.session, {a.images, AnimationFormat::apng, 10}, file);
            apng_s += seconds(start);
            apng_bytes += int64_t(file.size());
        }
    }
    const double runs = double(state.iterations()) * double(w.animations.size());
    state.counters["gif_ms"] = 1000 * gif_s / runs;
    state.counters["apng_ms"] = 1000 * apng_s / runs;
    state.counters["gif_B"] = double(gif_bytes) / double(w.animations.size());
    state.counters["apng_B"] = double(apng_bytes) / double(w.animations.size());
    state.counters["apng_over_gif_bytes"] = double(apng_bytes) / double(gif_bytes);
    state.counters["apng_over_gif_time"] = apng_s / gif_s;
}
BENCHMARK(BM_anim_gif_beside_apng)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
