// The demo palette: each ramp runs from a dark to a light colour through a middle one, so that
// shading a lit surface only means moving along its ramp.
#include "DemoPalette.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
    double r, g, b;
};

void ramp(std::vector<uint8_t>& out, Rgb dark, Rgb middle, Rgb light) {
    for (int s = 0; s < 8; ++s) {
        const double t = s / 7.0;
        const Rgb& a = t < 0.5 ? dark : middle;
        const Rgb& b = t < 0.5 ? middle : light;
        const double u = t < 0.5 ? t * 2 : (t - 0.5) * 2;
        for (double c : {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u})
            out.push_back(static_cast<uint8_t>(std::clamp(std::lround(c), 0L, 255L)));
    }
}

} // namespace

std::vector<uint8_t> units_pal() {
    std::vector<uint8_t> out;
    ramp(out, {24, 24, 26}, {112, 112, 116}, {232, 232, 236}); // grey
    // dusk: the first shade is the shadow, a dark olive-brown that reads as shade on the marsh.
    ramp(out, {46, 52, 40}, {70, 66, 82}, {132, 120, 150});
    // marsh: the first shade is the background, a calm grey-green the sprites stand out on.
    ramp(out, {108, 122, 104}, {132, 146, 120}, {190, 200, 170});
    ramp(out, {90, 50, 30}, {196, 138, 100}, {250, 214, 180}); // skin
    ramp(out, {30, 40, 16}, {96, 118, 50}, {196, 214, 130});   // olive
    ramp(out, {46, 26, 12}, {130, 80, 40}, {222, 176, 120});   // leather
    ramp(out, {60, 8, 8}, {186, 34, 28}, {255, 150, 120});     // red
    ramp(out, {10, 20, 60}, {40, 90, 190}, {160, 210, 255});   // blue
    ramp(out, {30, 36, 44}, {110, 122, 138}, {220, 232, 244}); // steel
    ramp(out, {80, 50, 0}, {210, 160, 30}, {255, 240, 150});   // gold
    ramp(out, {10, 40, 50}, {40, 120, 130}, {170, 230, 225});  // water
    ramp(out, {80, 64, 40}, {176, 150, 100}, {240, 226, 190}); // sand
    return out;
}

std::vector<uint8_t> system_pal() {
    // Colours of the game's own screens: black, white, the primaries, a grey ramp, and at 253
    // and 254 (the shadow and transparent markers, never drawn as such) a plain violet and cyan.
    static const uint8_t colours[32][3] = {
        {0, 0, 0},       {255, 255, 255}, {255, 0, 0},     {0, 200, 0},     {0, 0, 255},
        {255, 255, 0},   {0, 255, 255},   {255, 0, 255},   {16, 16, 16},    {32, 32, 32},
        {48, 48, 48},    {64, 64, 64},    {80, 80, 80},    {96, 96, 96},    {112, 112, 112},
        {128, 128, 128}, {144, 144, 144}, {160, 160, 160}, {176, 176, 176}, {192, 192, 192},
        {208, 208, 208}, {224, 224, 224}, {240, 240, 240}, {250, 230, 200}, {200, 120, 40},
        {120, 60, 20},   {60, 90, 160},   {30, 45, 80},    {255, 200, 80},  {140, 60, 160},
        {60, 200, 200},  {255, 255, 255}};
    std::vector<uint8_t> out;
    for (const auto& c : colours)
        out.insert(out.end(), c, c + 3);
    return out;
}
