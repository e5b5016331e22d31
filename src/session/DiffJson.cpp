// DiffJson: the fields and their names are what scripts reading fsutool diff --json rely on.
#include "DiffJson.h"

#include "ItemNames.h"
#include "JsonInput.h"
#include "Text.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// The version of the JSON below; raised when a field changes meaning or goes away.
constexpr int diff_json_version = 1;

const char* item_status(ItemDiff::Kind kind) {
    switch (kind) {
    case ItemDiff::same:
        return "same";
    case ItemDiff::repacked:
        return "repacked";
    case ItemDiff::changed:
        return "changed";
    case ItemDiff::added:
        return "added";
    case ItemDiff::removed:
        return "removed";
    case ItemDiff::renamed:
        return "renamed";
    }
    return "";
}

const char* image_status(ImageDiff::Kind kind) {
    switch (kind) {
    case ImageDiff::identical:
        return "identical";
    case ImageDiff::repacked:
        return "repacked";
    case ImageDiff::changed:
        return "changed";
    case ImageDiff::added:
        return "added";
    case ImageDiff::removed:
        return "removed";
    }
    return "";
}

Json rect_json(const DiffRect& r) {
    return {{"x_min", r.x_min}, {"y_min", r.y_min}, {"x_max", r.x_max}, {"y_max", r.y_max}};
}

Json grouping_json(const Grouping& g) {
    return {{"image_count", g.image_count}, {"has_stand", g.has_stand != 0},
            {"stand_first", g.stand_first}, {"stand_count", g.stand_count},
            {"frame_count", g.frame_count}, {"azimuth_count", g.azimuth_count},
            {"slope_count", g.slope_count}};
}

Json side_json(const ItemSide& side) {
    if (side.index < 0) return nullptr;
    return {{"index", side.index + 1},
            {"name", json_name(shown_item_bytes(side.stored))},
            {"stored", json_name(side.stored)},
            {"bounds", rect_json(side.bounds)},
            {"grouping", grouping_json(side.grouping)}};
}

} // namespace

std::string diff_json(const ArchiveDiff& diff, const std::string& a, const std::string& b) {
    Json items = Json::array();
    for (const ItemDiff& item : diff.items) {
        Json images = Json::array();
        for (const ImageDiff& image : item.images) {
            Json one = {{"index", image.index + 1},
                        {"name", json_name(shown_image_bytes(image.stored))},
                        {"stored", json_name(image.stored)},
                        {"status", image_status(image.kind)}};
            if (image.name_changed) {
                one["b_name"] = json_name(shown_image_bytes(image.b_stored));
                one["b_stored"] = json_name(image.b_stored);
            }
            if (image.kind == ImageDiff::changed) {
                one["changed_pixels"] = image.pixels;
                one["rect"] = rect_json(image.rect);
            }
            images.push_back(one);
        }
        items.push_back({{"status", item_status(item.kind)},
                         {"moved", item.moved},
                         {"stored_changed", item.stored_changed},
                         {"a", side_json(item.a)},
                         {"b", side_json(item.b)},
                         {"bounds_changed", item.bounds_changed},
                         {"grouping_changed", item.grouping_changed},
                         {"images", images}});
    }
    const Json out = {{"version", diff_json_version},
                      {"a", a},
                      {"b", b},
                      {"draws_same", diff.draws_same()},
                      {"items", items}};
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}


std::string diff_text(const ArchiveDiff& diff) {
    std::string text;
    for (const std::string& line : diff.lines()) {
        std::wstring wide = widen(line);
        for (wchar_t& c : wide)
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = L'?';
        text += narrow(wide) + "\n";
    }
    return text;
}
