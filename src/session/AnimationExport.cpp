/*
 * Turns a list of image indices into the bytes of one animated file and, on request, saves them.
 * encode_animation draws the images one after another into a single reused bitmap and feeds them
 * to an AnimationWriter. Both write functions encode in memory first, so a refused image or an
 * exception while encoding leaves the target untouched. With the palette choice `used`, a survey
 * pass gathers the colours before the writer is made.
 */
#include "AnimationExport.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "OutputFolder.h"
#include "PngWriter.h"
#include "TBitmap.h"
#include "UnitsPal.h"

#include <algorithm>
#include <optional>
#include <string_view>

int32_t encode_animation(const Session& session, const AnimationRequest& request,
                         std::vector<uint8_t>& file, const ExportProgress& progress) {
    FSUarchive* fsu = session.archive();
    if (!session.has_images() || session.palette() == nullptr)
        throw Exception("No unit with images is loaded.");
    if (request.images.empty()) throw Exception("No images to animate.");
    const int32_t speed = std::clamp(request.speed, min_animation_speed, max_animation_speed);
    TBitmap bitmap;
    session.palette()->apply(&bitmap);
    const int32_t count = int32_t(request.images.size());
    // Gives false when the renderer refuses the image. An index outside the item throws instead,
    // so a refused index returned to the caller is never negative and cannot be taken for the -1
    // of success.
    auto draw = [&](int32_t index) {
        if (index < 0 || index >= fsu->image_count) throw Exception("No such image to animate.");
        bitmap.SetWidth(0);
        bitmap.SetHeight(0);
        return fsu->render(index, &bitmap, session.settings.zoom, png_transparent_index,
                           png_shadow_index) == 0;
    };
    // The table comes before the first frame, so the colours of all frames are gathered first.
    std::optional<ColourUse> use;
    if (session.palette_choice == PaletteChoice::used) {
        AnimationWriter survey(request.format, *session.palette(), session.settings.shadow,
                               session.shadow_alpha, speed);
        // This pass draws the images without calling `progress`, which counts only the encoding
        // pass below.
        for (const int32_t index : request.images) {
            if (!draw(index)) return index;
            survey.survey(bitmap);
        }
        use = survey.surveyed();
    }
    // The writer gets a pointer into `use`, so `use` has to outlive it; null means no survey was
    // made.
    AnimationWriter writer(request.format, *session.palette(), session.settings.shadow,
                           session.shadow_alpha, speed, use ? &*use : nullptr);
    for (int32_t k = 0; k < count; ++k) {
        if (progress) progress(k, count);
        const int32_t index = request.images[size_t(k)];
        if (!draw(index)) return index;
        writer.add(bitmap);
    }
    // Assigned only here, so a refusal leaves the caller's `file` as it was.
    file = writer.finish();
    return -1;
}

int32_t write_animation(const Session& session, const AnimationRequest& request,
                        const std::string& path, const ExportProgress& progress) {
    std::vector<uint8_t> file;
    const int32_t refused = encode_animation(session, request, file, progress);
    if (refused < 0) save_file(path, file);
    return refused;
}

int32_t write_animation_into(const Session& session, const AnimationRequest& request,
                             const OutputFolder& folder, const std::string& name, bool replace,
                             const ExportProgress& progress) {
    std::vector<uint8_t> file;
    const int32_t refused = encode_animation(session, request, file, progress);
    if (refused < 0)
        folder.write_file(name,
                          std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
                          replace);
    return refused;
}
