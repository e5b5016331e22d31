// FSU archive and unpacked image writer; see FSUwriter.h.
#include "FSUwriter.h"

#include "ByteWriter.h"
#include "Exception.h"
#include "LZencoder.h"

#include <algorithm>
#include <unordered_map>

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

namespace {

// The ranges the archive's entries name in each buffer, joined where they overlap, each with
// where it went in the file once written.
class SharedRanges {
public:
    template <class Items> explicit SharedRanges(const Items& items) {
        // Counted first, so that each buffer's list is had once at its size and joined in place:
        // a list for every entry of an archive is the most this writer holds beside one item.
        const auto each = [&items](auto visit) {
            for (size_t i = 0; i < items.size(); ++i) {
                const auto& item = items.at(i); // kept while its images are looked at
                for (const Image& image : item.images)
                    if (!image.offset && !image.packed.empty()) visit(image.packed);
            }
        };
        std::unordered_map<const void*, size_t> counts;
        each([&counts](const PackedBytes& packed) { ++counts[packed.source()]; });
        for (const auto& [source, count] : counts)
            joined_[source].reserve(count);
        each([this](const PackedBytes& packed) {
            joined_[packed.source()].push_back({packed.offset(), packed.offset() + packed.size()});
        });
        for (auto& [source, ranges] : joined_) {
            std::sort(ranges.begin(), ranges.end(),
                      [](const Joined& a, const Joined& b) { return a.begin < b.begin; });
            size_t kept = 0;
            for (const Joined& r : ranges)
                if (kept > 0 && r.begin < ranges[kept - 1].end)
                    ranges[kept - 1].end = std::max(ranges[kept - 1].end, r.end);
                else
                    ranges[kept++] = r;
            ranges.resize(kept);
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
template <class Items> std::vector<uint64_t> layout(const Items& items, SharedRanges& shared) {
    std::vector<uint64_t> places;
    places.reserve(items.size() + 1);
    uint64_t end = 8 + 9 * uint64_t(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items.at(i); // a reference, or an item made for the moment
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

template <class Items>
void write_laid_out(const Items& items, SharedRanges& shared, const std::vector<uint64_t>& tables,
                    const Sink& sink) {
    // One writer for the whole file, so its limit counts every byte, flushed item by item.
    ByteWriter out(ByteWriter::default_limit, "FSU archive");
    out.u32(items.first_word());
    out.i32(items.item_count().value_or(static_cast<int32_t>(items.size())));
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items.at(i);
        out.fixed_text(item.name, 5);
        out.u32(item.table_offset.value_or(static_cast<uint32_t>(tables[i])));
    }
    out.flush(sink);
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items.at(i);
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

// The two kinds of archive as the writing reads them: items held, or made when asked for.
struct HeldItems {
    const Archive& archive;
    size_t size() const { return archive.items.size(); }
    const Item& at(size_t i) const { return archive.items[i]; }
    uint32_t first_word() const { return archive.first_word; }
    std::optional<int32_t> item_count() const { return archive.item_count; }
};

struct MadeItems {
    const MadeArchive& archive;
    size_t size() const { return archive.count; }
    Item at(size_t i) const { return archive.item(i); }
    uint32_t first_word() const { return archive.first_word; }
    std::optional<int32_t> item_count() const { return std::nullopt; }
};

template <class Items> std::vector<uint8_t> bytes_of(const Items& items) {
    SharedRanges shared(items);
    const std::vector<uint64_t> tables = layout(items, shared);
    std::vector<uint8_t> bytes;
    // The file's size is known before a byte is written, so the buffer is had once.
    if (tables.back() <= ByteWriter::default_limit) bytes.reserve(size_t(tables.back()));
    write_laid_out(items, shared, tables, [&bytes](std::span<const uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    });
    return bytes;
}

template <class Items> void write_items(const Items& items, const Sink& sink) {
    SharedRanges shared(items);
    write_laid_out(items, shared, layout(items, shared), sink);
}

} // namespace

std::vector<uint8_t> archive_bytes(const Archive& archive) {
    return bytes_of(HeldItems{archive});
}

std::vector<uint8_t> made_archive_bytes(const MadeArchive& archive) {
    return bytes_of(MadeItems{archive});
}

void write_archive(const Archive& archive, const Sink& sink) {
    write_items(HeldItems{archive}, sink);
}

void write_made_archive(const MadeArchive& archive, const Sink& sink) {
    write_items(MadeItems{archive}, sink);
}

} // namespace FSUwriter
