#include "Grouping.h"

#include "FSUarchive.h"

Grouping Grouping::of(const FSUarchive& fsu) {
    return {fsu.image_count, fsu.has_stand,     fsu.stand_first, fsu.stand_count,
            fsu.frame_count, fsu.azimuth_count, fsu.slope_count};
}
