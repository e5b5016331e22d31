// AnimationPlan: which images of the loaded item one animation shows and what its file is
// called: the frames (or slopes) of one azimuth in bar order, or a turntable, one frame at every
// azimuth in azimuth order (or the standing images), so the unit turns on the spot. Pure
// functions of the item's grouping, over the browsing rules (BarMapping.h).
// Core code: standard C++, src/archives and src/imaging.
#pragma once

#include "AnimationWriter.h"
#include "Grouping.h"

#include <cstdint>
#include <string>
#include <vector>

// The images the bars show at azimuth `azimuth` of the moving images, the Frame (or Slope) bar
// from its first position to its last. Empty when the item has no such azimuth.
std::vector<int32_t> azimuth_images(const Grouping& g, int32_t azimuth);
// Frame (or slope) `frame` at every azimuth, azimuth 0 first. Empty when the item has no such
// frame.
std::vector<int32_t> turntable_images(const Grouping& g, int32_t frame);
// The standing images in the order of their bar; empty without a standing group.
std::vector<int32_t> standing_images(const Grouping& g);

// What animations an export makes of one item.
struct AnimationChoice {
    enum Kind {
        every_azimuth, // one file per azimuth; an item whose images all stand: its standing turn
        one_azimuth,   // the azimuth `azimuth`
        turntable,     // frame `frame` at every azimuth
        standing,      // the standing images
    };
    Kind kind = every_azimuth;
    int32_t azimuth = 0;
    int32_t frame = 0;
};

struct AnimationFile {
    std::string name;            // BASE-aN.gif for azimuth N, BASE-turn.gif for a turntable
    std::vector<int32_t> images; // in the order shown, never empty
};

// `path` for an animation of `format`: a last extension ".gif" or ".png" (any case) becomes the
// format's, and a name without an extension gets it; any other name stays as the person gave it.
std::string animation_path(const std::string& path, AnimationFormat format);

// The files of `choice` for an item whose files are called `base` (a safe file name), in
// azimuth order. Empty when the item has nothing to show for it (no such azimuth or frame, no
// standing images).
std::vector<AnimationFile> animation_files(const Grouping& g, const std::string& base,
                                           const AnimationChoice& choice, AnimationFormat format);
