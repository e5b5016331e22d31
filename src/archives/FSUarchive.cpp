// FSUarchive: loading the file, the item directory and list, decoding one item into the span
// store, its bounds and grouping. Every field of the file is read through a ByteReader over
// `data`, so nothing is read outside it; every buffer goes through the platform heap. The row
// conversion itself is in FSUspans.
#include "FSUarchive.h"

#include "ByteReader.h"
#include "Exception.h"
#include "FSUspans.h"
#include "FileOpen.h"
#include "Heap.h"
#include "LZWdct.h"
#include "TListBox.h"
#include "Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace {

constexpr size_t header_size = 8;
constexpr size_t item_entry_size = 9;
constexpr size_t image_entry_size = 9;
constexpr int64_t spans_step = 1 << 20;
constexpr int32_t lz_flags = 3; // free on error, keep the dictionary between images
constexpr int32_t lz_size = 0x10000;
constexpr int32_t bound_start = 0x10000;

const char* const load_failed = "Can't load Quillmarsh FSU archive!";
const char* const too_large = "is too large for an FSU archive (more than 4 GiB).";

std::string file_message(const std::string& path, const char* what) {
    return std::string(load_failed) + "\n File \"" + path + "\" " + what;
}

} // namespace

FSUarchive::FSUarchive(const wchar_t* path) {
    if (path == nullptr) {
        release();
        throw Exception(std::string(load_failed) + " File path not defined.");
    }
    load_file(narrow(path));
}

FSUarchive::FSUarchive(const std::string& path) {
    load_file(path);
}

void FSUarchive::load_file(const std::string& name) {
    uint64_t size = 0;
    std::FILE* file = open_for_reading(name.c_str(), &size);
    if (file == nullptr) {
        release();
        throw Exception(file_message(name, "not found."));
    }
    // Refused before a byte is read: no offset of the format reaches past max_file_size.
    if (size > max_file_size) {
        std::fclose(file);
        release();
        throw Exception(file_message(name, too_large));
    }
    data = static_cast<uint8_t*>(heap_alloc(static_cast<size_t>(size)));
    if (data == nullptr) {
        std::fclose(file);
        release();
        throw Exception(std::string(load_failed) + " Memory allocation failed.");
    }
    // Only the bytes actually read count, so a short read can never expose unread memory; and
    // no more than the size the open found are read, however the file grows meanwhile.
    data_size = std::fread(data, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    check_directory(name);
}

FSUarchive::FSUarchive(const uint8_t* bytes, size_t size, const std::string& name) {
    if (uint64_t{size} > max_file_size) { // size_t may be 32 bits (the browser's build)
        release();
        throw Exception(file_message(name, too_large));
    }
    data = static_cast<uint8_t*>(heap_alloc(size));
    if (data == nullptr) {
        release();
        throw Exception(std::string(load_failed) + " Memory allocation failed.");
    }
    if (size > 0) std::memcpy(data, bytes, size);
    data_size = size;
    check_directory(name);
}

FSUarchive::FSUarchive(std::shared_ptr<const std::vector<uint8_t>> file, const std::string& name) {
    if (uint64_t{file->size()} > max_file_size) {
        release();
        throw Exception(file_message(name, too_large));
    }
    shared_ = std::move(file);
    data = const_cast<uint8_t*>(shared_->data()); // the reader only reads `data`
    data_size = shared_->size();
    check_directory(name);
}

void FSUarchive::check_directory(const std::string& name) {
    if (data_size < header_size) {
        release();
        throw Exception(file_message(name, "is damaged."));
    }
    ByteReader header(data, data_size);
    header.seek(4);
    header.i32(item_count); // the header holds 8 bytes, so both succeed
    if (item_count > 0 &&
        static_cast<size_t>(item_count) > (data_size - header_size) / item_entry_size) {
        release();
        throw Exception(file_message(name, "is damaged."));
    }
}

FSUarchive::~FSUarchive() {
    release();
}

void FSUarchive::release() {
    if (data != nullptr && !shared_) heap_free(data);
    shared_.reset();
    data = nullptr;
    data_size = 0;
    item_count = 0;
    if (images != nullptr) heap_free(images);
    images = nullptr;
    image_count = 0;
    if (spans != nullptr) heap_free(spans);
    spans = nullptr;
    spans_len = 0;
    spans_cap = 0;
}

int32_t FSUarchive::fill_list(TListBox* list) {
    if (data == nullptr || list == nullptr) return 0;
    TStrings* items = list->Items();
    if (items == nullptr) return 0;
    items->Clear();
    items->BeginUpdate();
    // The constructor made sure the whole directory lies inside `data`.
    ByteReader directory(data, data_size);
    directory.seek(header_size);
    const uint8_t* entry = nullptr;
    for (int32_t i = 0; i < item_count && directory.bytes(item_entry_size, entry); ++i) {
        items->Add(widen(shown_item_name({reinterpret_cast<const char*>(entry), 5})));
    }
    items->EndUpdate();
    return item_count;
}

std::string FSUarchive::item_name(int32_t index) const {
    if (data == nullptr || index < 0 || index >= item_count) return {};
    // The constructor made sure the whole directory lies inside `data`.
    const char* entry =
        reinterpret_cast<const char*>(data) + header_size + size_t(index) * item_entry_size;
    return std::string(shown_item_name({entry, 5}));
}

std::string_view shown_item_name(std::string_view stored) {
    return stored.substr(0, std::min(stored.find('_'), stored.find('\0')));
}

std::string FSUarchive::stored_item_name(int32_t index) const {
    if (data == nullptr || index < 0 || index >= item_count) return {};
    return {reinterpret_cast<const char*>(data) + header_size + size_t(index) * item_entry_size, 5};
}

int32_t FSUarchive::get_image(int32_t index, const FSUimage** image) const {
    if (images == nullptr || index < 0 || index >= image_count || image == nullptr) return 1;
    *image = &images[index];
    return 0;
}

// A failed load leaves nothing behind: the unpack buffer, the decoder's dictionary and the
// whole archive go.
int32_t FSUarchive::fail(int32_t result, uint8_t* unpack) {
    heap_free(unpack);
    lz_free_dictionary();
    release();
    return result;
}

int32_t FSUarchive::stored_image_count(int32_t index) const {
    if (data == nullptr || index < 0 || index >= item_count) return -1;
    ByteReader file(data, data_size);
    uint32_t table_at = 0;
    int32_t count = 0;
    if (!file.seek(header_size + item_entry_size * static_cast<size_t>(index) + 5) ||
        !file.u32(table_at) || !file.seek(table_at) || !file.i16(count))
        return -1;
    return count;
}

int32_t FSUarchive::load_item(int32_t index) {
    if (data == nullptr || index < 0 || index >= item_count) return 1;

    // The constructor made sure the whole directory lies inside `data`.
    ByteReader file(data, data_size);
    uint32_t table_at = 0;
    if (!file.seek(header_size + item_entry_size * static_cast<size_t>(index) + 5) ||
        !file.u32(table_at))
        return fail(3, nullptr);
    if (!file.seek(table_at) || !file.i16(image_count)) return fail(3, nullptr);

    if (images != nullptr) heap_free(images);
    images = nullptr;
    if (image_count < 0) return fail(2, nullptr);
    // The reader now stands at the first entry of the image table.
    if (image_entry_size * static_cast<size_t>(image_count) > file.remaining())
        return fail(3, nullptr);
    images = static_cast<FSUimage*>(heap_alloc(sizeof(FSUimage) * image_count));
    if (images == nullptr) return fail(2, nullptr);

    if (spans != nullptr) heap_free(spans);
    spans = nullptr;
    spans_len = 0;
    spans_cap = 0;
    uint8_t* unpack = nullptr;
    int32_t unpack_cap = 0;

    lz_setup(lz_flags, lz_size, lz_size, lz_size);
    x_min = bound_start;
    x_max = 0;
    y_min = bound_start;
    y_max = 0;

    // The first image of each packed range: entries naming a range again share its row spans,
    // as decoding the same bytes gives the same rows.
    std::unordered_map<uint64_t, int32_t> decoded;
    for (int32_t i = 0; i < image_count; ++i) {
        FSUimage& image = images[i];
        const uint8_t* name = nullptr;
        uint32_t packed_at = 0;
        int32_t packed_len = 0;
        if (!file.bytes(3, name) || !file.u32(packed_at) || !file.i16(packed_len))
            return fail(3, unpack);
        const auto [first, fresh] =
            decoded.try_emplace(uint64_t{packed_at} << 16 | uint16_t(packed_len), i);
        if (!fresh) {
            image = images[first->second];
            std::memcpy(image.name, name, 3);
            continue;
        }
        std::memcpy(image.name, name, 3);
        image.name[3] = '\0';

        ByteReader range(data, data_size);
        const uint8_t* packed = nullptr;
        if (packed_len <= 0 || !range.seek(packed_at) ||
            !range.bytes(static_cast<size_t>(packed_len), packed))
            return fail(3, unpack);
        int32_t unpacked = 0;
        const int32_t result =
            lz_decode_within(packed, packed + packed_len, &unpack, &unpack_cap, &unpacked,
                             unpack_limit > 0 ? unpack_limit : std::numeric_limits<int32_t>::max());
        if (result != 0 && result != 6) return fail(3, unpack);

        FSUimageHeader header;
        if (!fsu_read_header(unpack, unpacked, &header)) return fail(3, unpack);
        if (result == 6 && !fsu_rows_complete(unpack, unpacked, header.rows))
            return fail(5, unpack);
        // The unpacked size, and 2 bytes for each declared row beyond the data, which is all
        // the conversion can write.
        const int64_t need = fsu_spans_room(unpack, unpacked, header.rows);
        if (spans_len + need > spans_cap) {
            const int64_t cap = spans_cap + (need + spans_step - 1) / spans_step * spans_step;
            void* grown = cap > std::numeric_limits<int32_t>::max()
                              ? nullptr
                              : heap_realloc(spans, static_cast<size_t>(cap));
            if (grown == nullptr) return fail(4, unpack);
            spans = static_cast<uint8_t*>(grown);
            spans_cap = static_cast<int32_t>(cap);
        }

        image.offset = spans_len;
        image.rows = header.rows;
        image.y = header.y;
        if (image.y < y_min) y_min = image.y;
        const FSUrowSpans converted =
            fsu_convert_rows(unpack, unpacked, header.rows, spans + spans_len);
        if (image.y + image.rows > y_max) y_max = image.y + image.rows;
        image.left = converted.left;
        image.right = converted.right;
        if (image.left < x_min) x_min = image.left;
        if (image.right > x_max) x_max = image.right;
        image.size = converted.size;
        spans_len += converted.size;
    }

    heap_free(unpack);
    lz_free_dictionary();
    compute_grouping();
    return 0;
}

// Standing images (first name character "F") come last; moving images come frame by frame with
// one image per azimuth, a frame sharing the second character; slope images (every second
// character "0") come slope by slope, a slope sharing the first character.
void FSUarchive::compute_grouping() {
    const int32_t n = image_count;
    auto c0 = [this](int32_t i) { return static_cast<uint8_t>(images[i].name[0]); };
    auto c1 = [this](int32_t i) { return static_cast<uint8_t>(images[i].name[1]); };

    int32_t s = 0;
    while (s < n && c0(s) != 'F')
        ++s;
    frame_count = 0;
    azimuth_count = 0;
    slope_count = 0;
    if (s < n) {
        has_stand = 1;
        stand_first = s;
        stand_count = n - s;
        if (s == 0) return;
        int32_t k = 1;
        while (k < s && c1(k) == c1(0))
            ++k;
        azimuth_count = k;
        frame_count = s / k;
        return;
    }

    has_stand = 0;
    int32_t z = 0;
    while (z < n && c1(z) == '0')
        ++z;
    if (z < n) {
        if (z == 0) return;
        azimuth_count = z;
        frame_count = n / z;
        return;
    }
    if (n == 0) return;
    int32_t k = 1;
    while (k < n && c0(k) == c0(0))
        ++k;
    azimuth_count = k;
    slope_count = n / k;
}
