// Speed of exporting images. A 200-image unit exported by the session into a temporary folder,
// in turns with writing the very same bytes to the same names with plain open/write/close, and
// with plain writes through a temporary file renamed over the target, as a safe save writes, and
// with the cheapest write that keeps the export's guarantees (unnamed files linked in). And
// `fsutool export --all` (BMP and PNG) and `fsutool sheet --all` of a realistic archive (100 units
// of 8 azimuths x 8 frames + 8 standing, sprites of about 64 x 64, made by the FSU writer): units/s
// and bytes written/s, beside the same export in process and the decode alone of the same archive.
#include "ArchiveExport.h"
#include "FSUarchive.h"
#include "ItemNames.h"
#include "Session.h"

#include "FSUwriter.h"
#include "FSwriter.h"
#include "RunProcess.h"
#include "SampleUnits.h"
#include "Text.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int units = 100;
constexpr int azimuths = 8;
constexpr int frames = 8;
constexpr int images_per_unit = azimuths * frames + azimuths;

const Bytes units_pal = SampleUnits::palette_bytes(288, 9);
const Bytes system_pal = SampleUnits::palette_bytes(96, 60);

// COMMON.FS with the two palettes, at `path`.
void write_common(const std::string& path) {
    write_file(path, fs_write({{"UNITS.PAL", units_pal}, {"SYSTEM.PAL", system_pal}}));
}

fs::path scratch(const std::string& what) {
    const fs::path path =
        fs::temp_directory_path() / ("bench_export_" + what + "_" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// Files under `folder`; an export of the realistic archive writes one per image, 7,200.
int64_t folder_files(const fs::path& folder) {
    int64_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        n += entry.is_regular_file() ? 1 : 0;
    return n;
}

int64_t folder_bytes(const fs::path& folder) {
    int64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) total += int64_t(entry.file_size());
    return total;
}

// One unit of 8 azimuths x 24 frames + 8 standing images: 200 images.
struct OneUnit {
    fs::path dir = scratch("unit");
    std::string archive_path = (dir / "unit.fsu").string();
    std::string common_path = (dir / "COMMON.FS").string();
    Session session;
    fs::path out = dir / "out";
    std::vector<std::string> paths;
    std::vector<Bytes> contents; // what the export wrote, for the plain writes

    OneUnit() {
        std::mt19937 random(7);
        SampleUnits::Unit unit = SampleUnits::unit(0, azimuths, 24, random);
        write_file(archive_path, FSUwriter::archive_bytes({0, {unit.item}}));
        write_common(common_path);
        session.load_palette(common_path);
        session.open_archive(archive_path);
        session.load_item(0);
        fs::create_directories(out);
        paths = session.plan_export(session.proposed_export_path(out.string()));
        session.write_export(paths, ExportFormat::bmp);
        for (const std::string& p : paths) {
            std::ifstream in(p, std::ios::binary);
            contents.emplace_back(std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>());
        }
    }
    ~OneUnit() { fs::remove_all(dir); }
};

OneUnit& one_unit() {
    static OneUnit f;
    return f;
}

bool write_all(int fd, const Bytes& bytes) {
    return fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

// The export itself.
bool export_once(OneUnit& f) {
    return f.session.write_export(f.paths, ExportFormat::bmp) == -1;
}

// The floor: the same bytes into the same files, each opened, truncated, written and closed.
bool plain_writes(OneUnit& f) {
    bool good = true;
    for (size_t i = 0; i < f.paths.size(); ++i) {
        const int fd = ::open(f.paths[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        good = write_all(fd, f.contents[i]) && good;
        ::close(fd);
    }
    return good;
}

// Plain writes the way a save that never destroys a file must write: a new temporary file
// beside the target, renamed over it.
bool plain_writes_renamed(OneUnit& f) {
    bool good = true;
    for (size_t i = 0; i < f.paths.size(); ++i) {
        const std::string temporary = f.paths[i] + ".~tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        good = write_all(fd, f.contents[i]) && ::close(fd) == 0 &&
               ::rename(temporary.c_str(), f.paths[i].c_str()) == 0 && good;
    }
    return good;
}

// The cheapest write that keeps the export's guarantees (a killed write leaves no short file
// under the name, a taken name is never replaced unless asked): the folder opened once, each
// file an unnamed file in it, written and linked under its name; a taken name is replaced by
// linking it under a temporary name renamed over it. The same bytes to the same names, with no
// drawing: `limit_speed` is the share of the plain writes' speed that this safe form reaches.
bool unnamed_writes(OneUnit& f) {
    const int folder = ::open(f.out.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool good = folder >= 0;
    for (size_t i = 0; i < f.paths.size() && good; ++i) {
        const std::string name = fs::path(f.paths[i]).filename().string();
        const int fd = ::openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
        bool named = write_all(fd, f.contents[i]);
        if (named && ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) != 0) {
            const std::string temporary = name + ".~tmp";
            named = errno == EEXIST &&
                    ::linkat(fd, "", folder, temporary.c_str(), AT_EMPTY_PATH) == 0 &&
                    ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
        }
        good = ::close(fd) == 0 && named && good;
    }
    if (folder >= 0) ::close(folder);
    return good;
}

// The export and the three other ways of writing its files take turns within each iteration, the
// first of them rotating, so that none of them always comes right after the removal of the
// files and pays the file system's clean-up of it. Arg 0: every file replaces one of the same
// name (a repeated export); arg 1: into an empty folder (the files are removed before each turn,
// outside its time). The time shown is the export's; `vs_plain`, `vs_renamed` and `vs_limit` are
// the export's time over that of the plain writes, of the renamed plain writes and of the unnamed
// writes; `speed` is the export's speed as a share of the plain writes' (1 / vs_plain) and
// `limit_speed` the unnamed writes'.
void BM_export_unit(benchmark::State& state) {
    OneUnit& f = one_unit();
    if (f.session.archive()->image_count != 200) state.SkipWithError("fixture has no 200 images");
    bool (*const ways[])(OneUnit&) = {export_once, plain_writes, plain_writes_renamed,
                                      unnamed_writes};
    constexpr size_t n_ways = std::size(ways);
    double seconds[n_ways] = {};
    size_t first = 0;
    for (auto _ : state) {
        double export_seconds = 0;
        for (size_t k = 0; k < n_ways; ++k) {
            const size_t way = (first + k) % n_ways;
            if (state.range(0) == 1)
                for (const std::string& p : f.paths)
                    ::unlink(p.c_str());
            const auto start = std::chrono::steady_clock::now();
            if (!ways[way](f)) state.SkipWithError("a write failed");
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seconds[way] += took;
            if (way == 0) export_seconds = took;
        }
        first = (first + 1) % n_ways;
        state.SetIterationTime(export_seconds);
    }
    state.SetLabel(state.range(0) == 0 ? "replace" : "fresh");
    state.SetItemsProcessed(state.iterations() * int64_t(f.paths.size()));
    int64_t bytes = 0;
    for (const Bytes& b : f.contents)
        bytes += int64_t(b.size());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["vs_plain"] = seconds[0] / seconds[1];
    state.counters["vs_renamed"] = seconds[0] / seconds[2];
    state.counters["vs_limit"] = seconds[0] / seconds[3];
    state.counters["speed"] = seconds[1] / seconds[0];
    state.counters["limit_speed"] = seconds[1] / seconds[3];
}
BENCHMARK(BM_export_unit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The export as fsutool export runs it, in process: the item decoded, every target checked for
// the one question (existing_targets), then the item written (run_archive_export) into a new
// folder, in turns with the plain writes of the same bytes into a new folder. `vs_plain` is the
// export's time over the plain writes', `speed` its speed as a share of theirs (1 / vs_plain).
void BM_export_checked(benchmark::State& state) {
    OneUnit& f = one_unit();
    ArchiveExportJob job;
    job.kind = ArchiveExportKind::bmp;
    job.folder = (f.dir / "checked").string();
    job.items = {0};
    job.names = item_names(*f.session.archive());
    job.labelled = false;
    // As fsutool loads: an item already loaded (by the check, just before) is not decoded again.
    int32_t loaded = -1;
    job.load = [&](int32_t index) {
        if (index != loaded && f.session.load_item(index) != 0)
            throw std::runtime_error("item does not load");
        loaded = index;
    };
    const auto export_checked = [&] {
        loaded = -1; // each export decodes the item once
        if (!existing_targets(f.session, job).empty()) return false;
        return run_archive_export(f.session, job, false).files == int64_t(f.paths.size());
    };
    const auto plain = [&] {
        bool good = true;
        fs::create_directories(f.out);
        for (size_t i = 0; i < f.paths.size(); ++i) {
            const int fd = ::open(f.paths[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            good = write_all(fd, f.contents[i]) && good;
            ::close(fd);
        }
        return good;
    };
    double seconds[2] = {};
    bool export_first = true;
    for (auto _ : state) {
        double export_seconds = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool ours = (turn == 0) == export_first;
            fs::remove_all(ours ? fs::path(job.folder) : f.out);
            const auto start = std::chrono::steady_clock::now();
            if (!(ours ? export_checked() : plain())) state.SkipWithError("a write failed");
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seconds[ours ? 0 : 1] += took;
            if (ours) export_seconds = took;
        }
        export_first = !export_first;
        state.SetIterationTime(export_seconds);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.paths.size()));
    state.counters["vs_plain"] = seconds[0] / seconds[1];
    state.counters["speed"] = seconds[1] / seconds[0];
}
BENCHMARK(BM_export_checked)->Unit(benchmark::kMillisecond)->UseManualTime();

// The realistic archive, its COMMON.FS and an output folder.
struct Realistic {
    fs::path dir = scratch("archive");
    std::string archive_path = (dir / "UNITS.FSU").string();
    std::string common_path = (dir / "COMMON.FS").string();
    fs::path out = dir / "out";
    std::unique_ptr<FSUarchive> fsu;

    Realistic() {
        SampleUnits::Archive sample = SampleUnits::archive(units, azimuths, frames, 2024);
        write_file(archive_path, FSUwriter::archive_bytes(sample.archive));
        write_common(common_path);
        fsu = std::make_unique<FSUarchive>(widen(archive_path).c_str());
    }
    ~Realistic() { fs::remove_all(dir); }
};

Realistic& realistic() {
    static Realistic f;
    return f;
}

// fsutool beside this program's folder in the build tree.
std::string fsutool_path() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "fsutool" / "fsutool").string();
}

// Arg 0: `export --all` (BMP), 1: `export --all --format png`, 2: `sheet --all`; items/s is
// units per second, so the three compare directly.
void BM_fsutool_export_all(benchmark::State& state) {
    Realistic& f = realistic();
    const std::string tool = fsutool_path();
    if (!fs::exists(tool)) {
        state.SkipWithError("fsutool not built");
        return;
    }
    const int64_t way = state.range(0);
    std::vector<std::string> words = {tool,           way == 2 ? "sheet" : "export",
                                      f.archive_path, "--common",
                                      f.common_path,  "--all",
                                      "--out",        f.out.string()};
    if (way == 1) words.insert(words.end(), {"--format", "png"});
    for (auto _ : state) {
        state.PauseTiming(); // into a new folder each time, as a first export goes
        fs::remove_all(f.out);
        state.ResumeTiming();
        if (run_process(words) != 0) {
            state.SkipWithError("fsutool failed");
            break;
        }
    }
    state.SetLabel(way == 0 ? "export bmp" : way == 1 ? "export png" : "sheet");
    state.SetItemsProcessed(state.iterations() * units); // items/s: units per second
    state.SetBytesProcessed(state.iterations() * folder_bytes(f.out));
    if (folder_files(f.out) != (way == 2 ? units * 2 : units * images_per_unit))
        state.SkipWithError("fewer files written than expected");
}
BENCHMARK(BM_fsutool_export_all)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same work inside this process: decode each unit and export it through a session.
void BM_export_all_in_process(benchmark::State& state) {
    Realistic& f = realistic();
    Session session;
    session.load_palette(f.common_path);
    session.open_archive(f.archive_path);
    const fs::path out = f.dir / "inproc";
    std::vector<std::string> folders;
    for (int u = 0; u < units; ++u)
        folders.push_back((out / std::to_string(u)).string());
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        for (int u = 0; u < units; ++u) {
            session.load_item(u);
            fs::create_directories(folders[size_t(u)]);
            session.write_export(
                session.plan_export(session.proposed_export_path(folders[size_t(u)])),
                ExportFormat::bmp);
        }
    }
    state.SetItemsProcessed(state.iterations() * units);
    state.SetBytesProcessed(state.iterations() * folder_bytes(out));
    if (folder_files(out) != units * images_per_unit)
        state.SkipWithError("the export wrote fewer files than there are images");
}
BENCHMARK(BM_export_all_in_process)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding every unit of the same archive, nothing written.
void BM_decode_all(benchmark::State& state) {
    Realistic& f = realistic();
    for (auto _ : state) {
        for (int u = 0; u < units; ++u) {
            if (f.fsu->load_item(u) != 0) state.SkipWithError("load_item failed");
            benchmark::DoNotOptimize(f.fsu->spans);
        }
    }
    state.SetItemsProcessed(state.iterations() * units);
}
BENCHMARK(BM_decode_all)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
