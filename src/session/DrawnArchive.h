// DrawnArchive: an archive's items as packed bytes beside its reader, for what they draw; and
// the rules the merge and the patches share on top of it: when two images or items are the
// same (the same names, and every image drawn the same pixel for pixel, whatever its packing,
// as `pack` re-encodes every image), the item a change takes (keeping_base), and a hash of what
// an item draws (the one a patch keeps of BASE's items).
// Core code: the archives and platform libraries; no file writing, no output.
#pragma once

#include "FSUwriter.h"
#include "ImageDrawing.h"
#include "PackedArchive.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class FSUarchive;

class DrawnArchive {
public:
    // The file at `path` (the file system's bytes), or `bytes` named `name`. `context` starts
    // every message about a damaged item ("Cannot merge \"PATH\""); throws Exception for a file
    // that cannot be read or is damaged, with the reader's messages. The file is held once: the
    // reader and the packed bytes share it.
    DrawnArchive(const std::string& path, const std::string& context);
    DrawnArchive(std::span<const uint8_t> bytes, const std::string& name,
                 const std::string& context);
    // The same over a file already read (FSUfile::whole), shared rather than copied.
    DrawnArchive(const PackedBytes::Source& file, const std::string& name,
                 const std::string& context);
    ~DrawnArchive();

    // Item `j` as the writer's record, its packed images ranges of the file.
    FSUwriter::Item item(int32_t j) const { return packed.item(size_t(j)); }
    // The reader with item `j` decoded (and no other). The reference lasts as long as this
    // archive. Throws Exception "CONTEXT: loading unit failed (item #J)" when it does not decode.
    FSUarchive& reader(int32_t j);
    // What image `k` of item `j` draws. The reader holds one item decoded at a time: the
    // reference lasts until another item of this archive is asked for.
    const ImageDrawing& drawing(int32_t j, size_t k);
    // The rows and columns image `k` of item `j` holds, as the reader gathers an item's bounds
    // from them: top, bottom, left, right.
    std::array<int32_t, 4> extent(int32_t j, size_t k);

private:
    void load(int32_t j, size_t k);

    std::string context_;
    std::unique_ptr<FSUarchive> fsu_;
    int32_t loaded_ = -1;
    std::vector<std::optional<ImageDrawing>> drawings_;

public:
    // The file's items in place: nothing is held per item or image beside the file. After the
    // reader, whose messages a damaged file gets first.
    const PackedArchive packed;
};

// Image `k` of item `i` of `a` and of item `j` of `b`: the same name and drawn the same (packed
// the same, or pixel for pixel).
bool same_drawn_image(DrawnArchive& a, int32_t i, DrawnArchive& b, int32_t j, size_t k);
// The same stored name, image count, and every image the same.
bool same_drawn_item(DrawnArchive& a, int32_t i, DrawnArchive& b, int32_t j);

// The item a change takes: item `j` of `from` with every image that is the same as image at its
// place in item `i` of `base` keeping the base's packed bytes, unless the base's images, holding
// other rows than `from`'s (pack stores every image over the item's whole box), would give the
// item other bounds.
FSUwriter::Item keeping_base(DrawnArchive& from, int32_t j, DrawnArchive& base, int32_t i);

// 64-bit FNV-1a over what item `j` draws: its 5 stored name bytes, its image count (u32), and
// per image its 3 stored name bytes, then its drawing's x, y, width and height (i32 each) and
// pixels (every number little-endian). Equal for items same_drawn_item calls the same.
uint64_t item_drawing_hash(DrawnArchive& a, int32_t j);
