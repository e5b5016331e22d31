// PixelReport: the kind comes from the image's row spans (probe_pixel), not from the drawn
// index, since a sprite may use the background's or the shadow's index as a colour of its own.
#include "PixelReport.h"

#include "FSUarchive.h"
#include "TBitmap.h"

#include <cstdio>

std::optional<PixelReport> report_pixel(const FSUarchive& fsu, int32_t image, int32_t zoom,
                                        const TBitmap& picture, int32_t x, int32_t y,
                                        int background) {
    // Restricting zoom to 0 or 1 keeps the scale at 1 or 2, and refusing negative x and y lets the
    // division below round towards the top-left.
    if (image < 0 || image >= fsu.image_count || zoom < 0 || zoom > 1 || x < 0 || y < 0)
        return std::nullopt;
    const int64_t scale = int64_t(zoom) + 1;
    const int64_t width = (int64_t(fsu.x_max) - fsu.x_min) * scale;
    const int64_t height = (int64_t(fsu.y_max) - fsu.y_min) * scale;
    // Both limits are needed: the frame bounds the item's coordinates, while the picture's own
    // size bounds the row and column read from its scan line.
    if (x >= width || y >= height || x >= picture.Width() || y >= picture.Height())
        return std::nullopt;
    // The probe works on unzoomed item pixels, the scan line on zoomed picture pixels. At zoom 1,
    // x = 5 belongs to item column 2; with x_min = -10 the report says column -8.
    const int32_t item_x = int32_t(x / scale), item_y = int32_t(y / scale);
    const PixelProbe probe = probe_pixel(fsu, image, item_x, item_y);
    uint8_t index = picture.ScanLine(y)[x];
    // Replaced before the colour is looked up, so the RGB values belong to the index reported.
    // Sprite and shadow pixels keep the drawn index, and the default -1 switches this off.
    if (probe.kind == PixelKind::background && background >= 0 && background <= 255)
        index = uint8_t(background);
    const PALETTEENTRY& colour = picture.ColorTable()[index];
    return PixelReport{int64_t(fsu.x_min) + item_x,
                       int64_t(fsu.y_min) + item_y,
                       index,
                       colour.red,
                       colour.green,
                       colour.blue,
                       probe.kind};
}

std::string describe(const PixelReport& r) {
    const char* kind = r.kind == PixelKind::sprite   ? "sprite pixel"
                       : r.kind == PixelKind::shadow ? "shadow pixel"
                                                     : "background";
    // Room enough: even two 20-character numbers with the longest kind come to little over 100
    // characters.
    char text[160];
    std::snprintf(text, sizeof text,
                  "column %lld, row %lld\nindex %u, RGB %u %u %u, #%02X%02X%02X\n%s",
                  static_cast<long long>(r.column), static_cast<long long>(r.row), r.index, r.red,
                  r.green, r.blue, r.red, r.green, r.blue, kind);
    return text;
}
