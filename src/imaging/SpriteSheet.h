// SpriteSheet: every image of the loaded item drawn into one 8-bit sheet by SheetLayout, written
// as a transparent palette PNG through PngWriter, and the JSON that describes it: the item, its
// bounds and grouping, the cell size, and per image its place in the sheet and its origin.
// Core code: standard C++, src/platform and nlohmann-json; no UI. Progress goes out through a
// callback.
#pragma once

#include "PngWriter.h"
#include "SheetLayout.h"
#include "TBitmap.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

class FSUarchive;
class UnitsPal;

// The version of the JSON's layout, in its "version" field; raised when a field changes meaning
// or goes away (new fields keep it). Version 2: the item's "index" counts from 1, as the command
// line and info --json count items, and names are their bytes (json_name); version 1 counted
// from 0 and wrote names as UTF-8 when they were, else as Latin-1.
inline constexpr int32_t sheet_json_version = 2;

// A sheet is one large image whose cells repeat each other: full deflate finds those repeats
// (half the bytes of run-length packing on the sample archive), and level 6 comes within 5% of
// level 9's size at half its time (bench/png_export.cpp).
inline constexpr PngCompression sheet_compression = {0x08, 6, 0, 8};

// How a sheet is drawn: the zoom flag (1 doubles every cell), the palette index whose colour the
// shadow takes and its alpha (as PngSettings), the transparent pixels around and between cells,
// and whether the JSON carries the colour table.
struct SheetSettings {
    // Largest padding: the gaps of a sheet stay a small part of it.
    static constexpr int32_t max_padding = 64;

    int32_t zoom = 0;
    uint8_t shadow = 136;
    int32_t shadow_alpha = 255;
    int32_t padding = 0;
    bool with_palette = false;
    PngCompression compression = sheet_compression;
    // used: the PNG holds only the sheet's colours (the JSON's palette stays the 256 entries).
    PaletteChoice palette = PaletteChoice::full;
};

// Called before image `index` of `count` is drawn into the sheet.
using SheetProgress = std::function<void(int32_t index, int32_t count)>;

class SpriteSheet {
public:
    // The colours are `pal`'s through its gamma of this moment.
    SpriteSheet(FSUarchive& fsu, const UnitsPal& pal, SheetSettings settings);

    // Lays out the loaded item and draws each image into its cell, on background 254 with
    // shadow 253, exactly as the renderer draws it into an empty bitmap. Returns 0, or 1 when no
    // item with images is loaded or the renderer refuses an image (the sheet is then empty).
    // Raises Exception when the sheet is too large for a bitmap, or taller or larger than the
    // picture readers take back (max_picture_side, max_picture_pixels).
    int32_t render(const SheetProgress& progress = {});

    const SheetLayout& layout() const { return layout_; }
    const TBitmap& bitmap() const { return sheet_; }
    const PngWriter& writer() const { return writer_; }

    // The JSON of the drawn sheet, for the item named `item_name` (bytes as the archive holds
    // them) at `item_index` (from 0; the JSON counts from 1), whose PNG is called `png_name`.
    nlohmann::json json(const std::string& item_name, int32_t item_index,
                        const std::string& png_name) const;

    // The PNG to `png_path`, then the JSON (its "image" the PNG's file name) to `json_path`,
    // each through a temporary file renamed over the target. Raises Exception naming the file
    // that could not be written; a PNG written before a failed JSON stays.
    void write(const std::string& png_path, const std::string& json_path,
               const std::string& item_name, int32_t item_index) const;

private:
    FSUarchive& fsu_;
    SheetSettings settings_;
    PngWriter writer_;
    SheetLayout layout_;
    TBitmap cell_;
    TBitmap sheet_;
};
