// The demo's palette files: UNITS.PAL (96 colours for indices 128 to 223) in ramps of 8 shades
// from dark to light, and SYSTEM.PAL (32 colours for indices 224 to 255).
#pragma once

#include <cstdint>
#include <vector>

// First palette index of each ramp of UNITS.PAL; a ramp's shade s (0 darkest, 7 lightest) is
// index ramp + s.
enum Ramp : uint8_t {
    grey = 128,
    dusk = 136,  // 136 itself, the darkest, is the default shadow colour
    marsh = 144, // 144 itself is the default background
    skin = 152,
    olive = 160,
    leather = 168,
    red = 176,
    blue = 184,
    steel = 192,
    gold = 200,
    water = 208,
    sand = 216,
};

std::vector<uint8_t> units_pal();  // 288 bytes
std::vector<uint8_t> system_pal(); // 96 bytes
