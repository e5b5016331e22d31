// AnimationExport: images of the session's loaded item (AnimationPlan.h) drawn as the PNG export
// draws them (the session's zoom, gamma and shadow index; background 254 transparent, shadow 253)
// and written as one animated GIF or APNG, the APNG's shadow at the session's shadow_alpha; with
// the session's palette_choice `used`, the file holds only the colours of all its images.
// Core code: standard C++ and the core libraries; the person is reached only through callbacks.
#pragma once

#include "AnimationWriter.h"
#include "Session.h"
#include "ViewSettings.h"

#include <cstdint>
#include <string>
#include <vector>

class OutputFolder;

// The speeds of the viewer's playback, in images per second.
inline constexpr int32_t min_animation_speed = ViewSettings::min_speed;
inline constexpr int32_t max_animation_speed = ViewSettings::max_speed;

struct AnimationRequest {
    std::vector<int32_t> images; // image indices of the loaded item, in the order shown
    AnimationFormat format = AnimationFormat::gif;
    int32_t speed = 10; // images per second, held to 2 to 30
};

// The whole file, calling `progress` before each image is drawn. Returns -1 with the bytes in
// `file`, or the index of the image the renderer refused (nothing is encoded then). Raises
// Exception when no item with images and palette is loaded, `images` is empty or holds no image
// of the item, or the writer fails.
int32_t encode_animation(const Session& session, const AnimationRequest& request,
                         std::vector<uint8_t>& file, const ExportProgress& progress = {});

// encode_animation, then the file to `path` through the safe write (save_file), or as `name`
// inside `folder`, never through a link in its place and, without `replace`, never over anything
// that holds the name. -1, or the refused image as above; nothing is written then.
int32_t write_animation(const Session& session, const AnimationRequest& request,
                        const std::string& path, const ExportProgress& progress = {});
int32_t write_animation_into(const Session& session, const AnimationRequest& request,
                             const OutputFolder& folder, const std::string& name, bool replace,
                             const ExportProgress& progress = {});
