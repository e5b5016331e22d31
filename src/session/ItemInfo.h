// ItemInfo: the JSON of `fsutool info --json` (one object per item: its index from 1, name,
// bounds, grouping and per image its name and geometry) written from a loaded item and read back
// as `pack` reads it from a folder's info.json. Names go both ways as json_name bytes.
// Core code: standard C++, the core libraries and nlohmann-json; no UI.
#pragma once

#include "PictureReading.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class FSUarchive;

// The loaded item of `fsu`, which is item `index` (from 0), as info --json writes it.
nlohmann::ordered_json item_info_json(const FSUarchive& fsu, int32_t index);

// One item as pack reads it from info.json or a sprite sheet's JSON.
struct PackItem {
    int64_t index = 0; // counted from 1
    std::string name;  // bytes, as listed (without the '_' padding)
    ItemFrame frame;
    std::vector<std::string> images; // bytes, at most 3 each
    // Sprite sheet layout only: the sheet's PNG, its zoom and each image's cell in it.
    std::string sheet;
    int32_t zoom = 0;
    std::vector<std::array<int32_t, 4>> cells; // x, y, width, height
};

// The items of the info.json `doc` (read from `path`, named in messages), in the order of
// their index, which must run from 1 to N, each once. Raises Exception for anything else: not
// an array of objects, a field missing or of the wrong type, a name that cannot be an archive's
// bytes. The bounds are checked by the reader of the pictures (an item without images has an
// empty box).
std::vector<PackItem> read_item_info(const nlohmann::json& doc, const std::string& path);
