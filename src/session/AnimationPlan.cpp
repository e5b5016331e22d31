/*
 * Turns a grouping into ordered lists of image indices by walking one bar while the other stays
 * fixed, and pairs those lists with file names. animation_files picks the walk for the choice and
 * drops one that gave no image, so callers get either usable files or an empty list.
 * animation_path stands apart and only adjusts the extension of a given path.
 */
#include "AnimationPlan.h"

#include "BarMapping.h"

#include <cctype>

namespace {

// The group whose bars hold the moving images: none when all images stand.
bool has_moving(const Grouping& g) {
    return item_roles(g).group != group_standing;
}

} // namespace

std::vector<int32_t> azimuth_images(const Grouping& g, int32_t azimuth) {
    std::vector<int32_t> images;
    const BarRanges range = bar_ranges(g, group_moving);
    // The range maxima are last valid positions, not counts, hence > here and <= in the loop.
    if (!has_moving(g) || azimuth < 0 || azimuth > range.lev1_max) return images;
    for (int32_t f = 0; f <= range.lev2_max; ++f) {
        const int32_t index = image_index(g, group_moving, azimuth, f);
        // A negative index marks a position without an image; skipping it can make the list
        // shorter than the bar.
        if (index >= 0) images.push_back(index);
    }
    return images;
}

std::vector<int32_t> turntable_images(const Grouping& g, int32_t frame) {
    std::vector<int32_t> images;
    const BarRanges range = bar_ranges(g, group_moving);
    if (!has_moving(g) || frame < 0 || frame > range.lev2_max) return images;
    for (int32_t a = 0; a <= range.lev1_max; ++a) {
        const int32_t index = image_index(g, group_moving, a, frame);
        if (index >= 0) images.push_back(index);
    }
    return images;
}

std::vector<int32_t> standing_images(const Grouping& g) {
    std::vector<int32_t> images;
    if (!g.has_stand) return images;
    const BarRanges range = bar_ranges(g, group_standing);
    for (int32_t s = 0; s <= range.lev1_max; ++s) {
        const int32_t index = image_index(g, group_standing, s, 0);
        if (index >= 0) images.push_back(index);
    }
    return images;
}

std::string animation_path(const std::string& path, AnimationFormat format) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    // Only a dot after the first character of the file name starts an extension: in "a.b/unit" the
    // dot belongs to the folder, and ".gif" alone is a whole name, so both get the extension
    // added.
    if (dot == std::string::npos || dot <= name) return path + extension(format);
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // For the gif format "walk.PNG" becomes "walk.gif", while "walk.v2" comes back unchanged.
    if (ext == ".gif" || ext == ".png") return path.substr(0, dot) + extension(format);
    return path;
}

std::vector<AnimationFile> animation_files(const Grouping& g, const std::string& base,
                                           const AnimationChoice& choice, AnimationFormat format) {
    std::vector<AnimationFile> files;
    const auto add = [&](std::string suffix, std::vector<int32_t> images) {
        if (!images.empty())
            files.push_back({base + suffix + extension(format), std::move(images)});
    };
    const auto add_azimuth = [&](int32_t a) {
        add("-a" + std::to_string(a), azimuth_images(g, a));
    };
    switch (choice.kind) {
    case AnimationChoice::every_azimuth:
        // Without moving images there is no azimuth to walk, so one standing turn takes the place
        // of the files per azimuth.
        if (!has_moving(g)) {
            add("-turn", standing_images(g));
            break;
        }
        for (int32_t a = 0; a <= bar_ranges(g, group_moving).lev1_max; ++a)
            add_azimuth(a);
        break;
    case AnimationChoice::one_azimuth:
        add_azimuth(choice.azimuth);
        break;
    case AnimationChoice::turntable:
        add("-turn", turntable_images(g, choice.frame));
        break;
    case AnimationChoice::standing:
        add("-turn", standing_images(g));
        break;
    }
    return files;
}
