/*
 * Turns the loaded item into JSON and turns such JSON back into pack items. Writing goes from the
 * item's bounds and grouping to a field list, then to an object to which the names and images are
 * added. Reading checks each object field by field, converts the names to archive bytes, and
 * finally sorts the items and checks their numbering. A stored name is kept on reading only while
 * it still agrees with the name beside it.
 */
#include "ItemInfo.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "Grouping.h"
#include "ItemNames.h"
#include "JsonInput.h"

#include <algorithm>
#include <cstring>

std::string stored_or_shown(const std::string& stored, const std::string& shown,
                            std::string (*shown_of)(std::string_view)) {
    // For an item, stored "AB___" with shown "AB" is kept; once the name is edited to "CD" the two
    // differ and the result is empty.
    return !stored.empty() && shown_of(stored) == shown ? stored : std::string();
}

std::vector<std::pair<const char*, int32_t>> item_fields(const FSUarchive& fsu) {
    const Grouping g = Grouping::of(fsu);
    return {{"image_count", g.image_count}, {"x_min", fsu.x_min},
            {"x_max", fsu.x_max},           {"y_min", fsu.y_min},
            {"y_max", fsu.y_max},           {"has_stand", g.has_stand},
            {"stand_first", g.stand_first}, {"stand_count", g.stand_count},
            {"frame_count", g.frame_count}, {"azimuth_count", g.azimuth_count},
            {"slope_count", g.slope_count}};
}

// The ordered JSON type keeps insertion order, so the keys come out in the order of item_fields.
nlohmann::ordered_json item_fields_json(const FSUarchive& fsu) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (const auto& [name, value] : item_fields(fsu)) {
        // The field list holds plain integers, so this one is turned into a boolean by its name;
        // renaming it in item_fields would make it a number here.
        if (std::strcmp(name, "has_stand") == 0)
            fields[name] = value != 0;
        else
            fields[name] = value;
    }
    return fields;
}

nlohmann::ordered_json item_images_json(const FSUarchive& fsu, bool display_names) {
    nlohmann::ordered_json images = nlohmann::ordered_json::array();
    const FSUimage* image = nullptr;
    // The loop has no count of its own: it ends at the first index for which get_image returns
    // something other than 0.
    for (int32_t i = 0; fsu.get_image(i, &image) == 0; ++i)
        images.push_back(
            {{"name", display_names ? image_display_name(image->name)
                                    : json_name(std::string(image->name, strnlen(image->name, 3)))},
             {"stored", json_name(std::string(image->name, 3))},
             {"index", i},
             {"y", image->y},
             {"rows", image->rows},
             {"left", image->left},
             {"right", image->right}});
    return images;
}

nlohmann::ordered_json item_info_json(const FSUarchive& fsu, int32_t index) {
    // The index counts from 0 in the archive and from 1 in the JSON; read_item_info relies on the
    // latter.
    nlohmann::ordered_json item = {{"index", index + 1},
                                   {"name", json_name(fsu.item_name(index))},
                                   {"stored", json_name(fsu.stored_item_name(index))}};
    const nlohmann::ordered_json fields = item_fields_json(fsu);
    for (const auto& [name, value] : fields.items())
        item[name] = value;
    item["images"] = item_images_json(fsu);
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
        const std::string name = string_field(o, "name", where);
        item.name = archive_name(name_bytes(name), name, 5, where);
        // Needs item.name from the line above, since the stored bytes are compared with it.
        item.stored = stored_or_shown(stored_name_field(o, 5, where), item.name, shown_item_bytes);
        item.frame = {int_field(o, "x_min", where), int_field(o, "y_min", where),
                      int_field(o, "x_max", where), int_field(o, "y_max", where)};
        for (const nlohmann::json& image : array_field(o, "images", where)) {
            if (!image.is_object()) throw Exception(where + ": an image is not an object");
            const std::string at = where + ": an image";
            const std::string image_name = string_field(image, "name", at);
            item.images.push_back(archive_name(name_bytes(image_name), image_name, 3, at));
            // One entry is added for every image, empty when its stored bytes do not apply, so
            // stored_images[k] always belongs to images[k].
            item.stored_images.push_back(stored_or_shown(stored_name_field(image, 3, at),
                                                         item.images.back(), shown_image_bytes));
        }
        items.push_back(std::move(item));
    }
    // The array may list its items in any order; after sorting, position k must hold index k + 1.
    // Indexes 3, 1, 2 pass, while 1, 1, 3 fail at the second position with "no item 2", so one
    // comparison finds both duplicates and gaps. An empty array passes and gives no items.
    std::stable_sort(items.begin(), items.end(),
                     [](const PackItem& a, const PackItem& b) { return a.index < b.index; });
    for (size_t k = 0; k < items.size(); ++k)
        if (items[k].index != int64_t(k + 1))
            throw Exception(file + " must number its items 1 to " + std::to_string(items.size()) +
                            ", each once (no item " + std::to_string(k + 1) + ")");
    return items;
}
