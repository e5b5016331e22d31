// Fixtures of the session tests: an item of made-up images written as an archive, COMMON.FS
// with made-up palettes beside it, and a session with both open and the item loaded.
#pragma once

#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "SampleUnits.h"
#include "Session.h"
#include "TestFiles.h"

#include <stdexcept>
#include <string>
#include <vector>

// Images of different sizes and places, with shadow (253) and transparent (254) pixels, so the
// bounding box is the union of all and every pixel rule shows.
inline FSUwriter::Item item_of(const std::vector<std::string>& names) {
    FSUwriter::Item item{"UNIT_", {}};
    for (size_t i = 0; i < names.size(); ++i) {
        const int w = 4 + int(i % 3), h = 3 + int(i % 4);
        std::vector<uint8_t> px(size_t(w * h));
        for (size_t p = 0; p < px.size(); ++p)
            px[p] = p % 5 == 0 ? 254 : p % 7 == 0 ? 253 : uint8_t(20 + i * 9 + p);
        item.images.push_back(
            FSUwriter::image(names[i], FSUwriter::sprite(10 + int(i), 5 + int(i % 3), w, h, px)));
    }
    return item;
}

inline std::vector<uint8_t> common_bytes(size_t units_pal = 288, size_t system_pal = 96) {
    std::vector<FSmember> members;
    if (units_pal) members.push_back({"UNITS.PAL", SampleUnits::palette_bytes(units_pal, 3)});
    if (system_pal) members.push_back({"SYSTEM.PAL", SampleUnits::palette_bytes(system_pal, 101)});
    members.push_back({"OTHER.DAT", {1, 2, 3}});
    return fs_write(members);
}

// A session with the palette of a made-up COMMON.FS and item 0 of `item` loaded.
struct Loaded {
    explicit Loaded(const FSUwriter::Item& item, DisplaySettings settings = {})
        : archive(FSUwriter::archive_bytes({0, {item}})), common(common_bytes()) {
        session.settings = settings;
        session.load_palette(common.path());
        session.open_archive(archive.path());
        if (session.load_item(0) != 0) throw std::runtime_error("fixture does not load");
    }
    FSUarchive& fsu() { return *session.archive(); }

    TempFile archive;
    TempFile common;
    Session session;
};
