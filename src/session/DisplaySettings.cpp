// DisplaySettings: the gamma bar position of a stored gamma.
#include "DisplaySettings.h"

#include <algorithm>
#include <cmath>

int32_t DisplaySettings::position_of(double gamma) {
    if (std::isnan(gamma)) return 0;
    // Clamped before rounding, so that a huge stored value cannot overflow the conversion.
    const double position = std::clamp((gamma - 1) * 20, -1.0, double(gamma_position_max) + 1);
    return std::clamp(int32_t(std::lround(position)), 0, gamma_position_max);
}
