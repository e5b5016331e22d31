// mksample: writes the data the page's benchmark opens in the browser and the native programs
// measure: FOLDER/COMMON.FS with made-up palettes and FOLDER/UNITS.FSU, either the realistic
// sample archive of bench_load_item (100 units of 8 azimuths x 8 frames) or the one unit of
// bench_redraw (8 x 4), or the archive of 3,000 such units that the page's whole-archive export
// is measured on, all drawn by SampleUnits; or a hostile one: an item of 32767 table entries
// naming one 32 KB stream that unpacks to 44 MB (a small picture and zero bytes after its rows).
// Usage: mksample FOLDER realistic|redraw|large|bomb
#include "FSUwriter.h"
#include "FSwriter.h"
#include "SampleUnits.h"
#include "WriteFile.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[2] : "";
    if (kind != "realistic" && kind != "redraw" && kind != "large" && kind != "bomb") {
        std::fprintf(stderr, "usage: mksample FOLDER realistic|redraw|large|bomb\n");
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    // The palettes of the window's benchmarks, so both sides draw the same colours.
    auto palette = [](size_t size) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 7 % 64);
        return bytes;
    };
    write_file((folder / "COMMON.FS").string(),
               fs_write({{"UNITS.PAL", palette(288)}, {"SYSTEM.PAL", palette(96)}}));
    if (kind == "bomb") {
        FSUwriter::Unpacked picture = FSUwriter::sprite(0, 0, 8, 8, std::vector<uint8_t>(64, 40));
        picture.tail.assign(44000000, 0);
        FSUwriter::Item bomb{"BOMB_", {FSUwriter::image("A0a", picture)}};
        // Copies of one entry: the writer stores the stream once, every entry pointing at it.
        bomb.images.resize(32767, bomb.images[0]);
        write_file((folder / "UNITS.FSU").string(), FSUwriter::archive_bytes({0, {bomb}}));
        return 0;
    }
    const SampleUnits::Archive sample = kind == "realistic" ? SampleUnits::archive(100, 8, 8, 2024)
                                        : kind == "large"   ? SampleUnits::archive(3000, 8, 8, 2024)
                                                            : SampleUnits::archive(1, 8, 4, 7);
    write_file((folder / "UNITS.FSU").string(), FSUwriter::archive_bytes(sample.archive));
    return 0;
}
