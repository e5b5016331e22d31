// Grouping: the grouping fields of the loaded item as FSUarchive::load_item sets them, in a value
// of their own, for the rules that depend on them alone (the bars' roles and ranges, the layout
// of a sprite sheet). Standard C++ only.
#pragma once

#include <cstdint>

class FSUarchive;

struct Grouping {
    int32_t image_count = 0;
    int32_t has_stand = 0;
    int32_t stand_first = 0; // meaningful only while has_stand is 1
    int32_t stand_count = 0; // meaningful only while has_stand is 1
    int32_t frame_count = 0;
    int32_t azimuth_count = 0;
    int32_t slope_count = 0;

    static Grouping of(const FSUarchive& fsu);
};
