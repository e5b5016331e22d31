// ViewSettings: how the window's picture is looked at beyond the display settings, kept in the
// [VIEW] section of config.ini: the playback speed, the view scale, centring, the
// checkerboard and whether exports hold only the colours each file uses, each held to its
// range, and the rule by which playback steps a bar. A key is written only when its value
// differs from the one read, so that a run that leaves them alone leaves config.ini as it was.
// Core code: standard C++ and src/platform.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TIniFile;

// A window's place on the desktop: the left, top, width and height of its inside (the client
// area, without the window manager's frame); kept as "X,Y,WIDTH,HEIGHT".
struct WindowPlace {
    int32_t x = 0, y = 0, width = 0, height = 0;

    // Whether it holds a place at all (a size above 0).
    bool known() const { return width > 0 && height > 0; }
    bool operator==(const WindowPlace&) const = default;
    // Four integers separated by commas, x and y from -32768 to 32767, the sizes 1 to 32767;
    // anything else is no place.
    static WindowPlace parse(std::string_view text);
    std::string text() const;
};

struct ViewSettings {
    static constexpr int32_t min_speed = 2; // images per second
    static constexpr int32_t max_speed = 30;
    static constexpr int32_t default_speed = 10;
    static constexpr int32_t min_scale = 1;
    static constexpr int32_t max_scale = 8;

    int32_t speed = default_speed;
    int32_t scale = min_scale;
    bool centre = false;
    bool checkerboard = false;
    // The main, all-images and palette windows' places (keys window, all_images, palette).
    WindowPlace window;
    WindowPlace all_images;
    WindowPlace palette;
    // Exports and copies with only the colours each file uses (PaletteChoice::used).
    bool palette_used = false;

    bool operator==(const ViewSettings&) const = default;

    // The speeds the View menu offers.
    static constexpr std::array<int32_t, 10> offered_speeds = {2, 4, 6, 8, 10, 12, 15, 20, 25, 30};

    static int32_t held_speed(int32_t speed);
    // The offered speed nearest `speed` (the slower of two as near), for a front end that can
    // show only those.
    static int32_t offered_speed(int32_t speed);
    static int32_t held_scale(int32_t scale);

    // The section's keys (speed, scale, centre, checkerboard, the places, palette_used), the
    // defaults for what is missing or does not parse, numbers held to their ranges, any flag
    // above 0 on.
    static ViewSettings read(const TIniFile& ini);
    // Writes the keys whose values differ from `read`. Raises Exception as TIniFile does.
    void write(TIniFile& ini, const ViewSettings& read) const;

    // The position playback moves a bar of positions 0 to `last` to from `position`: the next
    // one, and from the last (or a position the bar no longer has) back to the first.
    static int32_t next_position(int32_t position, int32_t last);
};
