// Captions: the texts of the browsing controls and of the item's load failure, as every front end
// shows them (the window's group box and bar labels, the web page's). Core code: no includes.
#pragma once

inline constexpr const char* group_moving_caption = "Unit in movement";
inline constexpr const char* group_standing_caption = "Unit stands";
inline constexpr const char* lev1_caption = "Azimuth:";
inline constexpr const char* lev2_frame_caption = "Frame:";
inline constexpr const char* lev2_slope_caption = "Slope:";
inline constexpr const char* load_item_failed = "Loading unit failed!";
