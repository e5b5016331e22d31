// DrawnArchive: the packed items, the reader decoding one item at a time with the drawings of
// its images asked for so far, and the shared rules over them.
#include "DrawnArchive.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "FSUfile.h"

#include <algorithm>
#include <climits>

DrawnArchive::DrawnArchive(const std::string& path, const std::string& context)
    : DrawnArchive(FSUfile(path).whole(), path, context) {} // its messages name the file

// Copies the bytes into a vector of its own, so the caller's span need not outlive the
// constructor.
DrawnArchive::DrawnArchive(std::span<const uint8_t> bytes, const std::string& name,
                           const std::string& context)
    : DrawnArchive(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()), name,
                   context) {}

DrawnArchive::DrawnArchive(const PackedBytes::Source& file, const std::string& name,
                           const std::string& context)
    : context_(context), fsu_(std::make_unique<FSUarchive>(file, name)), packed(file, context) {}

// Defaulted here and not in the header, where FSUarchive is only declared: destroying the
// unique_ptr needs the complete type.
DrawnArchive::~DrawnArchive() = default;

const ImageDrawing& DrawnArchive::drawing(int32_t j, size_t k) {
    load(j, k);
    // Each image is drawn at its first request and kept until reader moves to another item, so
    // repeated comparisons against one item do not draw it again.
    if (!drawings_[k])
        drawings_[k] =
            image_drawing(*fsu_, int32_t(k), context_ + ": item #" + std::to_string(j + 1));
    return *drawings_[k];
}

std::array<int32_t, 4> DrawnArchive::extent(int32_t j, size_t k) {
    // Must come before the images are indexed: it decodes the item and refuses a k past its image
    // count.
    load(j, k);
    const FSUimage& image = fsu_->images[k];
    return {image.y, image.y + image.rows, image.left, image.right};
}

FSUarchive& DrawnArchive::reader(int32_t j) {
    if (loaded_ != j) {
        // Forgotten before the attempt, so that after a failed load the next call tries again
        // instead of returning a reader without a whole item. The drawings belong to the previous
        // item and go with it.
        loaded_ = -1;
        drawings_.clear();
        if (fsu_->load_item(j) != 0)
            throw Exception(context_ + ": loading unit failed (item #" + std::to_string(j + 1) +
                            ")");
        loaded_ = j;
        drawings_.resize(size_t(fsu_->image_count));
    }
    return *fsu_;
}

void DrawnArchive::load(int32_t j, size_t k) {
    reader(j);
    // The callers count images in the packed bytes, while drawings_ has the size the reader
    // decoded; a k the reader does not have is reported as damage.
    if (k >= drawings_.size())
        throw Exception(context_ + ": item #" + std::to_string(j + 1) + " is damaged");
}

bool same_drawn_image(DrawnArchive& a, int32_t i, DrawnArchive& b, int32_t j, size_t k) {
    if (a.packed.image_name(size_t(i), k) != b.packed.image_name(size_t(j), k)) return false;
    const std::span<const uint8_t> x = a.packed.packed(size_t(i), k);
    const std::span<const uint8_t> y = b.packed.packed(size_t(j), k);
    // Equal packed bytes settle the matter without decoding either item. Different bytes prove
    // nothing, since the same pixels can be packed in more than one way, so the drawings decide
    // below.
    if (x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin())) return true;
    if (&a == &b) { // one decoded item at a time: the first drawing is kept
        // A copy, not a reference: asking the same archive for item j clears the drawings of item
        // i.
        const ImageDrawing first = a.drawing(i, k);
        return first == b.drawing(j, k);
    }
    return a.drawing(i, k) == b.drawing(j, k);
}

bool same_drawn_item(DrawnArchive& a, int32_t i, DrawnArchive& b, int32_t j) {
    const size_t count = a.packed.image_count(size_t(i));
    if (a.packed.name(size_t(i)) != b.packed.name(size_t(j)) ||
        count != b.packed.image_count(size_t(j)))
        return false;
    // The cheap checks on name and count come first, and the loop stops at the first image that
    // differs. Two items of the same name without images are the same.
    for (size_t k = 0; k < count; ++k)
        if (!same_drawn_image(a, i, b, j, k)) return false;
    return true;
}

namespace {

// The item's bounds as the reader gathers them from its images' extents.
struct Bounds {
    // Starts inside out, so the first extent added sets all four edges.
    int32_t top = INT32_MAX, bottom = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
    void add(const std::array<int32_t, 4>& e) {
        top = std::min(top, e[0]);
        bottom = std::max(bottom, e[1]);
        left = std::min(left, e[2]);
        right = std::max(right, e[3]);
    }
    bool operator==(const Bounds&) const = default;
};

} // namespace

FSUwriter::Item keeping_base(DrawnArchive& from, int32_t j, DrawnArchive& base, int32_t i) {
    FSUwriter::Item out = from.item(j);
    // Images are paired by position: with 5 images here and 3 in the base, only the first 3 can
    // keep the base's bytes.
    const size_t common = std::min(out.images.size(), base.packed.image_count(size_t(i)));
    std::vector<bool> kept(out.images.size(), false);
    for (size_t k = 0; k < common; ++k)
        kept[k] = same_drawn_image(from, j, base, i, k);
    if (std::find(kept.begin(), kept.end(), true) == kept.end()) return out;
    // wanted gathers the bounds from the item's own images, mixed those it would have with the
    // kept ones swapped in. If the item's images cover rows 10 to 50 and the base's trimmed ones
    // only 20 to 40, keeping them all would shrink the item.
    Bounds mixed, wanted;
    for (size_t k = 0; k < out.images.size(); ++k) {
        const std::array<int32_t, 4> own = from.extent(j, k);
        wanted.add(own);
        mixed.add(kept[k] ? base.extent(i, k) : own);
    }
    // All or nothing: when the bounds differ, no image is swapped, not even one that would do no
    // harm alone.
    if (!(mixed == wanted)) return out;
    for (size_t k = 0; k < out.images.size(); ++k)
        if (kept[k]) out.images[k] = base.packed.image(size_t(i), k);
    return out;
}

// Patches keep this hash, so a change to the order, width or byte order of what is mixed in would
// make stored values stop matching.
uint64_t item_drawing_hash(DrawnArchive& a, int32_t j) {
    uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&h](const uint8_t* bytes, size_t n) {
        for (size_t b = 0; b < n; ++b) {
            h ^= bytes[b];
            h *= 0x100000001b3ull;
        }
    };
    const auto mix32 = [&mix](int64_t v) {
        // Takes the low 32 bits, lowest byte first, whatever the machine's byte order: 258 goes in
        // as 2, 1, 0, 0 and -1 as four bytes of 255.
        const uint8_t le[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        mix(le, 4);
    };
    const auto mix_name = [&mix](std::string_view name) {
        mix(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    };
    const size_t count = a.packed.image_count(size_t(j));
    mix_name(a.packed.name(size_t(j))); // the stored bytes: all 5, or 3 for an image
    mix32(int64_t(count));
    for (size_t k = 0; k < count; ++k) {
        mix_name(a.packed.image_name(size_t(j), k));
        const ImageDrawing& d = a.drawing(j, k);
        // Position and size go in ahead of the pixels, so the same pixel bytes laid out 2 by 8 and
        // 4 by 4 feed the hash differently.
        for (const int32_t v : {d.x, d.y, d.width, d.height})
            mix32(v);
        mix(d.pixels.data(), d.pixels.size());
    }
    return h;
}
