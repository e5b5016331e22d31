// FSUwriter: unit archives (FSU files) in memory, field by field: unpacked images built from row
// records, packed with lz_encode, gathered into items and an archive. Every field the reader
// takes from the file has a default that describes what is written (so `Item{"TANK_", images}`
// is enough) and can be given outright, to reproduce a file as it was or to make damaged
// variants for tests; whole or in pieces for a sink that streams it. Core code: standard C++ and
// src/platform only; no file access.
#pragma once

#include "PackedBytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace FSUwriter {

// Four pixels followed by their four mask bytes; a mask byte of 0 means drawn.
struct MaskedGroup {
    std::array<uint8_t, 4> pixels{};
    std::array<uint8_t, 4> mask{};
};

// One row record: x, then P plain groups of 4 pixels, then M masked groups.
struct Row {
    int32_t x = 0;
    std::vector<std::array<uint8_t, 4>> plain{};
    std::vector<MaskedGroup> masked{};
};

// An unpacked image. `rows` is what the header declares; it may differ from records.size().
struct Unpacked {
    int32_t rows = 0;
    int32_t y = 0;
    std::vector<Row> records{};
    std::vector<uint8_t> tail{}; // raw bytes after the records, e.g. a cut-off record
};

// The bytes the decoder hands over for `image`: header, records, tail.
std::vector<uint8_t> unpacked_bytes(const Unpacked& image);

// A sprite of width x height palette indices (row by row, 254 = transparent) placed with its top
// left corner at (x, y). Each row becomes one record covering its first to its last drawn pixel:
// plain groups while whole groups are drawn, masked groups from the first gap on. A row without
// drawn pixels is a record without groups at x.
Unpacked sprite(int32_t x, int32_t y, int32_t width, int32_t height,
                std::span<const uint8_t> pixels);

// One entry of an item's image table. `offset` and `packed_length` default to where the writer
// puts `packed` and its size. Entries whose `packed` are copies of one range (PackedBytes'
// source and offset) share one copy of it in the file.
struct Image {
    std::string name{}; // 3 characters, cut or padded with zero bytes
    PackedBytes packed{};
    std::optional<uint32_t> offset{};
    std::optional<int32_t> packed_length{};
};

// An image table entry named `name` holding `unpacked` packed with lz_encode.
Image image(std::string name, const Unpacked& unpacked);
Image image(std::string name, std::span<const uint8_t> unpacked);

struct Item {
    std::string name{}; // 5 characters, cut or padded with zero bytes
    std::vector<Image> images{};
    std::optional<uint32_t> table_offset{};
    std::optional<int32_t> image_count{}; // the table's count word; entries written stay `images`
};

struct Archive {
    uint32_t first_word = 0; // never read
    std::vector<Item> items{};
    std::optional<int32_t> item_count{}; // the directory entries written stay `items`
};

// The whole file: header, directory, then per item its image table and its packed images.
// The packed ranges of one shared buffer (an archive read by FSUbuilder::read_packed) are
// written once each: ranges that overlap are written as their union, where the first entry
// that names it stands, and every entry points into it; so the file holds no more of a buffer
// than its entries name, however many name it. An image with an `offset` given has its bytes
// written where it stands, as they are. Throws Exception for a packed image longer than the
// 16-bit length field holds unless its packed_length is given, and for a file past the 32-bit
// offsets.
std::vector<uint8_t> archive_bytes(const Archive& archive);

// The same file handed to `sink` in pieces, in order: the header with the directory, then each
// item with its image table and the packed bytes it places (its offsets worked out beforehand),
// so a writer to a file holds no more than one item's bytes. Throws as archive_bytes, once the
// pieces before the fault have gone to `sink`.
using Sink = std::function<void(std::span<const uint8_t>)>;
void write_archive(const Archive& archive, const Sink& sink);

// An archive whose items are made when the writer asks for them (each more than once, the same
// each time), so that no more than one of them is held at a time: the merge's result, made of
// the inputs' items in place. Its item count word is `count`.
struct MadeArchive {
    uint32_t first_word = 0;
    size_t count = 0;
    std::function<Item(size_t)> item{};
};
std::vector<uint8_t> made_archive_bytes(const MadeArchive& archive);
void write_made_archive(const MadeArchive& archive, const Sink& sink);

} // namespace FSUwriter
