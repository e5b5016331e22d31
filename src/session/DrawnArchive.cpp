// DrawnArchive: the packed items, the reader decoding one item at a time with the drawings of
// its images asked for so far, and the shared rules over them.
#include "DrawnArchive.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "FSUbuilder.h"
#include "FSUfile.h"

#include <algorithm>
#include <climits>

DrawnArchive::DrawnArchive(const std::string& path, const std::string& context)
    : DrawnArchive(FSUfile(path).whole(), path, context) {} // its messages name the file

DrawnArchive::DrawnArchive(std::span<const uint8_t> bytes, const std::string& name,
                           const std::string& context)
    : DrawnArchive(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()), name,
                   context) {}

DrawnArchive::DrawnArchive(const PackedBytes::Source& file, const std::string& name,
                           const std::string& context)
    : context_(context), fsu_(std::make_unique<FSUarchive>(file, name)) {
    packed = FSUbuilder::read_packed(file, context);
}

DrawnArchive::~DrawnArchive() = default;

const ImageDrawing& DrawnArchive::drawing(int32_t j, size_t k) {
    load(j, k);
    if (!drawings_[k])
        drawings_[k] =
            image_drawing(*fsu_, int32_t(k), context_ + ": item #" + std::to_string(j + 1));
    return *drawings_[k];
}

std::array<int32_t, 4> DrawnArchive::extent(int32_t j, size_t k) {
    load(j, k);
    const FSUimage& image = fsu_->images[k];
    return {image.y, image.y + image.rows, image.left, image.right};
}

FSUarchive& DrawnArchive::reader(int32_t j) {
    if (loaded_ != j) {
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
    if (k >= drawings_.size())
        throw Exception(context_ + ": item #" + std::to_string(j + 1) + " is damaged");
}

bool same_drawn_image(DrawnArchive& a, int32_t i, DrawnArchive& b, int32_t j, size_t k) {
    const FSUwriter::Image& x = a.item(i).images[k];
    const FSUwriter::Image& y = b.item(j).images[k];
    if (x.name != y.name) return false;
    if (x.packed == y.packed) return true;
    if (&a == &b) { // one decoded item at a time: the first drawing is kept
        const ImageDrawing first = a.drawing(i, k);
        return first == b.drawing(j, k);
    }
    return a.drawing(i, k) == b.drawing(j, k);
}

bool same_drawn_item(DrawnArchive& a, int32_t i, DrawnArchive& b, int32_t j) {
    const FSUwriter::Item& x = a.item(i);
    const FSUwriter::Item& y = b.item(j);
    if (x.name != y.name || x.images.size() != y.images.size()) return false;
    for (size_t k = 0; k < x.images.size(); ++k)
        if (!same_drawn_image(a, i, b, j, k)) return false;
    return true;
}

namespace {

// The item's bounds as the reader gathers them from its images' extents.
struct Bounds {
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
    const size_t common = std::min(out.images.size(), base.item(i).images.size());
    std::vector<bool> kept(out.images.size(), false);
    for (size_t k = 0; k < common; ++k)
        kept[k] = same_drawn_image(from, j, base, i, k);
    if (std::find(kept.begin(), kept.end(), true) == kept.end()) return out;
    Bounds mixed, wanted;
    for (size_t k = 0; k < out.images.size(); ++k) {
        const std::array<int32_t, 4> own = from.extent(j, k);
        wanted.add(own);
        mixed.add(kept[k] ? base.extent(i, k) : own);
    }
    if (!(mixed == wanted)) return out;
    for (size_t k = 0; k < out.images.size(); ++k)
        if (kept[k]) out.images[k] = base.item(i).images[k];
    return out;
}

uint64_t item_drawing_hash(DrawnArchive& a, int32_t j) {
    uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&h](const uint8_t* bytes, size_t n) {
        for (size_t b = 0; b < n; ++b) {
            h ^= bytes[b];
            h *= 0x100000001b3ull;
        }
    };
    const auto mix32 = [&mix](int64_t v) {
        const uint8_t le[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        mix(le, 4);
    };
    const auto mix_name = [&mix](const std::string& name, size_t width) {
        std::string padded = name.substr(0, width);
        padded.resize(width, '\0');
        mix(reinterpret_cast<const uint8_t*>(padded.data()), width);
    };
    const FSUwriter::Item& item = a.item(j);
    mix_name(item.name, 5);
    mix32(int64_t(item.images.size()));
    for (size_t k = 0; k < item.images.size(); ++k) {
        mix_name(item.images[k].name, 3);
        const ImageDrawing& d = a.drawing(j, k);
        for (const int32_t v : {d.x, d.y, d.width, d.height})
            mix32(v);
        mix(d.pixels.data(), d.pixels.size());
    }
    return h;
}
