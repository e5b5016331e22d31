// SheetJson: the JSON of a sprite sheet (as SpriteSheet::json writes it) read back: the item's
// name and index, its bounds, the zoom, the sheet's file and every image's name and cell, in
// image order. Version 2 (item index from 1, names as json_name bytes) and version 1 (item index
// from 0, names as UTF-8 text when the bytes were, else Latin-1) are both read.
// Core code: standard C++, src/platform and nlohmann-json; no UI.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SheetImage {
    std::string name;              // the bytes as the archive holds them (at most 3)
    std::string stored;            // all 3 bytes, when the JSON gives them ("stored")
    std::array<int32_t, 4> cell{}; // x, y, width, height in the sheet
};

struct SheetDescription {
    std::string item_name;   // the bytes as listed (at most 5, without the '_' padding)
    std::string item_stored; // all 5 bytes, when the JSON gives them ("stored")
    int64_t item_index = 0;  // counted from 1
    int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    int32_t zoom = 0;
    std::string image;              // the sheet's PNG: a file name in the JSON's folder
    std::vector<SheetImage> images; // in image order
};

// `doc` as a sheet's JSON when it is one: an object whose "version" is a number the reader knows
// and that has a "cell". None for any other JSON. `path` names the file in messages.
// Raises Exception for a sheet's JSON with a field missing, of the wrong type or out of range:
// bounds whose maximum is not above their minimum, an item index below 1 (below 0 in version 1),
// a zoom other than 0 or 1, an "image" that is no file name, images not numbered 0 to N - 1
// each once, a name that cannot be the bytes of an archive's name.
std::optional<SheetDescription> read_sheet_json(const nlohmann::json& doc, const std::string& path);

// The bytes of a name written as `text` by a version 1 JSON: the UTF-8 itself when it fits in
// `size` bytes, else its Latin-1 form; none when neither fits.
std::optional<std::string> version1_name_bytes(const std::string& text, size_t size);
