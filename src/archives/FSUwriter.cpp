// FSU archive and unpacked image writer; see FSUwriter.h.
#include "FSUwriter.h"

#include "ByteWriter.h"
#include "Exception.h"
#include "LZencoder.h"

#include <algorithm>
#include <unordered_map>

namespace FSUwriter {

namespace {

constexpr uint8_t transparent = 254;

} // namespace

std::vector<uint8_t> unpacked_bytes(const Unpacked& image) {
    ByteWriter out(ByteWriter::default_limit, "unpacked image");
    out.i16(image.rows);
    out.i16(image.y);
    for (const Row& row : image.records) {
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
        while (last >= first && line[last] == transparent)
            --last;
        Row row;
        row.x = x + (first < width ? first : 0);
        for (int32_t c = first; c <= last; c += 4) {
            MaskedGroup group;
            bool all_drawn = true;
            for (int32_t j = 0; j < 4; ++j) {
                const bool drawn = c + j <= last && line[c + j] != transparent;
                group.pixels[j] = drawn ? line[c + j] : 0;
                group.mask[j] = drawn ? 0 : 1;
                all_drawn = all_drawn && drawn;
            }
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

namespace {

// The ranges the archive's entries name in each buffer, joined where they overlap, each with
// where it went in the file once written.
class SharedRanges {
public:
    explicit SharedRanges(const Archive& archive) {
        std::unordered_map<const void*, std::vector<Joined>> named;
        for (const Item& item : archive.items)
            for (const Image& image : item.images)
                if (!image.offset && !image.packed.empty())
                    named[image.packed.source()].push_back(
                        {image.packed.offset(), image.packed.offset() + image.packed.size()});
        for (auto& [source, ranges] : named) {
            std::sort(ranges.begin(), ranges.end(),
                      [](const Joined& a, const Joined& b) { return a.begin < b.begin; });
            std::vector<Joined>& joined = joined_[source];
            for (const Joined& r : ranges)
                if (!joined.empty() && r.begin < joined.back().end)
                    joined.back().end = std::max(joined.back().end, r.end);
                else
                    joined.push_back(r);
            for (const Joined& r : joined)
                bytes_ += r.end - r.begin;
        }
    }

    // Every byte the joined ranges hold.
    size_t bytes() const { return bytes_; }

    // Where `packed` lies in the file, its joined range written at the end of `out` first when
    // it is not yet.
    uint32_t place(const PackedBytes& packed, ByteWriter& out) {
        std::vector<Joined>& joined = joined_[packed.source()];
        const auto after = std::upper_bound(
            joined.begin(), joined.end(), packed.offset(),
            [](size_t at, const Joined& r) { return at < r.begin; });
        Joined& range = *(after - 1); // the constructor saw this range: one starts at or before it
        if (range.written < 0) {
            range.written = int64_t(out.size());
            out.raw({packed.data() - (packed.offset() - range.begin), range.end - range.begin});
        }
        return static_cast<uint32_t>(size_t(range.written) + (packed.offset() - range.begin));
    }

private:
    struct Joined {
        size_t begin = 0;
        size_t end = 0;
        int64_t written = -1;
    };
    std::unordered_map<const void*, std::vector<Joined>> joined_;
    size_t bytes_ = 0;
};

} // namespace

std::vector<uint8_t> archive_bytes(const Archive& archive) {
    SharedRanges shared(archive);
    ByteWriter out(ByteWriter::default_limit, "FSU archive");
    // The file's size is known before a byte is written, so the buffer is had once.
    size_t size = 8 + shared.bytes();
    for (const Item& item : archive.items) {
        size += 9 + 2 + 9 * item.images.size();
        for (const Image& image : item.images)
            if (image.offset) size += image.packed.size();
    }
    if (size <= ByteWriter::default_limit) out.reserve(size);
    out.u32(archive.first_word);
    out.i32(archive.item_count.value_or(static_cast<int32_t>(archive.items.size())));
    const size_t directory = out.size();
    for (const Item& item : archive.items) {
        out.fixed_text(item.name, 5);
        out.u32(0); // table offset, patched below
    }
    for (size_t i = 0; i < archive.items.size(); ++i) {
        const Item& item = archive.items[i];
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
            uint32_t at = static_cast<uint32_t>(out.size());
            if (image.offset) {
                at = *image.offset;
                out.raw(image.packed);
            } else if (!image.packed.empty()) {
                at = shared.place(image.packed, out);
            }
            out.patch_u32(table + 9 * k + 3, at);
        }
    }
    return out.take();
}

} // namespace FSUwriter
