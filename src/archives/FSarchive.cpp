// FSarchive: loading, look-up and release. Every count and offset of the file is checked against
// the file's length before a block is sized by it or a pointer is made into the data area.
#include "FSarchive.h"

#include "ByteReader.h"
#include "Exception.h"
#include "FileOpen.h"
#include "Heap.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int64_t kCountBytes = 4;
constexpr int64_t kEntryBytes = 21;
constexpr size_t kNameBytes = 13;
const std::string kCantLoad = "Can't load Quillmarsh FS archive!";

bool read_exactly(std::FILE* file, void* to, size_t count) {
    return std::fread(to, 1, count, file) == count;
}

// Closes the file, empties the archive and raises: no half-loaded archive leaves the constructor.
[[noreturn]] void give_up(FSarchive& archive, std::FILE* file, const std::string& message) {
    if (file != nullptr) std::fclose(file);
    archive.release();
    throw Exception(message);
}

// Copies [from, to) into `out`, a field of `width` bytes, and terminates it. A part longer than
// the field is cut, so a name outside the 8.3 form cannot write past the entry's fields.
void copy_part(char* out, size_t width, const char* from, const char* to) {
    size_t length = static_cast<size_t>(to - from);
    if (length > width - 1) length = width - 1;
    std::memcpy(out, from, length);
    out[length] = '\0';
}

uint8_t fold(char c) {
    const auto byte = static_cast<uint8_t>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - ('a' - 'A')) : byte;
}

} // namespace

int FSarchive::compare_names(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const uint8_t x = fold(*a);
        const uint8_t y = fold(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

FSarchive::FSarchive(const char* path) {
    if (path == nullptr) give_up(*this, nullptr, kCantLoad + " File path not defined.");

    uint64_t found = 0;
    std::FILE* file = open_for_reading(path, &found);
    if (file == nullptr) give_up(*this, nullptr, kCantLoad + "\n File \"" + path + "\" not found.");
    const std::string damaged = kCantLoad + "\n File \"" + path + "\" is damaged.";
    const std::string no_memory = kCantLoad + " Memory allocation failed.";

    // Refused before a byte is read; below the limit the data area is read up to the size this
    // open found and no further, however the file grows meanwhile.
    if (found > max_file_size)
        give_up(*this, file,
                kCantLoad + "\n File \"" + path +
                    "\" is too large for an FS archive (more than 4 GiB).");
    const auto length = static_cast<int64_t>(found);

    uint8_t field[kEntryBytes];
    if (length < kCountBytes || !read_exactly(file, field, kCountBytes))
        give_up(*this, file, damaged);
    int32_t count = 0;
    ByteReader(field, kCountBytes).i32(count);
    // Divided rather than multiplied, so a huge count cannot wrap the directory's size.
    if (count < 0 || count > (length - kCountBytes) / kEntryBytes) give_up(*this, file, damaged);
    const int64_t directory_end = kCountBytes + kEntryBytes * count;

    entries = static_cast<FSentry*>(heap_alloc(sizeof(FSentry) * static_cast<size_t>(count)));
    if (entries == nullptr) give_up(*this, file, no_memory);
    entry_count = count;

    for (int32_t i = 0; i < count; ++i) {
        if (!read_exactly(file, field, kEntryBytes)) give_up(*this, file, damaged);
        ByteReader fields(field, kEntryBytes);
        const uint8_t* stored_name = nullptr;
        int32_t offset = 0;
        int32_t size = 0;
        fields.bytes(kNameBytes, stored_name); // the entry holds all three fields
        fields.i32(offset);
        fields.i32(size);
        FSentry& entry = entries[i];
        std::memcpy(entry.full_name, stored_name, kNameBytes);
        const char* name_end =
            static_cast<const char*>(std::memchr(entry.full_name, 0, kNameBytes));
        if (name_end == nullptr) give_up(*this, file, damaged);
        const char* dot = std::strchr(entry.full_name, '.');
        if (dot != nullptr) {
            copy_part(entry.name, sizeof entry.name, entry.full_name, dot);
            copy_part(entry.ext, sizeof entry.ext, dot + 1, name_end);
        } else {
            copy_part(entry.name, sizeof entry.name, entry.full_name, name_end);
            entry.ext[0] = '\0';
        }

        // Entry 0's offset is the base of the data area, which must start right after the
        // directory, since the data area is read from there.
        if (i == 0 ? offset != directory_end : offset < directory_end)
            give_up(*this, file, damaged);
        if (offset > length || size < 0 || size > length - offset) give_up(*this, file, damaged);
        entry.offset = static_cast<int32_t>(offset - directory_end);
        entry.size = size;
        entry.data = nullptr;
    }

    const auto data_size = static_cast<size_t>(length - directory_end);
    data = static_cast<uint8_t*>(heap_alloc(data_size));
    if (data == nullptr) give_up(*this, file, no_memory);
    if (!read_exactly(file, data, data_size)) give_up(*this, file, damaged);
    for (int32_t i = 0; i < count; ++i)
        entries[i].data = data + entries[i].offset;
    std::fclose(file);
}

const FSentry* FSarchive::find(const char* file_name) const {
    if (file_name == nullptr || entries == nullptr || data == nullptr) return nullptr;
    const FSentry* first = entries;
    int32_t n = entry_count;
    while (n > 0) {
        const FSentry* probe = first + n / 2;
        const int order = compare_names(file_name, probe->full_name);
        if (order == 0) return probe;
        if (order < 0) {
            n = n / 2;
        } else {
            first = probe + 1;
            n = n - n / 2 - 1;
        }
    }
    return nullptr;
}

void FSarchive::release() {
    if (entries != nullptr) {
        heap_free(entries);
        entries = nullptr;
    }
    if (data != nullptr) {
        heap_free(data);
        data = nullptr;
    }
    entry_count = 0;
}
