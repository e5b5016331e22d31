// Fixtures of the view state's tests: an observer that records every notification, and items
// of made-up images named as moving frames, standing images or slopes, written as archives.
#pragma once

#include "SessionFiles.h"
#include "ViewState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Every notification, with what the state showed when it came.
struct Recorder : ViewObserver {
    struct Told {
        Parts parts;
        int32_t image;
        std::string image_text, message;
    };
    std::vector<Told> told;
    std::function<void(const ViewState&, Parts)> also;
    void changed(const ViewState& state, Parts parts) override {
        told.push_back({parts, state.image(), state.image_text(), state.message()});
        if (also) also(state, parts);
    }
    // The parts of the one notification since the last call, 0 for none; fails on more than one.
    Parts take() {
        EXPECT_LE(told.size(), 1u);
        const Parts parts = told.empty() ? 0 : told.back().parts;
        told.clear();
        return parts;
    }
    void forget() { told.clear(); }
};

inline std::vector<std::string> moving(int frames, int azimuths) {
    std::vector<std::string> names;
    for (int f = 0; f < frames; ++f)
        for (int a = 0; a < azimuths; ++a)
            names.push_back({char('A' + a), char('0' + f), 'a'});
    return names;
}

inline std::vector<std::string> with_standing(std::vector<std::string> names, int count) {
    for (int s = 0; s < count; ++s)
        names.push_back({'F', char('0' + s), 'a'});
    return names;
}

// An item of `names`; a broken one has an image the decoder refuses.
inline FSUwriter::Item item_named(const std::string& name, const std::vector<std::string>& names,
                           bool broken = false) {
    FSUwriter::Item item = item_of(names);
    item.name = name;
    if (broken && item.images.size() > 1) item.images[1].packed_length = 0;
    return item;
}

inline std::vector<uint8_t> archive_of(const std::vector<FSUwriter::Item>& items) {
    return FSUwriter::archive_bytes({0, items});
}
