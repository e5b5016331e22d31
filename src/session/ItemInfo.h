// ItemInfo: the JSON of `fsutool info --json` (one object per item: its index from 1, name,
// bounds, grouping and per image its name and geometry) written from a loaded item and read back
// as `pack` reads it from a folder's info.json. Names go both ways as json_name bytes: "name" as
// the list shows it, "stored" all the bytes of the field (5 for an item, 3 for an image).
// Core code: standard C++, the core libraries and nlohmann-json; no UI.
#pragma once

#include "PictureReading.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FSUarchive;

// The bounds and grouping of the loaded item of `fsu` in the order info lists them, the stand
// fields 0 without a standing group (Grouping::of), so an item reads the same alone or among all.
std::vector<std::pair<const char*, int32_t>> item_fields(const FSUarchive& fsu);

// The loaded item of `fsu`, which is item `index` (from 0), as info --json writes it.
nlohmann::ordered_json item_info_json(const FSUarchive& fsu, int32_t index);

// Pieces of it for the page's item info, which nests them otherwise: item_fields as one JSON
// object ("has_stand" a boolean), and the "images" array, each "name" as json_name bytes or,
// with `display_names`, as the viewer shows it (image_display_name).
nlohmann::ordered_json item_fields_json(const FSUarchive& fsu);
nlohmann::ordered_json item_images_json(const FSUarchive& fsu, bool display_names = false);

// One item as pack reads it from info.json or a sprite sheet's JSON.
struct PackItem {
    int64_t index = 0;  // counted from 1
    std::string name;   // bytes, as listed (without the '_' padding)
    std::string stored; // the 5 bytes as stored, when the JSON gives them and they show as `name`
    ItemFrame frame;
    std::vector<std::string> images;        // bytes, at most 3 each
    std::vector<std::string> stored_images; // each the 3 bytes as stored, or empty as `stored`
    // Sprite sheet layout only: the sheet's PNG, its zoom and each image's cell in it.
    std::string sheet;
    int32_t zoom = 0;
    std::vector<std::array<int32_t, 4>> cells; // x, y, width, height
};

// `stored` when it is not empty and `shown_of` gives `shown` from it, else empty: a name edited
// in the JSON (its "name" changed, its "stored" left) takes the edit.
std::string stored_or_shown(const std::string& stored, const std::string& shown,
                            std::string (*shown_of)(std::string_view));

// The items of the info.json `doc` (read from `path`, named in messages), in the order of
// their index, which must run from 1 to N, each once. Raises Exception for anything else: not
// an array of objects, a field missing or of the wrong type, a name that cannot be an archive's
// bytes. The bounds are checked by the reader of the pictures (an item without images has an
// empty box).
std::vector<PackItem> read_item_info(const nlohmann::json& doc, const std::string& path);
