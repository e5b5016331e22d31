// A tiny solid renderer for the demo sprites: units are made of capsules, boxes and ellipsoids in
// their own frame (x forward, y left, z up), turned to an azimuth, tilted to a slope, seen from
// 30 degrees above and lit from the upper left. Each shape is shaded along one ramp of 8 palette
// indices; the ground shadow comes out as pixel 253 and empty space as 254.
#pragma once

#include <cstdint>
#include <vector>

struct Vec {
    double x = 0, y = 0, z = 0;
};

struct Shape {
    enum Kind { capsule, box, ellipsoid };
    Kind kind;
    Vec a;         // capsule: one end; box and ellipsoid: the centre
    Vec b;         // capsule: the other end; box: half sizes; ellipsoid: radii
    double radius; // capsule only
    uint8_t ramp;  // first of the 8 palette indices, dark to light
    // Boxes only: when above 0, dark bands across x every 2 units, shifted by this much, as the
    // links of a track.
    double bands = 0;
};

inline Shape capsule(Vec a, Vec b, double r, uint8_t ramp) {
    return {Shape::capsule, a, b, r, ramp};
}
inline Shape box(Vec centre, Vec half, uint8_t ramp, double bands = 0) {
    return {Shape::box, centre, half, 0, ramp, bands};
}
inline Shape ellipsoid(Vec centre, Vec radii, uint8_t ramp) {
    return {Shape::ellipsoid, centre, radii, 0, ramp};
}

struct Canvas {
    int width;
    int height;
    int origin_x; // where the unit's ground point lands
    int origin_y;
    double scale = 1; // pixels per unit
};

// The sprite's palette indices, row by row. `azimuth` turns the unit about z (radians, 0 facing
// the viewer), `slope` lifts its nose (radians).
std::vector<uint8_t> render(const std::vector<Shape>& shapes, const Canvas& canvas, double azimuth,
                            double slope = 0);
