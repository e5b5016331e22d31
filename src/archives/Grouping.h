// Grouping: the grouping fields of the loaded item as FSUarchive::load_item sets them (the stand
// fields 0 without a standing group, where load_item leaves them), in a value
// of their own, for the rules that depend on them alone (the bars' roles and ranges, the layout
// of a sprite sheet, what info reports). Standard C++ only.
#pragma once

#include <cstdint>

class FSUarchive;

struct Grouping {
    int32_t image_count = 0;
    int32_t has_stand = 0;
    int32_t stand_first = 0; // 0 while has_stand is 0
    int32_t stand_count = 0; // 0 while has_stand is 0
    int32_t frame_count = 0;
    int32_t azimuth_count = 0;
    int32_t slope_count = 0;

    static Grouping of(const FSUarchive& fsu);
};
