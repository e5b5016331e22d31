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
        }
    }

    // Where `packed` lies in a file that ends at `end`: in its joined range, which is placed at
    // `end` when it is not yet (then `fresh` holds it, to be written there).
    struct Placed {
        uint64_t at;
        std::span<const uint8_t> fresh;
    };
    Placed place(const PackedBytes& packed, uint64_t end) {
        std::vector<Joined>& joined = joined_[packed.source()];
        const auto after = std::upper_bound(
            joined.begin(), joined.end(), packed.offset(),
            [](size_t at, const Joined& r) { return at < r.begin; });
        Joined& range = *(after - 1); // the constructor saw this range: one starts at or before it
        std::span<const uint8_t> fresh;
        if (range.written < 0) {
            range.written = int64_t(end);
            fresh = {packed.data() - (packed.offset() - range.begin), range.end - range.begin};
        }
        return {uint64_t(range.written) + (packed.offset() - range.begin), fresh};
    }

    // Nothing placed yet: for the writing that follows the layout.
    void forget() {
        for (auto& [source, ranges] : joined_)
            for (Joined& r : ranges)
                r.written = -1;
    }

private:
    struct Joined {
        size_t begin = 0;
        size_t end = 0;
        int64_t written = -1;
    };
    std::unordered_map<const void*, std::vector<Joined>> joined_;
};

// Where each item's image table goes (after the header, the directory, and every item before
// it with its table and the packed bytes it places), and the file's size last: the file laid out
// as writing it places things, before a byte is written.
std::vector<uint64_t> layout(const Archive& archive, SharedRanges& shared) {
    std::vector<uint64_t> places;
    places.reserve(archive.items.size() + 1);
    uint64_t end = 8 + 9 * uint64_t(archive.items.size());
    for (const Item& item : archive.items) {
        places.push_back(end);
        end += 2 + 9 * uint64_t(item.images.size());
        for (const Image& image : item.images)
            if (image.offset)
                end += image.packed.size();
            else if (!image.packed.empty())
                end += shared.place(image.packed, end).fresh.size();
    }
    places.push_back(end);
    shared.forget();
    return places;
}

void write_laid_out(const Archive& archive, SharedRanges& shared,
                    const std::vector<uint64_t>& tables, const Sink& sink) {
    // One writer for the whole file, so its limit counts every byte, flushed item by item.
    ByteWriter out(ByteWriter::default_limit, "FSU archive");
    out.u32(archive.first_word);
    out.i32(archive.item_count.value_or(static_cast<int32_t>(archive.items.size())));
    for (size_t i = 0; i < archive.items.size(); ++i) {
        const Item& item = archive.items[i];
        out.fixed_text(item.name, 5);
        out.u32(item.table_offset.value_or(static_cast<uint32_t>(tables[i])));
    }
    out.flush(sink);
    for (const Item& item : archive.items) {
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
                const SharedRanges::Placed placed = shared.place(image.packed, out.size());
                at = static_cast<uint32_t>(placed.at);
                out.raw(placed.fresh);
            }
            out.patch_u32(table + 9 * k + 3, at);
        }
        out.flush(sink);
    }
}

} // namespace

std::vector<uint8_t> archive_bytes(const Archive& archive) {
    SharedRanges shared(archive);
    const std::vector<uint64_t> tables = layout(archive, shared);
    std::vector<uint8_t> bytes;
    // The file's size is known before a byte is written, so the buffer is had once.
    if (tables.back() <= ByteWriter::default_limit) bytes.reserve(size_t(tables.back()));
    write_laid_out(archive, shared, tables, [&bytes](std::span<const uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    });
    return bytes;
}

void write_archive(const Archive& archive, const Sink& sink) {
    SharedRanges shared(archive);
    write_laid_out(archive, shared, layout(archive, shared), sink);
}

} // namespace FSUwriter
