// ModFixtures: a small base archive of three units and pictures made from a seed, from which
// the diff and merge tests make their mods. Built on the core's writer.
#pragma once

#include "FSUwriter.h"

#include <string>
#include <vector>

using Items = std::vector<FSUwriter::Item>;

// Image i of `seed`: (5 + (i + seed) % 4) x (4 + i % 3) pixels at x = 3 + seed + i, y = i % 2,
// with transparent and shadow pixels among the drawn ones. `changed` pixels get another index.
inline FSUwriter::Unpacked picture(size_t i, int seed, int changed = 0) {
    const int w = 5 + int((i + size_t(seed)) % 4), h = 4 + int(i % 3);
    std::vector<uint8_t> px(size_t(w * h));
    for (size_t p = 0; p < px.size(); ++p)
        px[p] = p % 6 == 0 ? 254 : p % 4 == 0 ? 253 : uint8_t(30 + seed * 17 + i * 5 + p);
    for (int k = 0; k < changed; ++k)
        px[1] = uint8_t(px[1] + 1); // row 0, column 1: a drawn pixel
    return FSUwriter::sprite(3 + seed + int(i), int(i % 2), w, h, px);
}

inline FSUwriter::Item unit(const std::string& name, const std::vector<std::string>& images,
                            int seed) {
    FSUwriter::Item item{name, {}};
    for (size_t i = 0; i < images.size(); ++i)
        item.images.push_back(FSUwriter::image(images[i], picture(i, seed)));
    return item;
}

inline const Items base = {unit("TANK_", {"A0a", "B0a", "A1a", "B1a", "F0a"}, 1),
                           unit("SCOUT", {"A0a", "A1a"}, 2), unit("HAWK_", {"A0a"}, 3)};

// The base with TANK's image 1 one pixel changed and its image 4 drawn anew above and left of
// its box, reaching past it on the right, so each side sits at its own offset in a shared frame.
inline Items redrawn_mod() {
    Items items = base;
    items[0].images[1] = FSUwriter::image("B0a", picture(1, 1, 1));
    std::vector<uint8_t> px(size_t(20 * 5));
    for (size_t p = 0; p < px.size(); ++p)
        px[p] = p % 5 == 0 ? 254 : p % 7 == 0 ? 253 : uint8_t(60 + p);
    items[0].images[4] = FSUwriter::image("F0a", FSUwriter::sprite(-2, -3, 20, 5, px));
    return items;
}
