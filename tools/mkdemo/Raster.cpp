// The renderer samples every shape's volume on a half-pixel grid, keeps the sample nearest the
// viewer per pixel, and shades it by its surface normal. Shadows are the samples dropped onto
// the ground along the light.
#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marks for empty space and ground shadow in the output; write_sheet in mkdemo.cpp tests for the
// same two numbers, so they must change together.
constexpr uint8_t transparent = 254;
constexpr uint8_t shadow = 253;

Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec unit(Vec a) {
    // A zero vector has no direction, so it gives straight up; a sample exactly on a capsule's
    // axis relies on this.
    const double n = std::sqrt(dot(a, a));
    return n > 0 ? a * (1 / n) : Vec{0, 0, 1};
}

// Points from a surface towards the light in the turned frame, so it stays put while the unit
// rotates. Its z must stay above 0, because render divides by it to drop shadows.
const Vec light = unit({-0.55, 0.45, 0.8});

struct Turn {
    double ca, sa, cs, ss;
    // Slope about y first (nose up), then azimuth about z.
    Vec operator()(Vec p) const {
        // Tilting comes first, while x is still the unit's forward axis. There is no translation,
        // so the same call also turns normals.
        const Vec q{p.x * cs - p.z * ss, p.y, p.x * ss + p.z * cs};
        return {q.x * ca - q.y * sa, q.x * sa + q.y * ca, q.z};
    }
};

// Whether local point p lies inside `s`, and the outward normal there.
bool inside(const Shape& s, Vec p, Vec& normal) {
    switch (s.kind) {
    case Shape::capsule: {
        const Vec axis = s.b - s.a;
        const double len2 = dot(axis, axis);
        // The clamp picks the nearest point of the segment, which rounds both ends; equal ends
        // make a sphere.
        const double t = len2 > 0 ? std::clamp(dot(p - s.a, axis) / len2, 0.0, 1.0) : 0.0;
        const Vec off = p - (s.a + axis * t);
        if (dot(off, off) > s.radius * s.radius) return false;
        normal = unit(off);
        return true;
    }
    case Shape::box: {
        const Vec d = p - s.a;
        // Each distance is a fraction of its half size, and the largest fraction names the face.
        // With half sizes 15, 3, 4, an offset of 7.5, 2.7, 2 gives 0.5, 0.9, 0.5, so the normal
        // lies along y. Half sizes must be above 0.
        const double fx = std::abs(d.x) / s.b.x, fy = std::abs(d.y) / s.b.y,
                     fz = std::abs(d.z) / s.b.z;
        if (fx > 1 || fy > 1 || fz > 1) return false;
        if (fx >= fy && fx >= fz)
            normal = {d.x < 0 ? -1.0 : 1.0, 0, 0};
        else if (fy >= fz)
            normal = {0, d.y < 0 ? -1.0 : 1.0, 0};
        else
            normal = {0, 0, d.z < 0 ? -1.0 : 1.0};
        return true;
    }
    case Shape::ellipsoid: {
        const Vec d = p - s.a;
        const Vec q{d.x / s.b.x, d.y / s.b.y, d.z / s.b.z};
        if (dot(q, q) > 1) return false;
        // The second division by the radii makes this the surface's gradient; q alone would lean
        // wrongly wherever the radii differ.
        normal = unit({q.x / s.b.x, q.y / s.b.y, q.z / s.b.z});
        return true;
    }
    }
    return false;
}

void bounds(const Shape& s, Vec& lo, Vec& hi) {
    if (s.kind == Shape::capsule) {
        lo = {std::min(s.a.x, s.b.x) - s.radius, std::min(s.a.y, s.b.y) - s.radius,
              std::min(s.a.z, s.b.z) - s.radius};
        hi = {std::max(s.a.x, s.b.x) + s.radius, std::max(s.a.y, s.b.y) + s.radius,
              std::max(s.a.z, s.b.z) + s.radius};
    } else {
        lo = s.a - s.b;
        hi = s.a + s.b;
    }
}

} // namespace

std::vector<uint8_t> render(const std::vector<Shape>& shapes, const Canvas& canvas, double azimuth,
                            double slope) {
    const size_t count = size_t(canvas.width) * canvas.height;
    std::vector<uint8_t> out(count, transparent);
    std::vector<double> depth(count, -std::numeric_limits<double>::infinity());
    std::vector<bool> shaded(count, false);
    // The extra quarter turn makes azimuth 0 point the nose along +y, towards the viewer.
    const Turn turn{std::cos(azimuth + M_PI / 2), std::sin(azimuth + M_PI / 2), std::cos(slope),
                    std::sin(slope)};
    const double se = 0.5, ce = std::sqrt(3.0) / 2; // 30 degrees above the ground
    // Gives the index into the row-by-row buffers, or -1 off the canvas, where the sample is
    // dropped.
    auto pixel = [&](double sx, double sy) -> long {
        const long x = std::lround(canvas.origin_x + sx * canvas.scale),
                   y = std::lround(canvas.origin_y + sy * canvas.scale);
        if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return -1;
        return y * canvas.width + x;
    };

    // Half a pixel between samples leaves no holes at any angle.
    const double step = 0.5 / canvas.scale;
    for (const Shape& s : shapes) {
        Vec lo, hi, n;
        bounds(s, lo, hi);
        for (double x = lo.x; x <= hi.x; x += step)
            for (double y = lo.y; y <= hi.y; y += step)
                for (double z = lo.z; z <= hi.z; z += step) {
                    if (!inside(s, {x, y, z}, n)) continue;
                    const Vec w = turn({x, y, z});
                    const long at = pixel(w.x, w.y * se - w.z * ce);
                    if (at >= 0) {
                        // Distance towards the viewer, at right angles to both screen axes. On a
                        // tie the earlier sample stays.
                        const double d = w.y * ce + w.z * se;
                        if (d > depth[at]) {
                            depth[at] = d;
                            // A quarter of the light is ambient, so a face turned away gets 0.25 *
                            // 8 = shade 2; full light gives 8, clamped to 7.
                            const double lit = 0.25 + 0.75 * std::max(0.0, dot(turn(n), light));
                            int shade = std::clamp(int(lit * 8), 0, 7);
                            // Uses the local x, so bands turn with the box. Comparing with 0 also
                            // works left of the centre, where fmod gives -1 for odd bands.
                            if (s.bands > 0 && std::fmod(std::floor((x + s.bands) / 2), 2) == 0)
                                shade = std::max(0, shade - 3);
                            out[at] = uint8_t(s.ramp + shade);
                        }
                    }
                    if (w.z > 0) {
                        // Slides the sample along the light to height 0: from height 10 it lands
                        // 6.875 to the right and 5.625 away from the viewer. This happens even
                        // when the sample itself is hidden or off the canvas.
                        const Vec g = w - light * (w.z / light.z);
                        const long on_ground = pixel(g.x, g.y * se);
                        if (on_ground >= 0) shaded[on_ground] = true;
                    }
                }
    }
    // Shadows wait until all shapes are drawn, so they show only on pixels that no shape covers.
    for (size_t i = 0; i < count; ++i)
        if (out[i] == transparent && shaded[i]) out[i] = shadow;
    return out;
}
