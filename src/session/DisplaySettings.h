// DisplaySettings: what every picture and exported file is drawn with (zoom, the two colour
// indices, the gamma bar position and the gamma it stands for), with the defaults of the
// configuration, written here once. Core code: standard C++ only.
#pragma once

#include <cstdint>

struct DisplaySettings {
    // The gamma bar runs from position 0 (gamma 1.00) to 20 (2.00) in steps of 0.05.
    static constexpr int32_t gamma_position_max = 20;
    static constexpr int32_t default_zoom = 0;
    static constexpr uint8_t default_background = 144;
    static constexpr uint8_t default_shadow = 136;
    static constexpr double default_gamma = 1.3;
    static constexpr int32_t default_gamma_position = 6; // position_of(default_gamma)

    int32_t zoom = default_zoom; // 1 doubles the picture, 0 draws it as it is
    uint8_t background = default_background;
    uint8_t shadow = default_shadow;
    int32_t gamma_position = default_gamma_position;
    // The picture's background as a checkerboard: it is drawn with checker_index, which the
    // window paints as light and dark squares. Exports keep `background`.
    static constexpr uint8_t checker_index = 254;
    bool checkerboard = false;

    // The background index the window's picture is drawn with.
    uint8_t picture_background() const { return checkerboard ? checker_index : background; }

    double gamma() const { return gamma_of(gamma_position); }

    // The gamma a bar position stands for.
    static double gamma_of(int32_t position) { return position * 0.05 + 1; }
    // The bar position nearest to `gamma`, held to the bar's range (a value that is no number
    // gives 0).
    static int32_t position_of(double gamma);
};
