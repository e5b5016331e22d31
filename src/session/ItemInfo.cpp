/*
 * Turns the loaded item into a JSON object, and an array of such objects back into the list that
 * packing works from. Writing walks a table of counters and bounds, then the images. Reading takes
 * the index, the name, the bounds and the image names and ignores the other fields. It stops with
 * an Exception at the first fault it meets, and what it returns is sorted so that position k holds
 * item k + 1.
 */
#include "ItemInfo.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "JsonInput.h"

#include <algorithm>
#include <cstring>

namespace {

struct Field {
    const char* name;
    int32_t FSUarchive::*member;
};

// The order here is the order of the keys in the output, since ordered_json keeps insertion order.
constexpr Field fields[] = {
    {"image_count", &FSUarchive::image_count},
    {"x_min", &FSUarchive::x_min},
    {"x_max", &FSUarchive::x_max},
    {"y_min", &FSUarchive::y_min},
    {"y_max", &FSUarchive::y_max},
    {"has_stand", &FSUarchive::has_stand},
    {"stand_first", &FSUarchive::stand_first},
    {"stand_count", &FSUarchive::stand_count},
    {"frame_count", &FSUarchive::frame_count},
    {"azimuth_count", &FSUarchive::azimuth_count},
    {"slope_count", &FSUarchive::slope_count},
};

// Converts a JSON name to archive bytes or raises. The limit applies to the converted bytes, not
// to the text: U+00E9 takes two bytes in UTF-8 but one here. A zero is refused because a stored
// name ends at its first one.
std::string name_of(const std::string& text, size_t size, const std::string& where) {
    const std::optional<std::string> bytes = name_bytes(text);
    if (!bytes || bytes->size() > size || bytes->find('\0') != std::string::npos)
        throw Exception(where + ": the name \"" + text +
                        "\" is not one an archive can hold (at "
                        "most " +
                        std::to_string(size) + " bytes, each U+0001 to U+00FF)");
    return *bytes;
}

} // namespace

// The item must be loaded in `fsu` beforehand: `index` only supplies the number and the listed
// name, while the other values come from what is loaded now.
nlohmann::ordered_json item_info_json(const FSUarchive& fsu, int32_t index) {
    nlohmann::ordered_json item = {{"index", index + 1}, {"name", json_name(fsu.item_name(index))}};
    for (const Field& f : fields) {
        // Held as an int32_t like the rest of the table, but written as true or false.
        if (f.member == &FSUarchive::has_stand)
            item[f.name] = fsu.has_stand != 0;
        else
            item[f.name] = fsu.*f.member;
    }
    nlohmann::ordered_json images = nlohmann::ordered_json::array();
    const FSUimage* image = nullptr;
    // A nonzero result from get_image ends the list. The name may fill its 3 bytes, hence the
    // bounded length.
    for (int32_t i = 0; fsu.get_image(i, &image) == 0; ++i)
        images.push_back({{"name", json_name(std::string(image->name, strnlen(image->name, 3)))},
                          {"index", i},
                          {"y", image->y},
                          {"rows", image->rows},
                          {"left", image->left},
                          {"right", image->right}});
    item["images"] = std::move(images);
    return item;
}

std::vector<PackItem> read_item_info(const nlohmann::json& doc, const std::string& path) {
    const std::string file = "\"" + path + "\"";
    if (!doc.is_array()) throw Exception(file + " is not a JSON array of items");
    std::vector<PackItem> items;
    for (size_t k = 0; k < doc.size(); ++k) {
        const nlohmann::json& o = doc[k];
        const std::string where = "item " + std::to_string(k + 1) + " of " + file;
        if (!o.is_object()) throw Exception(where + " is not an object");
        PackItem item;
        item.index = int_field(o, "index", where);
        item.name = name_of(string_field(o, "name", where), 5, where);
        // ItemFrame takes both minimums first, then both maximums.
        item.frame = {int_field(o, "x_min", where), int_field(o, "y_min", where),
                      int_field(o, "x_max", where), int_field(o, "y_max", where)};
        for (const nlohmann::json& image : array_field(o, "images", where)) {
            if (!image.is_object()) throw Exception(where + ": an image is not an object");
            item.images.push_back(name_of(string_field(image, "name", where + ": an image"), 3,
                                          where + ": an image"));
        }
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const PackItem& a, const PackItem& b) { return a.index < b.index; });
    // One pass over the sorted indices catches gaps, duplicates and numbers below 1: 1, 3 stops
    // with "no item 2", and 1, 1 stops at the second place.
    for (size_t k = 0; k < items.size(); ++k)
        if (items[k].index != int64_t(k + 1))
            throw Exception(file + " must number its items 1 to " + std::to_string(items.size()) +
                            ", each once (no item " + std::to_string(k + 1) + ")");
    return items;
}
