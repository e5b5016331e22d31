// FSU archive and unpacked image writer; see FSUwriter.h.
#include "FSUwriter.h"

#include "ByteWriter.h"
#include "Exception.h"
#include "LZencoder.h"

namespace FSUwriter {

namespace {

// Builds unit archives from the inside out. unpacked_bytes writes row records as an image's raw
// bytes, image packs those bytes with lz_encode, and archive_bytes lays out header, directory,
// image tables and packed data. sprite is a shortcut that derives the row records from plain
// pixels. Offsets are written as zero first and patched once the position of what they point to is
// known.
constexpr uint8_t transparent = 254;

} // namespace

std::vector<uint8_t> unpacked_bytes(const Unpacked& image) {
    ByteWriter out(ByteWriter::default_limit, "unpacked image");
    out.i16(image.rows);
    out.i16(image.y);
    for (const Row& row : image.records) {
        // Each group count is stored in one byte, so 255 groups is the limit of either kind.
        if (row.plain.size() > 255 || row.masked.size() > 255)
            throw Exception("A row record holds at most 255 groups of each kind.");
        out.i16(row.x);
        out.u8(static_cast<uint32_t>(row.plain.size()));
        out.u8(static_cast<uint32_t>(row.masked.size()));
        for (const auto& group : row.plain)
            out.raw(group);
        for (const MaskedGroup& group : row.masked) {
            out.raw(group.pixels);
            out.raw(group.mask);
        }
    }
    out.raw(image.tail);
    return out.take();
}

Unpacked sprite(int32_t x, int32_t y, int32_t width, int32_t height,
                std::span<const uint8_t> pixels) {
    if (width < 0 || height < 0 || pixels.size() != static_cast<size_t>(width) * height)
        throw Exception("The sprite's pixels do not match its size.");
    Unpacked image;
    image.rows = height;
    image.y = y;
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* line = pixels.data() + static_cast<size_t>(r) * width;
        int32_t first = 0;
        while (first < width && line[first] == transparent)
            ++first;
        int32_t last = width - 1;
        // Stopping at first leaves last at width - 1 for a row without drawn pixels, so the group
        // loop below runs zero times.
        while (last >= first && line[last] == transparent)
            --last;
        Row row;
        row.x = x + (first < width ? first : 0);
        for (int32_t c = first; c <= last; c += 4) {
            MaskedGroup group;
            bool all_drawn = true;
            for (int32_t j = 0; j < 4; ++j) {
                // The test against last comes first, so a group that sticks out past the row's end
                // is filled with masked pixels instead of reading the next row.
                const bool drawn = c + j <= last && line[c + j] != transparent;
                group.pixels[j] = drawn ? line[c + j] : 0;
                group.mask[j] = drawn ? 0 : 1;
                all_drawn = all_drawn && drawn;
            }
            // A record stores its plain groups before its masked ones, so after the first masked
            // group even a fully drawn one must be masked to keep its place. With columns 0 to 11
            // drawn except 5, the row gets one plain and two masked groups.
            if (all_drawn && row.masked.empty())
                row.plain.push_back(group.pixels);
            else
                row.masked.push_back(group);
        }
        image.records.push_back(std::move(row));
    }
    return image;
}

Image image(std::string name, std::span<const uint8_t> unpacked) {
    return Image{std::move(name), lz_encode(unpacked), {}, {}};
}

Image image(std::string name, const Unpacked& unpacked) {
    return image(std::move(name), unpacked_bytes(unpacked));
}

std::vector<uint8_t> archive_bytes(const Archive& archive) {
    ByteWriter out(ByteWriter::default_limit, "FSU archive");
    out.u32(archive.first_word);
    out.i32(archive.item_count.value_or(static_cast<int32_t>(archive.items.size())));
    const size_t directory = out.size();
    for (const Item& item : archive.items) {
        out.fixed_text(item.name, 5);
        out.u32(0); // table offset, patched below
    }
    for (size_t i = 0; i < archive.items.size(); ++i) {
        const Item& item = archive.items[i];
        // A directory entry is 5 name bytes and a 4-byte offset, so with the directory at 8, item
        // 1's offset lies at 8 + 9 + 5 = 22.
        out.patch_u32(directory + 9 * i + 5,
                      item.table_offset.value_or(static_cast<uint32_t>(out.size())));
        out.i16(item.image_count.value_or(static_cast<int32_t>(item.images.size())));
        const size_t table = out.size();
        for (const Image& image : item.images) {
            if (!image.packed_length && image.packed.size() > 0x7FFF)
                throw Exception("Packed image " + image.name + " exceeds 32767 bytes.");
            out.fixed_text(image.name, 3);
            out.u32(0); // offset, patched below
            out.i16(image.packed_length.value_or(static_cast<int32_t>(image.packed.size())));
        }
        for (size_t k = 0; k < item.images.size(); ++k) {
            const Image& image = item.images[k];
            // Table entries also take 9 bytes: 3 of name, 4 of offset, 2 of length.
            out.patch_u32(table + 9 * k + 3,
                          image.offset.value_or(static_cast<uint32_t>(out.size())));
            out.raw(image.packed);
        }
    }
    return out.take();
}

} // namespace FSUwriter
