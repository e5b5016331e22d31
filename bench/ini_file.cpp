// Speed of config.ini: reading a key and writing one, for files of 4 to 64 MB of blank lines
// before their keys (a damaged or hostile file). Bytes/s that stay level as the size grows
// show time linear in the size; the start-up and close of the viewer do 8 reads and 4 writes.
#include "TIniFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string make_file(int64_t megabytes) {
    const fs::path path = fs::temp_directory_path() / ("bench_ini_" + std::to_string(getpid()) +
                                                       "_" + std::to_string(megabytes) + ".ini");
    std::ofstream out(path, std::ios::binary);
    out << std::string(size_t(megabytes) << 20, '\n');
    out << "[PATH]\ncommon_path=/games/COMMON.FS\n[SETUP]\ngamma=1.3\n";
    return path.string();
}

void BM_ini_read(benchmark::State& state) {
    const std::string path = make_file(state.range(0));
    TIniFile ini(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadFloat("SETUP", "gamma", 0));
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
    fs::remove(path);
}
BENCHMARK(BM_ini_read)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ini_write(benchmark::State& state) {
    const std::string path = make_file(state.range(0));
    TIniFile ini(path);
    int zoom = 0;
    for (auto _ : state)
        ini.WriteInteger("SETUP", "zoom", zoom ^= 1);
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
    fs::remove(path);
}
BENCHMARK(BM_ini_write)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
