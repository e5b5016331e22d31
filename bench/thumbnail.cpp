// fsutool thumbnail as a file manager runs it, a whole process, beside its peer: the desktop's
// own thumbnailer of PNG files (gdk-pixbuf-thumbnailer -s 256) on a PNG of the thumbnail's pixel
// count, measured in turn in this process. On a small archive (5 units, as the demo) and on one
// of 2,000 units (about 84 MB): the thumbnail reads only the directory and the images it draws,
// so both should cost the same. The fixtures stay in /tmp/fsuview_bench_thumbnail for
// farm-bench runs of the same commands.
#include "Thumbnail.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "RunProcess.h"
#include "SampleUnits.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const pixbuf = "/usr/bin/gdk-pixbuf-thumbnailer";

struct Fixtures {
    fs::path dir = fs::temp_directory_path() / "fsuview_bench_thumbnail";
    std::string small, large, common, png;

    Fixtures() {
        fs::create_directories(dir);
        small = (dir / "small" / "UNITS.FSU").string();
        large = (dir / "large" / "UNITS.FSU").string();
        common = (dir / "COMMON.FS").string();
        png = (dir / "peer.png").string();
        write_file(common, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 5)},
                                     {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 77)}}));
        for (const auto& [path, units] : {std::pair{small, 5}, std::pair{large, 2000}}) {
            if (fs::exists(path)) continue;
            fs::create_directories(fs::path(path).parent_path());
            // 8 azimuths by 8 frames and 8 standing images, as the game's vehicles.
            write_file(path,
                       FSUwriter::archive_bytes(SampleUnits::archive(units, 8, 8, 7).archive));
        }
        // The peer's input: as many pixels as the 3 x 3 thumbnail of 256 (255 x 255), drawn.
        RgbaImage image{255, 255, std::vector<uint8_t>(255 * 255 * 4)};
        for (size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = uint8_t(i * 7 + i / 1021);
        write_file(png, encode_rgba_png(image));
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

std::string fsutool_path() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "fsutool" / "fsutool").string();
}

// Arg 0: the small archive, 1: the 2,000 units.
void BM_fsutool_thumbnail(benchmark::State& state) {
    Fixtures& f = fixtures();
    const std::string out = (f.dir / "out.png").string();
    const std::vector<std::string> words = {
        fsutool_path(), "thumbnail", state.range(0) == 0 ? f.small : f.large, out, "--size", "256",
        "-c",           f.common};
    for (auto _ : state)
        if (run_process(words) != 0) {
            state.SkipWithError("fsutool thumbnail failed");
            break;
        }
    state.SetLabel(state.range(0) == 0 ? "5 units" : "2000 units");
}
BENCHMARK(BM_fsutool_thumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_pixbuf_thumbnailer(benchmark::State& state) {
    Fixtures& f = fixtures();
    if (!fs::exists(pixbuf)) {
        state.SkipWithError("gdk-pixbuf-thumbnailer missing (libgdk-pixbuf2.0-bin)");
        return;
    }
    const std::vector<std::string> words = {pixbuf, "-s", "256", f.png,
                                            (f.dir / "peer-out.png").string()};
    for (auto _ : state)
        if (run_process(words) != 0) {
            state.SkipWithError("gdk-pixbuf-thumbnailer failed");
            break;
        }
}
BENCHMARK(BM_pixbuf_thumbnailer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
