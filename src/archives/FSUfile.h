// FSUfile: an FSU archive on disk read in pieces, for a reader that looks at a few items of it
// (the thumbnail): the header and directory entries it asks for, and an item's first images,
// each read at its offset and checked against the file's size. Nothing else of the file is read,
// so the cost does not grow with the archive; or the whole file, for a reader of every item.
// Core code: standard C++ and src/platform.
#pragma once

#include "FSUarchive.h"
#include "PackedBytes.h"
#include "PositionedFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FSUfile {
public:
    // Opens the archive and reads its 8-byte header. Throws Exception with FSUarchive's messages:
    // not found, too large for the format, damaged (shorter than its header or its directory).
    explicit FSUfile(const std::string& path);

    int32_t item_count() const { return item_count_; }
    // The item's name as the list shows it (cut at the first "_" or zero).
    std::string item_name(int32_t index) const;

    // Every item's name (bytes, cut as item_name cuts them) and the image count its table
    // gives, read without decoding: the directory in one read, then each item's table. The count
    // is -1 where load_item would refuse the item before decoding: a negative count, the table or
    // a packed range outside the file, an empty range. A stream that does not decode is not
    // seen here. Throws Exception "... is damaged." when the directory cannot be read.
    struct Listed {
        std::string name;
        std::string stored; // all 5 bytes of the name
        int32_t image_count;
    };
    std::vector<Listed> list() const;

    // An archive in memory holding item `index` alone with at most `max_images` of its first
    // images, their table and packed bytes as the file has them: load_item(0) of it decodes
    // just those. Throws Exception "... is damaged." when the item's table or ranges do not lie
    // inside the file.
    std::unique_ptr<FSUarchive> first_images(int32_t index, int32_t max_images) const;

    // The whole file in one buffer of its own, for a reader that compares or copies every item
    // (the diff, the merge): read at once, the only copy. Throws Exception "... is damaged." when
    // it cannot be read whole, and FSUarchive's message when the memory cannot be had.
    PackedBytes::Source whole() const;

private:
    int32_t table_count(uint64_t table_at, std::vector<uint8_t>& table) const;

    std::string path_;
    PositionedFile file_;
    int32_t item_count_ = 0;
};
