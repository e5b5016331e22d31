// FSUbuilder: items gathered into FSUwriter's archive structure and written by it. An existing
// archive is read back into that structure first, every field checked against the file's end
// before it is used, so the copy of an item is exactly what the reader found in the original.
#include "FSUbuilder.h"

#include "Exception.h"
#include "FSUwriter.h"

#include <algorithm>
#include <set>

namespace {

constexpr size_t item_name_bytes = 5;
constexpr size_t image_name_bytes = 3;
constexpr size_t directory_entry = 9;
constexpr size_t table_entry = 9;
constexpr size_t max_images = 0x7FFF; // the table's signed 16-bit count

// Random access to the bytes of an FSU file; every read is checked here.
class FileBytes {
public:
    explicit FileBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // Whether `need` bytes start at `at` inside the file; subtracted, so nothing can wrap.
    bool has(uint64_t at, uint64_t need) const {
        return at <= bytes_.size() && need <= bytes_.size() - at;
    }
    uint32_t u32(size_t at) const {
        return uint32_t{bytes_[at]} | uint32_t{bytes_[at + 1]} << 8 |
               uint32_t{bytes_[at + 2]} << 16 | uint32_t{bytes_[at + 3]} << 24;
    }
    int32_t i16(size_t at) const { return int16_t(uint16_t(bytes_[at] | bytes_[at + 1] << 8)); }
    std::string text(size_t at, size_t width) const {
        return {reinterpret_cast<const char*>(bytes_.data() + at), width};
    }
    std::vector<uint8_t> range(size_t at, size_t size) const {
        return {bytes_.begin() + ptrdiff_t(at), bytes_.begin() + ptrdiff_t(at + size)};
    }

private:
    std::span<const uint8_t> bytes_;
};

[[noreturn]] void damaged(const std::string& why, const std::string& doing) {
    throw Exception(doing + ": the archive is damaged: " + why);
}

std::string item_label(size_t index, const std::string& raw_name) {
    const std::string shown = raw_name.substr(0, std::min(raw_name.find('\0'), raw_name.find('_')));
    return "item " + std::to_string(index) + " (" + shown + ")";
}

// The whole file as the writer describes it; every image keeps its packed bytes.
FSUwriter::Archive read_archive(std::span<const uint8_t> bytes,
                                const std::string& doing = "Cannot replace images") {
    const FileBytes file(bytes);
    if (!file.has(0, 8)) damaged("it is shorter than its 8-byte header.", doing);
    FSUwriter::Archive archive;
    archive.first_word = file.u32(0);
    const int32_t count = int32_t(file.u32(4));
    // Divided rather than multiplied, so a huge count cannot wrap.
    if (count < 0 || uint64_t(count) > (bytes.size() - 8) / directory_entry)
        damaged("its item count " + std::to_string(count) + " does not fit the file.", doing);
    for (size_t i = 0; i < size_t(count); ++i) {
        const size_t entry = 8 + directory_entry * i;
        FSUwriter::Item item{file.text(entry, item_name_bytes), {}};
        const std::string label = item_label(i, item.name);
        const uint32_t table = file.u32(entry + item_name_bytes);
        if (!file.has(table, 2)) damaged(label + " has its image table past the end.", doing);
        const int32_t images = file.i16(table);
        if (images < 0 || !file.has(uint64_t(table) + 2, uint64_t(images) * table_entry))
            damaged(label + " has an image table of " + std::to_string(images) +
                        " images that does not fit the file.",
                    doing);
        for (size_t k = 0; k < size_t(images); ++k) {
            const size_t at = table + 2 + table_entry * k;
            const std::string name = file.text(at, image_name_bytes);
            const uint32_t offset = file.u32(at + image_name_bytes);
            const int32_t length = file.i16(at + image_name_bytes + 4);
            if (length <= 0 || !file.has(offset, uint32_t(length)))
                damaged(label + ", image " + std::to_string(k) +
                            ": its packed bytes do not lie inside the file.",
                        doing);
            item.images.push_back({name, file.range(offset, size_t(length)), {}, {}});
        }
        archive.items.push_back(std::move(item));
    }
    return archive;
}

void check_name(const std::string& what, const std::string& name, size_t width) {
    if (name.empty() || name.size() > width)
        throw Exception("Cannot build the archive: the name \"" + name + "\" of " + what +
                        " does not have 1 to " + std::to_string(width) + " characters.");
}

} // namespace

std::vector<uint8_t> FSUbuilder::packed(const std::string& where, const std::string& image_name,
                                        const ImageContent& content) {
    if (const auto* stream = std::get_if<std::vector<uint8_t>>(&content)) {
        if (stream->empty() || stream->size() > size_t(ImageEncoder::max_packed))
            throw Exception("Cannot build the archive: the packed stream of image " + image_name +
                            " of " + where + " has " + std::to_string(stream->size()) +
                            " bytes, not 1 to 32767.");
        return *stream;
    }
    const PlacedPicture& picture = std::get<PlacedPicture>(content);
    return encoder_.encode(image_name + " of " + where,
                           {picture.width, picture.height, picture.pixels}, picture.origin);
}

std::vector<uint8_t> FSUbuilder::build(const std::vector<NewItem>& items, uint32_t first_word,
                                       const BuildProgress& progress) {
    size_t total = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string label = "item " + std::to_string(i);
        check_name(label, items[i].name, item_name_bytes);
        if (items[i].images.size() > max_images)
            throw Exception("Cannot build the archive: " + label + " has " +
                            std::to_string(items[i].images.size()) +
                            " images, more than the 32767 an item holds.");
        for (const NewImage& image : items[i].images)
            check_name("an image of " + label, image.name, image_name_bytes);
        total += items[i].images.size();
    }
    if (items.size() > size_t(INT32_MAX))
        throw Exception("Cannot build the archive: too many items.");

    FSUwriter::Archive archive;
    archive.first_word = first_word;
    size_t done = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        FSUwriter::Item item{items[i].name, {}};
        const std::string where = item_label(i, items[i].name);
        for (const NewImage& image : items[i].images) {
            item.images.push_back({image.name, packed(where, image.name, image.content), {}, {}});
            if (progress) progress(++done, total);
        }
        archive.items.push_back(std::move(item));
    }
    return FSUwriter::archive_bytes(archive);
}

FSUwriter::Archive FSUbuilder::read_packed(std::span<const uint8_t> archive,
                                           const std::string& doing) {
    return read_archive(archive, doing);
}

std::vector<uint8_t> FSUbuilder::replace(std::span<const uint8_t> bytes, int32_t item,
                                         const std::vector<ImageReplacement>& images,
                                         const BuildProgress& progress) {
    FSUwriter::Archive archive = read_archive(bytes);
    if (item < 0 || size_t(item) >= archive.items.size())
        throw Exception("Cannot replace images: the archive has no item " + std::to_string(item) +
                        "; it holds " + std::to_string(archive.items.size()) + ".");
    FSUwriter::Item& target = archive.items[size_t(item)];
    const std::string where = item_label(size_t(item), target.name);
    std::set<int32_t> seen;
    for (const ImageReplacement& r : images) {
        if (r.index < 0 || size_t(r.index) >= target.images.size())
            throw Exception("Cannot replace images: " + where + " has no image " +
                            std::to_string(r.index) + "; it holds " +
                            std::to_string(target.images.size()) + ".");
        if (!seen.insert(r.index).second)
            throw Exception("Cannot replace images: image " + std::to_string(r.index) + " of " +
                            where + " is given twice.");
    }
    size_t done = 0;
    for (const ImageReplacement& r : images) {
        FSUwriter::Image& image = target.images[size_t(r.index)];
        const std::string name = image.name.substr(0, image.name.find('\0'));
        image.packed = packed(where, name, r.content);
        if (progress) progress(++done, images.size());
    }
    return FSUwriter::archive_bytes(archive);
}
