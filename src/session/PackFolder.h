// PackFolder: a folder read back into the items of a new archive, as `fsutool pack` reads it:
// DIR/info.json with DIR/INDEX-NAME/NAME.png for every image (what export --all --format png and
// info --json write), or without info.json the sprite sheets DIR/INDEX-NAME.json and .png (what
// sheet --all writes), each image cut from its cell. Every listed box is checked before any
// picture is read, and pictures are read, encoded and dropped one at a time, so a folder takes
// about one picture's memory however many it holds.
// Core code: standard C++, the core libraries and POSIX folders; no UI.
#pragma once

#include "FSUbuilder.h"
#include "ItemInfo.h"
#include "PictureReading.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Raises Exception naming `what` when `frame`, the box of an item with images, cannot be the
// frame of pictures that the format holds: empty or reversed, past the 16-bit coordinates, an
// edge the reader never starts at (left of column 256, right of 0, below row 0), or more pixels
// than the picture readers take.
void check_item_frame(const ItemFrame& frame, const std::string& what);

// The box the reader gives an item whose images have no pixels: x 256 to 0 (where it starts
// every left and right edge). An export passes over such an item; pack stores its images
// without rows.
bool draws_nothing(const ItemFrame& frame);

// "image "A0a" of item #2 "TANK"": the names as given (bytes), for messages.
std::string image_text(const std::string& image, int64_t item, const std::string& item_name);

class PackFolder {
public:
    // Reads the listing of the folder `dir` (with or without its '/'): info.json, else every
    // sprite sheet JSON (others are passed over; a gap in the items' numbers is warned about, as
    // items without images have no sheet, and the items are numbered afresh). Raises Exception
    // for a missing folder, a folder with neither, a damaged JSON, two sheets of one item, and
    // a box check_item_frame refuses.
    PackFolder(const std::string& dir, const Warn& warn);

    bool from_sheets() const { return sheets_; }
    const std::vector<PackItem>& items() const { return items_; }
    size_t image_count() const;

    // Every item as FSUbuilder::build takes it, its images packed: each picture read by
    // `rules`, fitted to its item's box, encoded and dropped before the next. `progress` after
    // each image with the count so far. PNG and BMP files in an item's folder that no image
    // reads are named through `warn`. Raises Exception for a missing or unreadable picture,
    // one of the wrong size, and one the image encoder refuses (naming item and image).
    std::vector<NewItem> read(const PictureRules& rules, const Warn& warn,
                              const std::function<void(size_t done)>& progress = {}) const;

private:
    std::vector<PackItem> read_sheets(const Warn& warn) const;
    std::vector<NewImage> read_folder(const PackItem& item, const PictureRules& rules,
                                      const Warn& warn, const std::function<void()>& step) const;
    std::vector<NewImage> read_sheet(const PackItem& item, const PictureRules& rules,
                                     const Warn& warn, const std::function<void()>& step) const;

    std::string dir_; // ends with '/'
    bool sheets_ = false;
    std::vector<PackItem> items_;
};

// The item's name as an archive stores it: the JSON's stored bytes when it gave them, else 1 to
// 5 bytes padded with '_' as the game's names are (the list cuts them off again). Raises
// Exception for such a name holding '_' or a zero.
std::string stored_item_name(const PackItem& item);

// The names of the PNG and BMP files in the folder `dir` (any case of the extension) that are not
// in `used`, sorted: files no image reads.
std::vector<std::string> stray_pictures(const std::string& dir,
                                        const std::vector<std::string>& used);
