// FSUbuilder: whole unit archives (FSU files) built from items of pictures or packed streams,
// and an existing archive with the images of one item replaced, every other item's packed bytes
// copied as they are. Writes into a byte vector; saving it is the caller's business.
// Core code: standard C++ and src/platform only.
#pragma once

#include "FSUwriter.h"
#include "ImageEncoder.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

// A picture to encode: its pixels (as IndexedPicture means them) and where it sits in the item.
struct PlacedPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    PictureOrigin origin;

    // An image without rows at the top left of an empty bounding box (x_max <= x_min or
    // y_max <= y_min), which such a box's images are drawn as: nothing. Stored, it gives the
    // box back as the reader gathers it when the item's images had no rows at y_min.
    static PlacedPicture empty_at(PictureOrigin origin) { return {0, 0, {}, origin}; }
};

// An image's content: a packed LZ stream taken as it is, or a picture to encode.
using ImageContent = std::variant<std::vector<uint8_t>, PlacedPicture>;

struct NewImage {
    std::string name; // 1 to 3 bytes; shorter names are padded with zero bytes
    ImageContent content;
};

struct NewItem {
    std::string name; // 1 to 5 bytes, as stored (e.g. "TANK_"); padded with zero bytes
    std::vector<NewImage> images;
};

// Image `index` of the item being replaced gets `content`; it keeps its name.
struct ImageReplacement {
    int32_t index = 0;
    ImageContent content;
};

// Images encoded so far and in all, for a progress display.
using BuildProgress = std::function<void(size_t done, size_t total)>;

class FSUbuilder {
public:
    // The whole file: the 4 bytes `first_word` (never read), the item count, the directory,
    // then per item its image table and its packed images, in the given order.
    // Throws Exception for a name that does not fit its field, more images than an item's
    // table counts, and every picture the image encoder refuses (naming item and image).
    std::vector<uint8_t> build(const std::vector<NewItem>& items, uint32_t first_word = 0,
                               const BuildProgress& progress = {});

    // `archive` (the bytes of an FSU file) with the given images of item `item` replaced.
    // Items, names, image tables and the first 4 bytes stay as they are; every packed image
    // not replaced is copied byte for byte (the file is laid out afresh, so offsets change).
    // Throws Exception for an item or image index out of range, a replacement given twice, a
    // damaged archive (anything that does not lie inside the file, a negative count or packed
    // length), and every picture the image encoder refuses.
    std::vector<uint8_t> replace(std::span<const uint8_t> archive, int32_t item,
                                 const std::vector<ImageReplacement>& images,
                                 const BuildProgress& progress = {});

    // The items of `archive` with every image's packed bytes as they are, every field checked
    // against the file's end; a damaged archive throws Exception("DOING: the archive is
    // damaged: ...").
    static FSUwriter::Archive read_packed(std::span<const uint8_t> archive,
                                          const std::string& doing);
    // The same over a file already in a buffer of its own, which the packed bytes then share
    // rather than copy.
    static FSUwriter::Archive read_packed(const PackedBytes::Source& archive,
                                          const std::string& doing);

    // One image at a time, for a caller that holds one picture at a time (pack): `packed` gives
    // an image's stream as build() would store it, gathering into `edges` what the item's
    // images keep of its frame; check_edges, after the item's last image, throws unless they
    // keep it all (with the bounds of `others`, its images not encoded here). The streams then
    // go to build() as they are.
    struct ItemEdges {
        ImageBounds frame;
        bool whole = false; // some image keeps the whole frame
        std::vector<ImageBounds> parts;
        std::vector<const std::vector<uint8_t>*> streams; // images given packed, as they are
        std::string refused; // the first image's reason for not keeping the whole frame
    };
    std::vector<uint8_t> packed(const std::string& where, const std::string& image_name,
                                const ImageContent& content, ItemEdges& edges);
    static void check_edges(const ItemEdges& edges,
                            const std::function<std::vector<ImageBounds>()>& others);

private:
    ImageEncoder encoder_;
};
