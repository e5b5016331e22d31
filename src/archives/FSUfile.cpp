// FSUfile: the header, one directory entry and an item's first images read at their offsets, and
// put together as a one-item archive that FSUarchive decodes as it decodes any other.
#include "FSUfile.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Exception.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace {

constexpr uint64_t header_size = 8;
constexpr uint64_t item_entry_size = 9;
constexpr uint64_t image_entry_size = 9;
const char* const load_failed = "Can't load Quillmarsh FSU archive!";

[[noreturn]] void fail(const std::string& path, const char* what) {
    throw Exception(std::string(load_failed) + "\n File \"" + path + "\" " + what);
}

// The name of a directory entry as the list shows it (shown_item_name of its 5 bytes).
std::string listed_name(const uint8_t* entry) {
    return std::string(shown_item_name({reinterpret_cast<const char*>(entry), 5}));
}

} // namespace

FSUfile::FSUfile(const std::string& path) : path_(path), file_(path) {
    if (!file_.is_open()) fail(path_, "not found.");
    if (file_.size() > FSUarchive::max_file_size)
        fail(path_, "is too large for an FSU archive (more than 4 GiB).");
    uint8_t header[header_size];
    if (!file_.read(0, header_size, header)) fail(path_, "is damaged.");
    item_count_ = static_cast<int32_t>(load_le32(header + 4));
    // As FSUarchive: the whole directory must lie inside the file.
    if (item_count_ > 0 &&
        static_cast<uint64_t>(item_count_) > (file_.size() - header_size) / item_entry_size)
        fail(path_, "is damaged.");
}

std::string FSUfile::item_name(int32_t index) const {
    uint8_t entry[item_entry_size] = {};
    if (index < 0 || index >= item_count_ ||
        !file_.read(header_size + item_entry_size * uint64_t(index), item_entry_size, entry))
        return std::string();
    return listed_name(entry);
}

std::vector<FSUfile::Listed> FSUfile::list() const {
    std::vector<uint8_t> directory;
    // The constructor made sure the whole directory lies inside the file.
    if (item_count_ > 0 &&
        !file_.read(header_size, item_entry_size * size_t(item_count_), directory))
        fail(path_, "is damaged.");
    std::vector<Listed> items;
    items.reserve(size_t(std::max(item_count_, 0)));
    std::vector<uint8_t> table; // one buffer for every item's table
    for (int32_t i = 0; i < item_count_; ++i) {
        const uint8_t* entry = directory.data() + item_entry_size * size_t(i);
        items.push_back({listed_name(entry), std::string(reinterpret_cast<const char*>(entry), 5),
                         table_count(load_le32(entry + 5), table)});
    }
    return items;
}

// What load_item checks before it decodes: the count, the table inside the file, and each
// image's packed range (non-empty) inside it. Subtractions throughout, so nothing can wrap.
int32_t FSUfile::table_count(uint64_t table_at, std::vector<uint8_t>& table) const {
    const uint64_t size = file_.size();
    uint8_t count_bytes[2];
    if (!file_.read(table_at, 2, count_bytes)) return -1;
    const int32_t count = static_cast<int16_t>(load_le16(count_bytes));
    if (count < 0 || image_entry_size * uint64_t(count) > size - table_at - 2) return -1;
    table.resize(image_entry_size * size_t(count));
    if (!file_.read(table_at + 2, table.size(), table.data())) return -1;
    for (int32_t k = 0; k < count; ++k) {
        const uint8_t* field = table.data() + image_entry_size * size_t(k);
        const uint64_t packed_at = load_le32(field + 3);
        const int32_t length = static_cast<int16_t>(load_le16(field + 7));
        if (length <= 0 || packed_at > size || uint64_t(length) > size - packed_at) return -1;
    }
    return count;
}

std::unique_ptr<FSUarchive> FSUfile::first_images(int32_t index, int32_t max_images) const {
    uint8_t entry[item_entry_size];
    if (index < 0 || index >= item_count_ ||
        !file_.read(header_size + item_entry_size * uint64_t(index), item_entry_size, entry))
        fail(path_, "is damaged.");
    const uint64_t table_at = load_le32(entry + 5);
    uint8_t count_bytes[2];
    if (!file_.read(table_at, 2, count_bytes)) fail(path_, "is damaged.");
    const int32_t count = static_cast<int16_t>(load_le16(count_bytes));
    if (count < 0) fail(path_, "is damaged.");
    const int32_t n = std::clamp(max_images, 0, count);
    std::vector<uint8_t> table_bytes;
    if (!file_.read(table_at + 2, image_entry_size * size_t(n), table_bytes))
        fail(path_, "is damaged.");
    const uint8_t* table = table_bytes.data();

    // The one-item archive: header, directory entry, table, then the packed streams in order.
    // At most 32767 streams of at most 32767 bytes each, so its offsets fit in 32 bits.
    ByteWriter out;
    out.u32(0);
    out.i32(1);
    out.raw({entry, 5});
    out.u32(uint32_t(header_size + item_entry_size));
    out.i16(n);
    uint64_t packed_at = header_size + item_entry_size + 2 + image_entry_size * uint64_t(n);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* field = table + image_entry_size * size_t(i);
        const int32_t length = static_cast<int16_t>(load_le16(field + 7));
        out.raw({field, 3});
        out.u32(uint32_t(packed_at));
        out.i16(length);
        if (length > 0) packed_at += uint64_t(length);
    }
    std::vector<uint8_t> stream;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* field = table + image_entry_size * size_t(i);
        const int32_t length = static_cast<int16_t>(load_le16(field + 7));
        // load_item refuses an empty or negative range; so does this reader, before reading.
        if (length <= 0 || !file_.read(load_le32(field + 3), size_t(length), stream))
            fail(path_, "is damaged.");
        out.raw(stream);
    }
    const std::vector<uint8_t> bytes = out.take();
    return std::make_unique<FSUarchive>(bytes.data(), bytes.size(), path_);
}

PackedBytes::Source FSUfile::whole() const {
    std::vector<uint8_t> bytes;
    try {
        if (file_.size() > std::numeric_limits<size_t>::max()) throw std::bad_alloc();
        if (!file_.read(0, size_t(file_.size()), bytes)) fail(path_, "is damaged.");
        return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    } catch (const std::bad_alloc&) {
        throw Exception(std::string(load_failed) + " Memory allocation failed.");
    }
}
