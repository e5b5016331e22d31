// The demo units. Sizes are in pixels; the unit's ground point is the origin.
#include "Units.h"

#include "DemoPalette.h"

#include <cmath>

std::vector<Shape> tank(double phase, bool standing) {
    // Shifts the dark bands on both track boxes towards the rear: phases 0, 0.25 and 0.5 give
    // 0.01, 0.51 and 1.01. The 0.01 keeps the value above 0, below which render draws no bands at
    // all.
    const double links = standing ? 0.01 : 0.01 + phase * 2;
    std::vector<Shape> s = {
        box({0, 8.5, 4}, {15, 3, 4}, steel, links),
        box({0, -8.5, 4}, {15, 3, 4}, steel, links),
        box({0, 0, 6}, {14, 6.5, 3.5}, olive),
        box({13, 0, 5}, {2.5, 6, 2}, olive),
        ellipsoid({-2, 0, 11.5}, {8, 7, 3.5}, olive),
        capsule({4, 0, 12}, {21, 0, 12.5}, 1.4, steel),
        box({-12, 0, 10.5}, {1.5, 5, 1}, leather),
    };
    // The flag spans y -11 to -4, so its edge meets the pole at y -4; move the two together. The
    // moving tank has a flatter olive hatch instead.
    if (standing) {
        s.push_back(ellipsoid({-4, 3, 15}, {2.2, 2.2, 1.2}, gold));
        s.push_back(capsule({-9, -4, 12}, {-9, -4, 26}, 0.5, grey));
        s.push_back(box({-9, -7.5, 23.5}, {0.6, 3.5, 2.5}, red));
    } else {
        s.push_back(ellipsoid({-4, 3, 15}, {2.2, 2.2, 0.9}, olive));
    }
    return s;
}

std::vector<Shape> soldier(double phase, bool standing) {
    // Phase 0.25 puts the left foot 5 units forward and the right foot 5 back; phase 0.75 swaps
    // them. Phases 0 and 1 give the same pose, so the walk loops.
    const double swing = standing ? 0 : std::sin(phase * 2 * M_PI);
    // While walking, the two feet share one unit of lift: the left gets `lift`, the right 1 -
    // lift. Standing needs its own case for the right foot, which would otherwise hang one unit
    // up.
    const double lift = standing ? 0 : std::max(0.0, std::cos(phase * 2 * M_PI));
    const double stride = 5 * swing;
    return {
        // legs: hips to feet, swinging forward and back
        capsule({0, 2.2, 11}, {stride, 2.4, 1.5 + lift}, 1.6, leather),
        capsule({0, -2.2, 11}, {-stride, -2.4, 1.5 + (standing ? 0 : 1 - lift)}, 1.6, leather),
        // body, belt, pack
        capsule({0, 0, 12}, {0, 0, 20}, 3.6, olive),
        box({0, 0, 12.5}, {3.2, 3.6, 0.8}, leather),
        box({-3.5, 0, 18}, {1.6, 3, 3}, sand),
        // arms swing against the legs
        capsule({0, 4.4, 20}, {-stride * 0.6, 4.8, 13.5}, 1.2, olive),
        capsule({0, -4.4, 20}, {stride * 0.6 + 2, -4.2, 14.5}, 1.2, olive),
        // rifle over the shoulder
        capsule({-2, -5, 14}, {5, -5.2, 24}, 0.6, steel),
        // head and helmet
        ellipsoid({0.6, 0, 25}, {2.6, 2.4, 2.8}, skin),
        ellipsoid({0, 0, 26.6}, {3.4, 3.2, 1.8}, olive),
    };
}

std::vector<Shape> hawk(double phase) {
    // Runs from -1 to 1 and drives the whole pose, with phase 1 equal to phase 0.
    const double beat = std::sin(phase * 2 * M_PI);
    const double tip = 28 + 7 * beat;
    // The body moves against the wings: at phase 0.25 the tips are at 35 and the body sinks to
    // 24.5. Inner and outer wing meet at the mean height, 29.75 here; both capsules must use the
    // same joint or the wing breaks apart.
    const double bob = 26 - 1.5 * beat;
    return {
        ellipsoid({0, 0, bob}, {7, 2.6, 2.4}, leather),
        ellipsoid({7, 0, bob + 1.2}, {2.5, 2, 2}, sand),
        capsule({9, 0, bob + 1}, {11.5, 0, bob + 0.2}, 0.7, gold),
        box({-8.5, 0, bob}, {2.5, 3, 0.5}, leather),
        // wings: inner part near the body, outer part rising and falling with the beat
        capsule({1, 2, bob + 0.5}, {0, 9, (bob + tip) / 2}, 1.6, leather),
        capsule({0, 9, (bob + tip) / 2}, {-3, 17, tip}, 1.2, sand),
        capsule({1, -2, bob + 0.5}, {0, -9, (bob + tip) / 2}, 1.6, leather),
        capsule({0, -9, (bob + tip) / 2}, {-3, -17, tip}, 1.2, sand),
    };
}

std::vector<Shape> cart() {
    // The bed fills heights 5.5 to 10.5, and the walls start at 9 so that they overlap it. The
    // front, towards +x, has no wall; the two shafts start there.
    std::vector<Shape> s = {
        box({0, 0, 8}, {11, 7, 2.5}, leather),
        box({0, 6.5, 11}, {11, 0.6, 2}, leather),
        box({0, -6.5, 11}, {11, 0.6, 2}, leather),
        box({-10.5, 0, 11}, {0.6, 7, 2}, leather),
        ellipsoid({-2, 2, 12}, {4, 3.5, 3}, sand),
        ellipsoid({4, -2, 12}, {3.5, 3, 2.6}, gold),
        capsule({11, 2, 7}, {20, 1, 4}, 0.7, leather),
        capsule({11, -2, 7}, {20, -1, 4}, 0.7, leather),
    };
    for (double x : {-7.0, 7.0})
        for (double y : {-8.0, 8.0}) {
            const double side = y > 0 ? 0.9 : -0.9;
            // A wheel is a short, thick capsule lying across the cart. Centred at 4.5 with radius
            // 4.2, it reaches down to 0.3 above the ground.
            s.push_back(capsule({x, y - side, 4.5}, {x, y + side, 4.5}, 4.2, steel));
            s.push_back(capsule({x, y - side * 1.4, 4.5}, {x, y + side * 1.4, 4.5}, 1.2, gold));
        }
    return s;
}

std::vector<Shape> tower() {
    std::vector<Shape> s;
    // The legs lean inwards, from 7 units off the centre at the ground to 5.6 at height 34, where
    // they end inside the platform (33.8 to 36.2).
    for (double x : {-7.0, 7.0})
        for (double y : {-7.0, 7.0})
            s.push_back(capsule({x, y, 0}, {x * 0.8, y * 0.8, 34}, 1.3, leather));
    // The two braces run between diagonally opposite corners and cross in the middle at height 16.
    s.push_back(capsule({-7, -7, 10}, {7, 7, 22}, 0.7, leather));
    s.push_back(capsule({7, -7, 10}, {-7, 7, 22}, 0.7, leather));
    s.push_back(box({0, 0, 35}, {9, 9, 1.2}, sand));
    s.push_back(box({0, 8.5, 39}, {9, 0.6, 3}, leather));
    s.push_back(box({0, -8.5, 39}, {9, 0.6, 3}, leather));
    s.push_back(box({8.5, 0, 39}, {0.6, 9, 3}, leather));
    s.push_back(box({-8.5, 0, 39}, {0.6, 9, 3}, leather));
    s.push_back(ellipsoid({0, 0, 48}, {10.5, 10.5, 5}, red));
    // The pole starts inside the roof, whose top is at 53, so no gap shows between them.
    s.push_back(capsule({0, 0, 50}, {0, 0, 58}, 0.5, grey));
    s.push_back(box({0, 2.5, 56.5}, {0.5, 2.5, 1.5}, blue));
    return s;
}
