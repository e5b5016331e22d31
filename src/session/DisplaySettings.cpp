// DisplaySettings: the gamma bar position of a stored gamma.
#include "DisplaySettings.h"

#include "PaletteFile.h"

#include <algorithm>
#include <cmath>

// A palette file that records no gamma is read at the gamma the export writes it at.
static_assert(DisplaySettings::default_gamma == default_palette_gamma);

int32_t DisplaySettings::position_of(double gamma) {
    if (std::isnan(gamma)) return 0;
    // Clamped before rounding, so that a huge stored value cannot overflow the conversion.
    const double position = std::clamp((gamma - 1) * 20, -1.0, double(gamma_position_max) + 1);
    return std::clamp(int32_t(std::lround(position)), 0, gamma_position_max);
}
