/*
 * Draws the images of the loaded item into one 8-bit sheet and describes that sheet as JSON. The
 * render method computes the layout, draws each image into a scratch bitmap and copies its rows to
 * its cell; the JSON is then built from the kept layout together with fields read live from the
 * archive, and write saves both. So render has to return 0 first, and the same item has to stay
 * loaded until the JSON is built.
 */
#include "SpriteSheet.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "IndexedImage.h"
#include "JsonInput.h"
#include "Text.h"

#include <cstring>

namespace {

using nlohmann::json;

// A file name as JSON text: UTF-8 when it is, else Latin-1, so no name is ever refused.
std::string text(const std::string& bytes) {
    // The JSON library's dump throws on a string that is not valid UTF-8, so the bytes are
    // converted before they enter the document.
    return narrow(widen(bytes));
}

// A missing position becomes null, so its key stays present in the JSON.
json optional_number(const std::optional<int32_t>& value) {
    return value ? json(*value) : json(nullptr);
}

json rect(const SheetRect& r) {
    return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

// Only '/' separates: "out/a.png" gives "a.png", and a path without a slash comes back whole.
std::string file_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The archive is held by reference and must outlive this object.
SpriteSheet::SpriteSheet(FSUarchive& fsu, const UnitsPal& pal, SheetSettings settings)
    : fsu_(fsu), settings_(settings),
      writer_(pal, settings.shadow, settings.shadow_alpha, settings.compression) {
    writer_.set_palette(settings.palette);
    // Both bitmaps hold one byte per pixel, which lets render copy a cell's row as plain bytes.
    cell_.SetPixelFormat(pf8bit);
    sheet_.SetPixelFormat(pf8bit);
}

int32_t SpriteSheet::render(const SheetProgress& progress) {
    // Cleared before anything can fail, so an early return or an exception leaves no layout or
    // pixels of the previous item.
    layout_ = {};
    sheet_.SetWidth(0);
    sheet_.SetHeight(0);
    if (fsu_.images == nullptr || fsu_.image_count <= 0) return 1;
    // Held in a local until every image is drawn, so layout_ stays empty on failure. The area
    // below is computed in 64 bits, since 65536 x 65536 would overflow 32.
    SheetLayout layout = sheet_layout(SheetGrouping::of(fsu_), settings_.zoom, settings_.padding);
    // What the project's own readers could not take back is not written.
    if (layout.height > max_picture_side ||
        int64_t(layout.width) * layout.height > max_picture_pixels)
        throw Exception("Can't write a sprite sheet of " + std::to_string(layout.width) + " x " +
                        std::to_string(layout.height) + " pixels: a picture is read back up to " +
                        std::to_string(max_picture_side) + " pixels a side and " +
                        std::to_string(max_picture_pixels) + " pixels in all.");
    sheet_.SetWidth(layout.width);
    sheet_.SetHeight(layout.height);
    // Padding and unused grid places are not drawn later, so they keep this index.
    sheet_.FillRows(0, sheet_.Height(), png_transparent_index);

    const int32_t count = int32_t(layout.cells.size());
    for (const SheetCell& cell : layout.cells) {
        if (progress) progress(cell.index, count);
        cell_.SetWidth(0);
        cell_.SetHeight(0);
        const int32_t result = fsu_.render(cell.index, &cell_, settings_.zoom,
                                           png_transparent_index, png_shadow_index);
        // The renderer sizes an empty bitmap to the bounding box, as the layout does.
        if (result != 0 || cell_.Width() != cell.rect.width || cell_.Height() != cell.rect.height) {
            // A cell of another size would make the copy below read or write outside its rows, so
            // the whole sheet is given up.
            sheet_.SetWidth(0);
            sheet_.SetHeight(0);
            return 1;
        }
        for (int32_t r = 0; r < cell.rect.height; ++r)
            std::memcpy(sheet_.ScanLine(cell.rect.y + r) + cell.rect.x, cell_.ScanLine(r),
                        size_t(cell.rect.width));
    }
    layout_ = std::move(layout);
    return 0;
}

// Inside this class the name json means this method, so the body spells out nlohmann::json. The
// index is widened before 1 is added, so the largest int32_t does not overflow.
json SpriteSheet::json(const std::string& item_name, int32_t item_index,
                       const std::string& png_name) const {
    const bool stands = fsu_.has_stand != 0;
    nlohmann::json out = {
        {"version", sheet_json_version},
        {"image", text(png_name)},
        {"item", {{"name", json_name(item_name)}, {"index", int64_t(item_index) + 1}}},
        {"bounds",
         {{"x_min", fsu_.x_min},
          {"x_max", fsu_.x_max},
          {"y_min", fsu_.y_min},
          {"y_max", fsu_.y_max}}},
        {"grouping",
         {{"image_count", fsu_.image_count},
          {"has_stand", stands},
          // Left over from an earlier item unless the item stands: not worth showing then.
          {"stand_first", stands ? nlohmann::json(fsu_.stand_first) : nlohmann::json(nullptr)},
          {"stand_count", stands ? nlohmann::json(fsu_.stand_count) : nlohmann::json(nullptr)},
          {"frame_count", fsu_.frame_count},
          {"azimuth_count", fsu_.azimuth_count},
          {"slope_count", fsu_.slope_count}}},
        {"zoom", settings_.zoom},
        {"padding", layout_.padding},
        {"cell", {{"width", layout_.cell_width}, {"height", layout_.cell_height}}},
        {"sheet",
         {{"width", layout_.width},
          {"height", layout_.height},
          {"columns", layout_.columns},
          {"rows", layout_.rows},
          {"wrapped", layout_.wrapped}}},
        {"transparent_index", png_transparent_index},
        {"shadow", {{"index", png_shadow_index}, {"alpha", writer_.alpha()[png_shadow_index]}}},
    };
    // All 5 bytes of the name beside it, as the archive holds them (none without an archive's
    // item), so pack gives back what follows a zero or '_'.
    const std::string stored = fsu_.stored_item_name(item_index);
    // Without stored bytes the key is left out, not set to null.
    if (!stored.empty()) out["item"]["stored"] = json_name(stored);
    nlohmann::json images = nlohmann::json::array();
    // The cell's second position goes to "frame" or "slope" by its group, and the other is null; a
    // standing image has null in both. An image name stops at its first zero byte, while "stored"
    // keeps all 3 bytes.
    for (const SheetCell& cell : layout_.cells) {
        const FSUimage& image = fsu_.images[cell.index];
        const bool frame = cell.group == SheetGroup::moving;
        const bool slope = cell.group == SheetGroup::slope;
        images.push_back({
            {"name", json_name(std::string_view(image.name, strnlen(image.name, 3)))},
            {"stored", json_name(std::string_view(image.name, 3))},
            {"index", cell.index},
            {"group", group_name(cell.group)},
            {"azimuth", optional_number(cell.azimuth)},
            {"frame", frame ? optional_number(cell.frame_or_slope) : nullptr},
            {"slope", slope ? optional_number(cell.frame_or_slope) : nullptr},
            {"column", cell.column},
            {"row", cell.row},
            {"rect", rect(cell.rect)},
            {"origin", {{"x", layout_.origin_x}, {"y", layout_.origin_y}}},
        });
    }
    out["images"] = std::move(images);
    // Entry n is the colour and alpha of pixel index n.
    if (settings_.with_palette) {
        nlohmann::json palette = nlohmann::json::array();
        for (int n = 0; n < ColorPalette::entry_count; ++n) {
            const PALETTEENTRY& c = writer_.colours()[n];
            palette.push_back({c.red, c.green, c.blue, writer_.alpha()[n]});
        }
        out["palette"] = std::move(palette);
    }
    return out;
}

void SpriteSheet::write(const std::string& png_path, const std::string& json_path,
                        const std::string& item_name, int32_t item_index) const {
    // The PNG goes first, so when saving it throws, no JSON is written that describes it.
    writer_.save(sheet_, png_path);
    const std::string dumped = json(item_name, item_index, file_name(png_path)).dump(2) + "\n";
    save_file(json_path, std::vector<uint8_t>(dumped.begin(), dumped.end()));
}
