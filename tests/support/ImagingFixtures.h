// Fixtures shared by the imaging tests: an archive on disk with one item loaded, and a palette
// whose colours all differ.
#pragma once

#include "ByteWriter.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FSarchive.h"
#include "SampleUnits.h"
#include "TestFiles.h"
#include "UnitsPal.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// An archive of the given items on disk, with item `index` loaded.
struct LoadedItem {
    explicit LoadedItem(const std::vector<FSUwriter::Item>& items, int32_t index = 0)
        : file(FSUwriter::archive_bytes({0, items})),
          fsu(std::make_unique<FSUarchive>(file.wide().c_str())) {
        if (fsu->load_item(index) != 0) throw std::runtime_error("fixture does not load");
    }
    TempFile file;
    std::unique_ptr<FSUarchive> fsu;
};

// UNITS.PAL and SYSTEM.PAL of made-up colours that all differ, through gamma `gamma`.
inline UnitsPal sample_palette(double gamma) {
    static const std::vector<uint8_t> units = SampleUnits::palette_bytes(288, 3);
    static const std::vector<uint8_t> system = SampleUnits::palette_bytes(96, 101);
    FSentry u{}, s{};
    u.data = units.data();
    u.size = int32_t(units.size());
    s.data = system.data();
    s.size = int32_t(system.size());
    UnitsPal pal(&u, &s);
    pal.set_gamma(gamma);
    return pal;
}
