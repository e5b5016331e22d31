/*
 * Draws the item's images in turn into one 8-bit bitmap, saving each as a PNG before the next
 * replaces it, with reserved indices for background and shadow.
 */
#include "PngExport.h"

#include "FSUarchive.h"

#include <algorithm>

PngExport::PngExport(FSUarchive& fsu, const UnitsPal& pal, PngSettings settings)
    : fsu_(fsu), settings_(settings),
      writer_(pal, settings.shadow, settings.shadow_alpha, settings.compression) {
    bitmap_.SetPixelFormat(pf8bit);
}

int32_t PngExport::render(int32_t index) {
    bitmap_.SetWidth(0);
    bitmap_.SetHeight(0);
    return fsu_.render(index, &bitmap_, settings_.zoom, png_transparent_index, png_shadow_index);
}

int32_t PngExport::write(const std::vector<std::string>& paths, const PngProgress& progress) {
    // A negative image_count must become 0 first, as its cast to size_t would be huge and let
    // every path through.
    const int32_t count =
        static_cast<int32_t>(std::min<size_t>(paths.size(), size_t(std::max(fsu_.image_count, 0))));
    for (int32_t i = 0; i < count; ++i) {
        if (progress) progress(i, count);
        if (render(i) != 0) return i;
        writer_.save(bitmap_, paths[size_t(i)]);
    }
    return -1;
}
