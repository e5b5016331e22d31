// PackedArchive: the checks of the whole file once, then fields read in place.
#include "PackedArchive.h"

#include "Exception.h"
#include "FSUarchive.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Reads an archive's directory and image tables straight from one shared buffer, with numbers
// stored low byte first. The constructor follows the chain from header to directory entry to image
// table to packed range, and throws on the first link that leaves the file. Later look-ups walk
// the same chain again from the item index, keeping no parsed copy. They test no index, so callers
// stay below size() and image_count().
constexpr uint64_t header_size = 8;
constexpr uint64_t directory_entry = 9;
constexpr uint64_t table_entry = 9;
constexpr uint64_t item_name_bytes = 5;
constexpr uint64_t image_name_bytes = 3;

[[noreturn]] void damaged(const std::string& why, const std::string& doing) {
    throw Exception(doing + ": the archive is damaged: " + why);
}

} // namespace

const uint8_t* PackedArchive::bytes(uint64_t at, uint64_t n) const {
    const uint64_t size = file_->size();
    // Subtracted, so nothing can wrap. After the constructor's checks a look-up outside is a
    // fault of this class, never of the file.
    if (at > size || n > size - at) throw std::out_of_range("PackedArchive: read past the end");
    return file_->data() + at;
}

uint32_t PackedArchive::field32(uint64_t at) const {
    const uint8_t* b = bytes(at, 4);
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// The cast to int16_t carries the sign into the wider result: bytes FF FF give -1, not 65535, so
// the constructor can refuse negative counts and lengths.
int32_t PackedArchive::field16(uint64_t at) const {
    const uint8_t* b = bytes(at, 2);
    return int16_t(uint16_t(b[0] | b[1] << 8));
}

PackedArchive::PackedArchive(PackedBytes::Source file, const std::string& doing)
    : file_(std::move(file)) {
    const uint64_t size = file_->size();
    // Tests `at` first, so that size - at cannot wrap below zero.
    const auto has = [size](uint64_t at, uint64_t need) { return at <= size && need <= size - at; };
    if (!has(0, header_size)) damaged("it is shorter than its 8-byte header.", doing);
    // A negative count holds no items, as the reader lists it.
    const int32_t count = std::max(int32_t(field32(4)), 0);
    // Divided rather than multiplied, so a huge count cannot wrap.
    if (uint64_t(count) > (size - header_size) / directory_entry)
        damaged("its item count " + std::to_string(count) + " does not fit the file.", doing);
    for (size_t i = 0; i < size_t(count); ++i) {
        const uint64_t at = header_size + directory_entry * i;
        // Called only when a check fails, so a sound file builds no label text. The directory
        // check above already covers the name bytes it reads.
        const auto label = [&] {
            const char* stored = reinterpret_cast<const char*>(bytes(at, item_name_bytes));
            return "item #" + std::to_string(i + 1) + " \"" +
                   std::string(shown_item_name({stored, item_name_bytes})) + "\"";
        };
        const uint32_t table = field32(at + item_name_bytes);
        if (!has(table, 2)) damaged(label() + " has its image table past the end.", doing);
        const int32_t images = field16(table);
        // The sign test must come first: a negative count cast to uint64_t would become huge. Zero
        // images pass.
        if (images < 0 || !has(uint64_t(table) + 2, uint64_t(images) * table_entry))
            damaged(label() + " has an image table of " + std::to_string(images) +
                        " images that does not fit the file.",
                    doing);
        for (size_t k = 0; k < size_t(images); ++k) {
            const uint64_t e = table + 2 + table_entry * k;
            const uint32_t offset = field32(e + image_name_bytes);
            const int32_t length = field16(e + image_name_bytes + 4);
            // An empty image is refused too. Ranges may overlap or repeat, as nothing here
            // compares them with each other.
            if (length <= 0 || !has(offset, uint32_t(length)))
                damaged(label() + ", image #" + std::to_string(k + 1) +
                            ": its packed bytes do not lie inside the file.",
                        doing);
        }
    }
    count_ = size_t(count);
}

// Item 1's directory entry starts at 8 + 9 = 17, so its table offset is read at 22, after the 5
// name bytes.
uint64_t PackedArchive::table(size_t i) const {
    return field32(header_size + directory_entry * i + item_name_bytes);
}

// The 2 skipped bytes are the table's image count: with a table at 100, image 2 has its entry at
// 100 + 2 + 18 = 120.
uint64_t PackedArchive::entry(size_t i, size_t k) const {
    return table(i) + 2 + table_entry * k;
}

// The view points into the shared buffer and has no terminating zero, so it must not outlive that
// buffer.
std::string_view PackedArchive::name(size_t i) const {
    return {
        reinterpret_cast<const char*>(bytes(header_size + directory_entry * i, item_name_bytes)),
        item_name_bytes};
}

size_t PackedArchive::image_count(size_t i) const {
    return size_t(field16(table(i))); // checked not negative
}

std::string_view PackedArchive::image_name(size_t i, size_t k) const {
    return {reinterpret_cast<const char*>(bytes(entry(i, k), image_name_bytes)), image_name_bytes};
}

std::span<const uint8_t> PackedArchive::packed(size_t i, size_t k) const {
    const uint64_t e = entry(i, k);
    const uint32_t offset = field32(e + image_name_bytes);
    const int32_t length = field16(e + image_name_bytes + 4);
    return {bytes(offset, uint64_t(length)), size_t(length)};
}

// The name is copied, but the packed bytes share ownership of the file buffer, so the record stays
// valid after this archive is gone. The pointer difference turns the span back into the offset
// PackedBytes needs.
FSUwriter::Image PackedArchive::image(size_t i, size_t k) const {
    const std::span<const uint8_t> range = packed(i, k);
    return {std::string(image_name(i, k)),
            PackedBytes(file_, size_t(range.data() - file_->data()), range.size()),
            {},
            {}};
}

FSUwriter::Item PackedArchive::item(size_t i) const {
    FSUwriter::Item out{std::string(name(i)), {}};
    const size_t count = image_count(i);
    out.images.reserve(count);
    for (size_t k = 0; k < count; ++k)
        out.images.push_back(image(i, k));
    return out;
}
