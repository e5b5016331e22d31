/*
 * Draws synthetic unit sprites and packs them into items and archives, and makes plain byte
 * strings beside them. archive seeds one random generator and passes it through unit down to
 * sprite, so the noise in a unit depends on all the units drawn before it. unit keeps three
 * parallel lists in step: the raster, its unpacked form and the packed image share one position.
 */
#include "SampleUnits.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace SampleUnits {

namespace {

// A moving image's first character is its azimuth and must never be the "F" that starts the
// standing group; the second is the frame (or, for a standing image, the azimuth).
constexpr char azimuth_letters[] = "ABCDEGHIJKLMNOPQ";
// One symbol per frame: the 36 here are what max_frames allows. Standing images take their azimuth
// symbol from the same list.
constexpr char symbols[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

} // namespace

std::vector<uint8_t> sprite(int unit, int azimuth, int frame, int size, std::mt19937& random) {
    std::vector<uint8_t> px(static_cast<size_t>(size) * size, 254);
    // An eighth of a turn per azimuth, so azimuth 2 is 90 degrees and azimuth 8 points the same
    // way as 0.
    const double turn = azimuth * 3.14159265 / 4;
    const double c = std::cos(turn), s = std::sin(turn);
    const double half = size / 2.0;
    const double rx = half * (0.55 + 0.05 * (unit % 5)), ry = half * 0.38;
    const auto base = static_cast<uint8_t>(128 + 8 * (unit % 10));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - half, dy = y - half;
            // Turns the pixel's offset into the hull's own axes, u along it and v across, scaled
            // so that the hull's edge is u * u + v * v = 1.
            const double u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
            // The shadow is the same ellipse moved 5 pixels right and 4 down; it is tested only
            // for pixels outside the hull.
            const double su = ((dx - 5) * c + (dy - 4) * s) / rx;
            const double sv = (-(dx - 5) * s + (dy - 4) * c) / ry;
            uint8_t& p = px[static_cast<size_t>(y) * size + x];
            if (u * u + v * v <= 1.0) {
                // The sum reaches 12 at most; the mask wraps 8 to 12 back to 0 to 4, which keeps
                // the shade within the eight entries from base.
                const int shade = static_cast<int>(6 * (1 - v) + 2 * u) & 7;
                p = static_cast<uint8_t>(base + shade);
                // From here on later lines paint over earlier ones: track, turret, gun, then wear.
                // Adding the frame swaps the odd and even track links, so the tracks alternate
                // between two patterns.
                if (std::fabs(v) > 0.8 && ((static_cast<int>(u * 8) + frame) & 1)) p = 224;
                if (u * u * 4 + v * v * 4 <= 1.0) p = static_cast<uint8_t>(base + 8 + (shade >> 1));
                if (std::fabs(v) < 0.12 && u > 0 && u < 1.1) p = 226;
                if (random() % 23 == 0) p = static_cast<uint8_t>(base + random() % 8);
            } else if (su * su + sv * sv <= 1.0) {
                p = 253;
            }
        }
    }
    return px;
}

Unit unit(int index, int azimuths, int frames, std::mt19937& random) {
    if (azimuths < 1 || azimuths > max_azimuths || frames < 0 || frames > max_frames)
        throw std::invalid_argument("SampleUnits::unit: azimuths or frames out of range");
    Unit out;
    char name[16];
    std::snprintf(name, sizeof name, "U%03d_", index % 1000);
    out.item.name = name;
    const int size = 56 + 4 * (index % 4);
    auto add = [&](std::string image_name, int a, int f) {
        auto px = sprite(index, a, f, size, random);
        out.unpacked.push_back(
            FSUwriter::unpacked_bytes(FSUwriter::sprite(-size / 2, -size / 2, size, size, px)));
        // Moved only now, after the packing above has read the raster.
        out.pictures.push_back(std::move(px));
        out.item.images.push_back(FSUwriter::image(std::move(image_name), out.unpacked.back()));
    };
    for (int f = 0; f < frames; ++f)
        for (int a = 0; a < azimuths; ++a)
            add({azimuth_letters[a], symbols[f], 'a'}, a, f);
    for (int a = 0; a < azimuths; ++a)
        add({'F', symbols[a], 'a'}, a, 0);
    return out;
}

Archive archive(int units, int azimuths, int frames, uint32_t seed) {
    std::mt19937 random(seed);
    Archive out;
    for (int u = 0; u < units; ++u) {
        Unit one = unit(u, azimuths, frames, random);
        out.archive.items.push_back(std::move(one.item));
        out.unpacked.push_back(std::move(one.unpacked));
    }
    return out;
}

std::vector<uint8_t> palette_bytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // 7 is odd, so the byte values repeat only after 256 bytes.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> b(n);
    for (auto& v : b)
        v = static_cast<uint8_t>(rng());
    return b;
}

std::vector<uint8_t> long_runs(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> b;
    while (b.size() < n)
        b.insert(b.end(), 200 + rng() % 2000, static_cast<uint8_t>(rng()));
    // Cuts the last run to the exact length, so that one may be shorter than 200 bytes.
    b.resize(n);
    return b;
}

} // namespace SampleUnits
