// ViewSettings: reading holds every value to its range, so the window never sees another.
#include "ViewSettings.h"

#include "TIniFile.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

int32_t ViewSettings::held_speed(int32_t speed) {
    return std::clamp(speed, min_speed, max_speed);
}

int32_t ViewSettings::offered_speed(int32_t speed) {
    // The list rises and the test is strict, so the first of two equally near speeds stays: 9 is
    // one away from both 8 and 10 and gives 8. The distances are taken in 64 bits, so even the
    // lowest int32_t cannot overflow the subtraction.
    int32_t nearest = offered_speeds[0];
    for (int32_t offered : offered_speeds)
        if (std::abs(int64_t(offered) - speed) < std::abs(int64_t(nearest) - speed)) nearest = offered;
    return nearest;
}

int32_t ViewSettings::held_scale(int32_t scale) {
    return std::clamp(scale, min_scale, max_scale);
}

WindowPlace WindowPlace::parse(std::string_view text) {
    int32_t values[4] = {};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != ',') return {};
            ++at;
        }
        // Only a minus sign may stand before the digits. A plus sign or a space leaves no digit at
        // digits_at, and the whole text is then refused.
        bool negative = at < text.size() && text[at] == '-';
        if (negative) ++at;
        const size_t digits_at = at;
        int64_t n = 0;
        // Bounded at each digit, so that no number can overflow.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && n <= 32768)
            n = n * 10 + (text[at++] - '0');
        // The loop stops once n passes 32768, so n never exceeds 327689. 32768 itself gets through
        // here because it is still needed for -32768; the range test below refuses it as a
        // positive number.
        if (at == digits_at || n > 32768) return {};
        if (negative) n = -n;
        const bool size = i >= 2;
        if (size ? (n < 1 || n > 32767) : (n < -32768 || n > 32767)) return {};
        values[i] = int32_t(n);
    }
    // Text left after the fourth number makes it no place: "1,2,3,4," is refused as a whole.
    if (at != text.size()) return {};
    return {values[0], values[1], values[2], values[3]};
}

std::string WindowPlace::text() const {
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
           std::to_string(height);
}

ViewSettings ViewSettings::read(const TIniFile& ini) {
    ViewSettings view;
    view.speed = held_speed(ini.ReadInteger("VIEW", "speed", default_speed));
    view.scale = held_scale(ini.ReadInteger("VIEW", "scale", min_scale));
    view.centre = ini.ReadInteger("VIEW", "centre", 0) > 0;
    view.checkerboard = ini.ReadInteger("VIEW", "checkerboard", 0) > 0;
    view.palette_used = ini.ReadInteger("VIEW", "palette_used", 0) > 0;
    view.window = WindowPlace::parse(ini.ReadString("VIEW", "window", ""));
    view.all_images = WindowPlace::parse(ini.ReadString("VIEW", "all_images", ""));
    view.palette = WindowPlace::parse(ini.ReadString("VIEW", "palette", ""));
    return view;
}

// `read` must be what ViewSettings::read gave for the same file, since a key equal to it is not
// written.
void ViewSettings::write(TIniFile& ini, const ViewSettings& read) const {
    if (speed != read.speed) ini.WriteInteger("VIEW", "speed", speed);
    if (scale != read.scale) ini.WriteInteger("VIEW", "scale", scale);
    if (centre != read.centre) ini.WriteInteger("VIEW", "centre", centre ? 1 : 0);
    if (checkerboard != read.checkerboard)
        ini.WriteInteger("VIEW", "checkerboard", checkerboard ? 1 : 0);
    if (palette_used != read.palette_used)
        ini.WriteInteger("VIEW", "palette_used", palette_used ? 1 : 0);
    const std::pair<const char*, const WindowPlace ViewSettings::*> places[] = {
        {"window", &ViewSettings::window},
        {"all_images", &ViewSettings::all_images},
        {"palette", &ViewSettings::palette}};
    // A place without a size is never written, so a window whose place was not learnt leaves its
    // old key standing.
    for (const auto& [key, place] : places)
        if (this->*place != read.*place && (this->*place).known())
            ini.WriteString("VIEW", key, (this->*place).text());
}

int32_t ViewSettings::next_position(int32_t position, int32_t last) {
    // With `last` 3, position 2 gives 3, while 3, 7 and -1 all give 0. Positions at or past `last`
    // are caught first, so the addition cannot overflow.
    return position >= last || position < 0 ? 0 : position + 1;
}
