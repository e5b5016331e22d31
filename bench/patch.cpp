// Speed of `fsutool patch` and `fsutool apply` beside their peers `fsutool diff` and `fsutool
// merge`, on the realistic archive (100 units of 8 azimuths x 8 frames + 8 standing, made by
// the FSU writer): MOD has 10 % of its units drawn anew, OTHER another unit. patch BASE MOD
// against diff BASE MOD (the pairing it builds on); apply OTHER PATCH against merge BASE OTHER
// MOD (the same result). Each run is a whole process, all in one program, so their ratios hold
// on a shared machine.
#include "FSUwriter.h"
#include "RunProcess.h"
#include "SampleUnits.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string fsutool_path() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "fsutool" / "fsutool").string();
}

struct Mods {
    fs::path dir = fs::temp_directory_path() / ("bench_patch_" + std::to_string(getpid()));
    std::string base = (dir / "BASE.FSU").string(), mod = (dir / "MOD.FSU").string();
    std::string other = (dir / "OTHER.FSU").string(), patch = (dir / "MOD.fsupatch").string();

    Mods() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const FSUwriter::Archive archive = SampleUnits::archive(100, 8, 8, 11).archive;
        write_file(base, FSUwriter::archive_bytes(archive));
        std::mt19937 random(99);
        const auto redrawn = [&](FSUwriter::Archive a, size_t from, size_t step) {
            for (size_t i = from; i < a.items.size(); i += step) {
                FSUwriter::Item item = SampleUnits::unit(int(i), 8, 8, random).item;
                item.name = a.items[i].name;
                a.items[i] = item;
            }
            return a;
        };
        write_file(mod, FSUwriter::archive_bytes(redrawn(archive, 0, 10)));
        write_file(other, FSUwriter::archive_bytes(redrawn(archive, 5, 1000)));
        run_process({fsutool_path(), "patch", base, mod, "-o", patch, "--force"});
    }
    ~Mods() { fs::remove_all(dir); }
};

Mods& mods() {
    static Mods m;
    return m;
}

void run(benchmark::State& state, const std::vector<std::string>& words, int ok) {
    for (auto _ : state)
        if (run_process(words) != ok) {
            state.SkipWithError(("failed: " + words[1]).c_str());
            return;
        }
}

void BM_fsutool_diff(benchmark::State& state) {
    run(state, {fsutool_path(), "diff", mods().base, mods().mod}, 1);
}

void BM_fsutool_patch(benchmark::State& state) {
    run(state,
        {fsutool_path(), "patch", mods().base, mods().mod, "-o", (mods().dir / "p").string(),
         "--force"},
        0);
}

void BM_fsutool_merge(benchmark::State& state) {
    run(state,
        {fsutool_path(), "merge", mods().base, mods().other, mods().mod, "-o",
         (mods().dir / "merged").string(), "--force"},
        0);
}

void BM_fsutool_apply(benchmark::State& state) {
    run(state,
        {fsutool_path(), "apply", mods().other, mods().patch, "-o",
         (mods().dir / "applied").string(), "--force"},
        0);
}

BENCHMARK(BM_fsutool_diff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fsutool_patch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fsutool_merge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fsutool_apply)->Unit(benchmark::kMillisecond);

} // namespace
