// The items the fsutool tests build their archives from: images of varied frames, each its own
// offset and size, with transparent and shadow pixels among the drawn ones, so the item's
// bounding box is wider than any one image.
#pragma once

#include "FSUwriter.h"

#include <cstdint>
#include <string>
#include <vector>

// Image i is (5 + (i + seed) % 4) x (4 + i % 3) pixels at x = 3 + seed + i, y = i % 2 + `y`.
inline FSUwriter::Item fixture_item(const std::string& name, const std::vector<std::string>& images,
                                    int seed, int y = 0) {
    FSUwriter::Item out{name, {}};
    for (size_t i = 0; i < images.size(); ++i) {
        const int w = 5 + int((i + seed) % 4), h = 4 + int(i % 3);
        std::vector<uint8_t> px(size_t(w * h));
        for (size_t p = 0; p < px.size(); ++p)
            px[p] = p % 6 == 0 ? 254 : p % 4 == 0 ? 253 : uint8_t(30 + seed * 17 + i * 5 + p);
        out.images.push_back(FSUwriter::image(
            images[i], FSUwriter::sprite(3 + seed + int(i), int(i % 2) + y, w, h, px)));
    }
    return out;
}
