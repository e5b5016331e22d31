// ViewSettings: reading holds every value to its range, so the window never sees another.
#include "ViewSettings.h"

#include "TIniFile.h"

#include <algorithm>

int32_t ViewSettings::held_speed(int32_t speed) {
    return std::clamp(speed, min_speed, max_speed);
}

int32_t ViewSettings::held_scale(int32_t scale) {
    return std::clamp(scale, min_scale, max_scale);
}

ViewSettings ViewSettings::read(const TIniFile& ini) {
    ViewSettings view;
    view.speed = held_speed(ini.ReadInteger("VIEW", "speed", default_speed));
    view.scale = held_scale(ini.ReadInteger("VIEW", "scale", min_scale));
    view.centre = ini.ReadInteger("VIEW", "centre", 0) > 0;
    view.checkerboard = ini.ReadInteger("VIEW", "checkerboard", 0) > 0;
    return view;
}

void ViewSettings::write(TIniFile& ini, const ViewSettings& read) const {
    if (speed != read.speed) ini.WriteInteger("VIEW", "speed", speed);
    if (scale != read.scale) ini.WriteInteger("VIEW", "scale", scale);
    if (centre != read.centre) ini.WriteInteger("VIEW", "centre", centre ? 1 : 0);
    if (checkerboard != read.checkerboard)
        ini.WriteInteger("VIEW", "checkerboard", checkerboard ? 1 : 0);
}

int32_t ViewSettings::next_position(int32_t position, int32_t last) {
    return position >= last || position < 0 ? 0 : position + 1;
}
