// Made-up but realistic data for benchmarks and tests: unit sprites with shading, tracks, a gun
// and a shadow, whole archives of such units, and random or run-length byte strings.
// Never linked into the viewer.
#pragma once

#include "FSUwriter.h"

#include <cstdint>
#include <random>
#include <vector>

namespace SampleUnits {

// A size x size unit seen from azimuth `azimuth` (of 8) in animation frame `frame`: an elliptic
// hull shaded in a few palette ranges, a turret and a gun that turn with the azimuth, tracks that
// move with the frame, some wear, a shadow (253) to the lower right, transparent (254) elsewhere.
std::vector<uint8_t> sprite(int unit, int azimuth, int frame, int size, std::mt19937& random);

// The unpacked images of one unit as the game orders them: `frames` frames of `azimuths` images
// (names A0a, B0a, C0a, D0a, E0a, G0a, ..., A1a, ...: no moving image begins with "F"), then
// `azimuths` standing images (F0a, F1a, ...). Up to 16 azimuths and 36 frames; throws
// std::invalid_argument beyond.
struct Unit {
    FSUwriter::Item item;                       // packed, ready for archive_bytes
    std::vector<std::vector<uint8_t>> unpacked; // per image, what the decoder must give back
    std::vector<std::vector<uint8_t>> pictures; // per image, the size x size raster it shows
};
constexpr int max_azimuths = 16;
constexpr int max_frames = 36;
Unit unit(int index, int azimuths, int frames, std::mt19937& random);

// `units` such units, named U000 to U999 followed by "_".
struct Archive {
    FSUwriter::Archive archive;
    std::vector<std::vector<std::vector<uint8_t>>> unpacked; // per unit, per image
};
Archive archive(int units, int azimuths, int frames, uint32_t seed);

// `size` bytes of a palette file (UNITS.PAL is 288, SYSTEM.PAL 96) whose colours all differ.
std::vector<uint8_t> palette_bytes(size_t size, uint8_t seed);

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed);
// Runs of one byte value, 200 to 2199 bytes long.
std::vector<uint8_t> long_runs(size_t n, uint32_t seed);

} // namespace SampleUnits
