// From choosing an archive to its first image, natively, as the page's benchmark measures it in
// the browser: the session opens the realistic sample archive (mksample's, 100 units of 8 x 8
// plus 8 standing images), decodes item 0 and draws its image 0. COMMON.FS is read before, as
// the page keeps it.
#include "Session.h"
#include "TBitmap.h"

#include "FSUwriter.h"
#include "FSwriter.h"
#include "SampleUnits.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Files {
    std::string folder;
    Files() {
        folder = (std::filesystem::temp_directory_path() /
                  ("bench_first_image_" + std::to_string(getpid())))
                     .string();
        std::filesystem::create_directories(folder);
        std::vector<uint8_t> units(288), system(96);
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = uint8_t(i * 7 % 64);
        for (size_t i = 0; i < system.size(); ++i)
            system[i] = uint8_t(i * 7 % 64);
        write_file(folder + "/COMMON.FS", fs_write({{"UNITS.PAL", units}, {"SYSTEM.PAL", system}}));
        write_file(folder + "/UNITS.FSU",
                   FSUwriter::archive_bytes(SampleUnits::archive(100, 8, 8, 2024).archive));
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

void BM_OpenToFirstImage(benchmark::State& state) {
    static Files files;
    Session session;
    session.load_palette(files.folder + "/COMMON.FS");
    TBitmap bitmap;
    for (auto _ : state) {
        session.open_archive(files.folder + "/UNITS.FSU");
        if (session.load_item(0) != 0 || session.render(0, bitmap) != 0) {
            state.SkipWithError("the sample archive did not open");
            break;
        }
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_OpenToFirstImage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
