/*
 * Turns the changed images of an archive comparison into PNG files with three panels: side A, side
 * B and a mask. Planning walks the comparison and fixes the folder and file names from A; writing
 * then loads each pair of items into the two sessions, draws into an 8-bit bitmap of palette
 * indices and encodes it with A's PNG writer. Both sessions are shared state: drawing uses
 * whatever items are loaded in them, so the matching pair must be loaded first, and planning
 * leaves another item loaded in A.
 */
#include "DiffPicture.h"

#include "Exception.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "ItemNames.h"
#include "OutputFolder.h"
#include "PngWriter.h"
#include "Session.h"
#include "TBitmap.h"

#include <algorithm>
#include <limits>

namespace {

// The entry nearest magenta among those an image pixel may hold (not the transparent or
// shadow index), by squared distance; the lowest such entry on a tie.
uint8_t mask_entry(const PngWriter& writer) {
    int best = 0;
    // Starting from the largest value makes the first entry allowed replace the initial 0, even if
    // entry 0 is a poor match. Only a strictly smaller distance replaces it later, which keeps the
    // lowest entry on a tie.
    int64_t best_distance = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < ColorPalette::entry_count; ++i) {
        if (i == png_transparent_index || i == png_shadow_index) continue;
        const PALETTEENTRY& c = writer.colours()[size_t(i)];
        const int64_t r = 255 - c.red, g = c.green, b = 255 - c.blue;
        const int64_t distance = r * r + g * g + b * b;
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return uint8_t(best);
}

// The pixel of `drawn` (of its item's box, `scale` times) at frame pixel (x, y) whose origin is
// item coordinate (frame_x, frame_y); transparent outside the box.
uint8_t pixel(const FSUarchive& fsu, const TBitmap& drawn, int32_t scale, int64_t frame_x,
              int64_t frame_y, int64_t x, int64_t y) {
    // Shifts from the shared frame into this item's own box. With x_min -10, frame_x -16 and scale
    // 2 the box starts 12 pixels into the frame, so x = 12 reads column 0 and x = 11 gives -1,
    // which is outside.
    const int64_t col = x - (int64_t(fsu.x_min) - frame_x) * scale;
    const int64_t row = y - (int64_t(fsu.y_min) - frame_y) * scale;
    if (col < 0 || row < 0 || col >= drawn.Width() || row >= drawn.Height())
        return png_transparent_index;
    return drawn.ScanLine(int32_t(row))[col];
}

void render_side(const Session& side, int32_t image, TBitmap& drawn) {
    // The renderer reports a refusal by a non-zero result; it becomes an exception here, with the
    // image counted from 1.
    if (side.render_png(image, drawn) != 0)
        throw Exception("Cannot draw image #" + std::to_string(image + 1) + " of the item");
}

} // namespace

DiffPictureLayout draw_diff_picture(const Session& a, const Session& b, int32_t image,
                                    TBitmap& bitmap, int64_t max_pixels) {
    const FSUarchive* fa = a.archive();
    const FSUarchive* fb = b.archive();
    if (!fa || !fb) throw Exception("No archive open to compare");
    // The panels line up only when both sides are drawn at one scale.
    if (a.settings.zoom != b.settings.zoom) throw Exception("The two sides differ in zoom");
    const int32_t scale = a.settings.zoom ? 2 : 1;
    // The frame is the union of both boxes. Boxes from -10 to 20 and from -16 to 18 give x0 = -16
    // and a width of 36, or 72 at double zoom; the three panels and two gaps of 4 then make a
    // total of 224.
    const int64_t x0 = std::min(fa->x_min, fb->x_min), y0 = std::min(fa->y_min, fb->y_min);
    const int64_t width = std::max<int64_t>(0, std::max(fa->x_max, fb->x_max) - x0) * scale;
    const int64_t height = std::max<int64_t>(0, std::max(fa->y_max, fb->y_max) - y0) * scale;
    const int64_t total = 3 * width + 2 * diff_picture_gap;
    // Divided rather than multiplied, so huge bounds cannot wrap.
    if (width == 0 || height == 0 || height > max_pixels / total)
        throw Exception("Cannot draw image #" + std::to_string(image + 1) + " of the item (" +
                        std::to_string(width) + " x " + std::to_string(height) + " pixels)");

    TBitmap drawn_a, drawn_b;
    render_side(a, image, drawn_a);
    render_side(b, image, drawn_b);

    DiffPictureLayout layout;
    layout.panel_width = int32_t(width);
    layout.mask_index = mask_entry(a.png_writer());
    bitmap.SetPixelFormat(pf8bit);
    // The limit check also guards these casts: a total above max_pixels makes the quotient 0,
    // which any height exceeds, so with the default limit both sizes fit in 32 bits.
    bitmap.SetWidth(int32_t(total));
    bitmap.SetHeight(int32_t(height));
    // With a width of 72 the panels start at columns 0, 76 and 152.
    const int64_t step = width + diff_picture_gap;
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(int32_t(y));
        // The fill supplies the gaps and the mask's unchanged pixels, which the loop below does
        // not write.
        std::fill(row, row + total, png_transparent_index);
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t pa = pixel(*fa, drawn_a, scale, x0, y0, x, y);
            const uint8_t pb = pixel(*fb, drawn_b, scale, x0, y0, x, y);
            row[x] = pa;
            row[step + x] = pb;
            // Palette indices are compared, not colours, so two entries of the same colour still
            // count as a difference.
            if (pa != pb) row[2 * step + x] = layout.mask_index;
        }
    }
    return layout;
}

std::vector<uint8_t> diff_picture_png(const Session& a, const Session& b, int32_t image,
                                      int64_t max_pixels) {
    TBitmap bitmap;
    draw_diff_picture(a, b, image, bitmap, max_pixels);
    return a.png_writer().encode(bitmap);
}

std::vector<DiffPictureTarget> plan_diff_pictures(const ArchiveDiff& diff, Session& a,
                                                  const std::vector<std::string>& names_a) {
    std::vector<DiffPictureTarget> out;
    for (const ItemDiff& item : diff.items) {
        // A negative index marks an item that one archive lacks, so there is no pair to draw.
        if (item.a.index < 0 || item.b.index < 0) continue;
        std::vector<std::string> files;
        for (const ImageDiff& image : item.images) {
            if (image.kind != ImageDiff::changed) continue;
            // An empty list means the item is not loaded yet: loading waits for its first changed
            // image, and items without one are never loaded.
            if (files.empty()) {
                if (a.load_item(item.a.index) != 0)
                    throw Exception("Loading unit failed! (item #" +
                                    std::to_string(item.a.index + 1) + ")");
                files =
                    a.plan_export(a.proposed_export_path("", ExportFormat::png), ExportFormat::png);
            }
            DiffPictureTarget target;
            target.item_a = item.a.index;
            target.item_b = item.b.index;
            target.image = image.index;
            target.folder = item_label_name(int32_t(names_a.size()), item.a.index,
                                            names_a.at(size_t(item.a.index)));
            // The names are planned for the whole item and picked by image index; at() raises for
            // an index beyond them.
            target.file = files.at(size_t(image.index));
            out.push_back(target);
        }
    }
    return out;
}

void write_diff_pictures(const std::vector<DiffPictureTarget>& targets, Session& a, Session& b,
                         const std::string& dir, bool replace) {
    // Leaves before the output folder is opened, so an empty plan makes no folder.
    if (targets.empty()) return;
    const OutputFolder out = OutputFolder::open(dir, true);
    for (size_t k = 0; k < targets.size(); ++k) {
        const DiffPictureTarget& target = targets[k];
        // A pair is loaded only when item_a differs from the target before, so the targets of one
        // item must stand together and share one item_b, as the plan lists them.
        if (k == 0 || targets[k - 1].item_a != target.item_a) {
            if (a.load_item(target.item_a) != 0 || b.load_item(target.item_b) != 0)
                throw Exception("Loading unit failed! (item #" + std::to_string(target.item_a + 1) +
                                ")");
        }
        // Drawn before its folder is made, so a picture that cannot be drawn leaves none behind.
        std::vector<uint8_t> png;
        try {
            png = diff_picture_png(a, b, target.image);
        } catch (const Exception& error) {
            // The drawing error does not know the target, so it is raised again with the file's
            // path in front.
            throw Exception("Cannot write \"" + out.file_path(target.path()) +
                            "\": " + error.Message());
        }
        const OutputFolder folder = out.subfolder(target.folder, true);
        folder.write_file(target.file,
                          std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                          replace);
    }
}
