// FSUbuilder: items gathered into FSUwriter's archive structure and written by it. An existing
// archive is read back into that structure first, every field checked against the file's end
// before it is used, so the copy of an item is exactly what the reader found in the original.
#include "FSUbuilder.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "Heap.h"
#include "LZWdct.h"
#include "PackedArchive.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

// Field widths of the stored names: check_name holds new names to them, so a five-byte item name
// such as "TANK_" just fits and a sixth byte is refused.
constexpr size_t item_name_bytes = 5;
constexpr size_t image_name_bytes = 3;
constexpr size_t directory_entry = 9;
constexpr size_t table_entry = 9;
constexpr size_t max_images = 0x7FFF; // the table's signed 16-bit count

// Labels count from 1 while indices count from 0, so index 0 reads as item #1 in messages.
std::string item_label(size_t index, const std::string& raw_name) {
    return "item #" + std::to_string(index + 1) + " \"" + std::string(shown_item_name(raw_name)) +
           "\"";
}

// The whole file as the writer describes it, checked as PackedArchive checks it; every image keeps
// its packed bytes, as a range of one copy of the file that all of them share (`shared` itself
// when given: it holds `bytes`).
FSUwriter::Archive read_archive(std::span<const uint8_t> bytes,
                                const std::string& doing = "Cannot replace images",
                                PackedBytes::Source shared = {}) {
    // Without a shared buffer the bytes are copied into one that the archive's images keep alive,
    // so the caller's span may go away after the call. With one, the span itself is not read.
    if (!shared) shared = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    const PackedArchive file(shared, doing);
    FSUwriter::Archive archive;
    // Carried over so that a rewritten archive begins with the same four bytes.
    archive.first_word = file.first_word();
    archive.items.reserve(file.size());
    for (size_t i = 0; i < file.size(); ++i)
        archive.items.push_back(file.item(i));
    return archive;
}

// The item's bounds as FSUarchive::load_item gathers them from its images' bounds.
ImageBounds item_bounds(const std::vector<ImageBounds>& images) {
    // Starts inverted, so the first image's edges replace the low sides. With no images it comes
    // back as it is, and right and bottom never fall below 0.
    ImageBounds item{65536, 0, 65536, 0};
    for (const ImageBounds& b : images) {
        item.left = std::min(item.left, b.left);
        item.right = std::max(item.right, b.right);
        item.top = std::min(item.top, b.top);
        item.bottom = std::max(item.bottom, b.bottom);
    }
    return item;
}

// The bounds the reader finds for a packed image, decoded as load_item decodes it; the
// decoder's module-wide options are put back afterwards.
ImageBounds packed_bounds(std::span<const uint8_t> packed) {
    // Options and dictionary sizes are module-wide, so both are saved before lz_setup changes
    // them.
    const LZoptions options = lz_options();
    const LZdictBuffer sizes = lz_dictionary();
    lz_setup(3, 0x10000, 0x10000, 0x10000);
    uint8_t* out = nullptr;
    int32_t cap = 0, len = 0;
    const int32_t result =
        lz_decode(packed.data(), packed.data() + packed.size(), &out, &cap, &len);
    ImageBounds bounds;
    // The bounds are measured while the decoded buffer still exists; it is freed on the next line.
    if (result == 0) bounds = ImageEncoder::bounds_of({out, size_t(len)});
    heap_free(out);
    lz_free_dictionary();
    // Packs the two saved flags back into the bit mask lz_setup takes: free_on_error is 1 and
    // keep_dictionary is 2, so both together give the 3 used above.
    lz_setup(uint8_t((options.free_on_error ? 1 : 0) | (options.keep_dictionary ? 2 : 0)),
             sizes.dict_init_size, sizes.dict_step, options.out_step);
    // Thrown only after the buffer is freed and the options are restored, so a stream that fails
    // to decode leaves the decoder set as it was.
    if (result != 0)
        throw Exception("Cannot encode the item: one of its packed images does not decode.");
    return bounds;
}

void check_name(const std::string& what, const std::string& name, size_t width) {
    if (name.empty() || name.size() > width)
        throw Exception("Cannot build the archive: the name \"" + name + "\" of " + what +
                        " does not have 1 to " + std::to_string(width) + " characters.");
}

} // namespace

// A ready stream is returned as a copy and only noted in the edges; a picture is encoded and its
// frame and kept bounds recorded. Call it for each new image of one item with the same edges, then
// call check_edges once.
std::vector<uint8_t> FSUbuilder::packed(const std::string& where, const std::string& image_name,
                                        const ImageContent& content, ItemEdges& edges) {
    if (const auto* stream = std::get_if<std::vector<uint8_t>>(&content)) {
        // Only the length is tested here. Whether the stream decodes comes up in check_edges, and
        // only if its bounds are needed there.
        if (stream->empty() || stream->size() > size_t(ImageEncoder::max_packed))
            throw Exception("Cannot build the archive: the packed stream of image " + image_name +
                            " of " + where + " has " + std::to_string(stream->size()) +
                            " bytes, not 1 to 32767.");
        // Stores a pointer, not a copy: the content passed in must stay alive and unmoved until
        // check_edges has run.
        edges.streams.push_back(stream);
        return *stream;
    }
    const PlacedPicture& picture = std::get<PlacedPicture>(content);
    PartEncoded part =
        encoder_.encode_in_item(image_name + " of " + where,
                                {picture.width, picture.height, picture.pixels}, picture.origin);
    // Right and bottom are exclusive: origin x 10 and width 20 give 10 to 30. Each picture
    // overwrites the frame, so the last one encoded sets what check_edges compares with. The sum
    // is made in 64 bits so it cannot overflow.
    edges.frame = {picture.origin.x, int32_t(int64_t(picture.origin.x) + picture.width),
                   picture.origin.y, int32_t(int64_t(picture.origin.y) + picture.height)};
    // Sticky: one image that keeps the whole frame settles the question for the item.
    edges.whole |= part.whole_frame;
    edges.parts.push_back(part.bounds);
    if (edges.refused.empty()) edges.refused = part.refused;
    return std::move(part.packed);
}

// Images may keep the frame jointly: with a frame 20 wide, parts spanning 0 to 12 and 8 to 20
// combine to 0 to 20 and pass, if top and bottom match too.
void FSUbuilder::check_edges(const ItemEdges& edges,
                             const std::function<std::vector<ImageBounds>()>& others) {
    // With no encoded picture there is no frame to compare with. Returning here also spares
    // decoding the ready streams and calling others.
    if (edges.whole || edges.parts.empty()) return;
    std::vector<ImageBounds> all = edges.parts;
    for (const std::vector<uint8_t>* stream : edges.streams)
        all.push_back(packed_bounds(*stream));
    // An empty function is allowed and means the item has no further images; build passes one.
    const std::vector<ImageBounds> kept = others ? others() : std::vector<ImageBounds>();
    all.insert(all.end(), kept.begin(), kept.end());
    const ImageBounds got = item_bounds(all), want = edges.frame;
    if (got == want) return;
    // Why the first image could not keep the whole frame, which no other image keeps either.
    throw Exception(edges.refused);
}

std::vector<uint8_t> FSUbuilder::build(const std::vector<NewItem>& items, uint32_t first_word,
                                       const BuildProgress& progress) {
    // The first loop checks every name and count before anything is encoded, so a bad name in the
    // last item fails early. It also sums the total that progress reports against.
    size_t total = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string label = "item #" + std::to_string(i + 1);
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
        // Fresh for each item, since edges of one item must not count towards another's frame.
        ItemEdges edges;
        for (const NewImage& image : items[i].images) {
            item.images.push_back(
                {image.name, packed(where, image.name, image.content, edges), {}, {}});
            // Called after the image is encoded, so done runs from 1 to total across all items.
            if (progress) progress(++done, total);
        }
        check_edges(edges, {});
        archive.items.push_back(std::move(item));
    }
    return FSUwriter::archive_bytes(archive);
}

FSUwriter::Archive FSUbuilder::read_packed(std::span<const uint8_t> archive,
                                           const std::string& doing) {
    return read_archive(archive, doing);
}

// The pointer is dereferenced at once, so it must not be null.
FSUwriter::Archive FSUbuilder::read_packed(const PackedBytes::Source& archive,
                                           const std::string& doing) {
    return read_archive(*archive, doing, archive);
}

std::vector<uint8_t> FSUbuilder::replace(std::span<const uint8_t> bytes, int32_t item,
                                         const std::vector<ImageReplacement>& images,
                                         const BuildProgress& progress) {
    FSUwriter::Archive archive = read_archive(bytes);
    // The negative test comes first, because a negative index cast to size_t would become a huge
    // number.
    if (item < 0 || size_t(item) >= archive.items.size())
        throw Exception("Cannot replace images: the archive has no item #" +
                        std::to_string(item + 1) + "; it holds " +
                        std::to_string(archive.items.size()) + ".");
    FSUwriter::Item& target = archive.items[size_t(item)];
    const std::string where = item_label(size_t(item), target.name);
    // Serves twice: it catches an index given two times, and later tells the callback which images
    // were replaced.
    std::set<int32_t> seen;
    for (const ImageReplacement& r : images) {
        if (r.index < 0 || size_t(r.index) >= target.images.size())
            throw Exception("Cannot replace images: " + where + " has no image #" +
                            std::to_string(r.index + 1) + "; it holds " +
                            std::to_string(target.images.size()) + ".");
        if (!seen.insert(r.index).second)
            throw Exception("Cannot replace images: image #" + std::to_string(r.index + 1) +
                            " of " + where + " is given twice.");
    }
    size_t done = 0;
    ItemEdges edges;
    // The entries as read, taken before the loop overwrites packed bytes in target.
    const std::vector<FSUwriter::Image> before = target.images;
    for (const ImageReplacement& r : images) {
        FSUwriter::Image& image = target.images[size_t(r.index)];
        // Stored names may carry zero padding, which is cut for messages only; the entry keeps its
        // name. Without a zero, find gives npos and the whole name is used.
        const std::string name = image.name.substr(0, image.name.find('\0'));
        image.packed = packed(where, name, r.content, edges);
        if (progress) progress(++done, images.size());
    }
    // Only when no new image keeps the whole frame do the kept ones' bounds matter.
    // A range that several entries name is decoded once.
    check_edges(edges, [&] {
        std::vector<ImageBounds> kept;
        std::map<std::pair<const uint8_t*, size_t>, ImageBounds> decoded;
        for (size_t k = 0; k < before.size(); ++k) {
            // Replaced images are skipped because packed has already recorded them in the edges,
            // as parts or as streams.
            if (seen.count(int32_t(k))) continue;
            const PackedBytes& packed = before[k].packed;
            // Keyed by address and length, which works because the ranges lie in one buffer. Two
            // entries with the same range share a result; the same start with another length is
            // decoded separately.
            const auto [at, fresh] = decoded.try_emplace({packed.data(), packed.size()});
            if (fresh) at->second = packed_bounds(packed);
            kept.push_back(at->second);
        }
        return kept;
    });
    // Reached only if check_edges did not throw, so a refused replacement yields no bytes at all.
    return FSUwriter::archive_bytes(archive);
}
