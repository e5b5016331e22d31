#include "Grouping.h"

#include "FSUarchive.h"

Grouping Grouping::of(const FSUarchive& fsu) {
    // Without a standing group load_item leaves stand_first and stand_count as the previous item
    // had them; they are 0 here, so that an item reads the same whatever was loaded before it.
    const bool stands = fsu.has_stand != 0;
    return {fsu.image_count,
            fsu.has_stand,
            stands ? fsu.stand_first : 0,
            stands ? fsu.stand_count : 0,
            fsu.frame_count,
            fsu.azimuth_count,
            fsu.slope_count};
}
