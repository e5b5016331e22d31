// FSmembers: FSarchive's rules for an entry applied to each entry the search reads.
#include "FSmembers.h"

#include "ByteReader.h"
#include "Exception.h"

#include <algorithm>
#include <cstring>

namespace {

// Looks up single members without loading the archive. The constructor checks that the declared
// entry count fits the file, and find relies on that count for its binary search, reading one
// directory entry per probe. A match has its offset and size checked, then its bytes read if they
// are few enough. Entries and bytes are kept in the object, so each successful find adds to what
// it holds.
constexpr uint64_t count_bytes = 4;
// 13 name bytes, then a 32-bit offset and a 32-bit size.
constexpr uint64_t entry_bytes = 21;
constexpr size_t name_bytes = 13;
const std::string cant_load = "Can't load Quillmarsh FS archive!";

} // namespace

FSmembers::FSmembers(const std::string& path) : path_(path), file_(path) {
    if (!file_.is_open()) throw Exception(cant_load + "\n File \"" + path + "\" not found.");
    if (file_.size() > FSarchive::max_file_size)
        throw Exception(cant_load + "\n File \"" + path +
                        "\" is too large for an FS archive (more than 4 GiB).");
    uint8_t field[count_bytes];
    if (!file_.read(0, count_bytes, field))
        throw Exception(cant_load + "\n File \"" + path + "\" is damaged.");
    count_ = static_cast<int32_t>(load_le32(field));
    // Divided rather than multiplied, so a huge count cannot wrap the directory's size.
    if (count_ < 0 || uint64_t(count_) > (file_.size() - count_bytes) / entry_bytes)
        throw Exception(cant_load + "\n File \"" + path + "\" is damaged.");
}

const FSentry* FSmembers::find(const char* name, size_t max_size) {
    if (name == nullptr) return nullptr;
    const std::string damaged = cant_load + "\n File \"" + path_ + "\" is damaged.";
    const int64_t directory_end = int64_t(count_bytes + entry_bytes * uint64_t(count_));
    const auto length = int64_t(file_.size());
    int32_t first = 0;
    int32_t n = count_;
    while (n > 0) {
        const int32_t probe = first + n / 2;
        uint8_t raw[entry_bytes];
        if (!file_.read(count_bytes + entry_bytes * uint64_t(probe), entry_bytes, raw))
            throw Exception(damaged);
        FSentry entry{};
        std::memcpy(entry.full_name, raw, name_bytes);
        // compare_names runs until it meets a zero, so a name without one must be refused before
        // the comparison.
        if (std::memchr(entry.full_name, 0, name_bytes) == nullptr) throw Exception(damaged);
        const int order = FSarchive::compare_names(name, entry.full_name);
        // The probe itself is dropped either way: with n = 5 the probe is first + 2, and two
        // entries remain on the left or on the right.
        if (order < 0) {
            n = n / 2;
            continue;
        }
        if (order > 0) {
            first = probe + 1;
            n = n - n / 2 - 1;
            continue;
        }
        const int32_t offset = static_cast<int32_t>(load_le32(raw + name_bytes));
        const int32_t size = static_cast<int32_t>(load_le32(raw + name_bytes + 4));
        // As FSarchive: entry 0's member starts right after the directory, no other before it.
        if ((probe == 0 ? offset != directory_end : offset < directory_end) || offset > length ||
            size < 0 || size > length - offset)
            throw Exception(damaged);
        // Stored offsets count from the start of the file, the entry's from the end of the
        // directory. With 3 entries the directory ends at 4 + 63 = 67, so a stored 100 becomes 33.
        entry.offset = static_cast<int32_t>(offset - directory_end);
        entry.size = size;
        entry.data = nullptr;
        if (size_t(size) <= max_size) {
            // A deque does not move its elements when it grows at the end, so data pointers and
            // entries handed out earlier stay valid.
            std::vector<uint8_t>& bytes = bytes_.emplace_back();
            if (!file_.read(uint64_t(offset), size_t(size), bytes)) throw Exception(damaged);
            // An empty member still has an address, as an FSarchive's has.
            if (bytes.empty()) bytes.reserve(1);
            entry.data = bytes.data();
        }
        const char* dot = std::strchr(entry.full_name, '.');
        const size_t base =
            dot != nullptr ? size_t(dot - entry.full_name) : std::strlen(entry.full_name);
        // The entry was zeroed, so copying at most 8 bytes here and 3 for the extension leaves
        // both fields terminated; longer parts are cut.
        std::memcpy(entry.name, entry.full_name, std::min(base, sizeof entry.name - 1));
        if (dot != nullptr) std::strncpy(entry.ext, dot + 1, sizeof entry.ext - 1);
        return &found_.emplace_back(entry);
    }
    return nullptr;
}
