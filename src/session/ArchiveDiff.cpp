/*
 * Compares two archives item by item and reports what was added, removed, renamed, moved, changed
 * or only packed differently. pair_items first matches the items of A with those of B; diff_sides
 * then walks A in order, and after it the items of B left without a partner. Names and packed
 * bytes are compared first, and images are drawn only where their bytes differ, because decoding
 * works on one loaded item per side. Findings go to a callback as they are made, or are gathered
 * into an ArchiveDiff, whose lines() puts them into words.
 */
#include "ArchiveDiff.h"

#include "DrawnArchive.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "ItemNames.h"
#include "ItemPairing.h"
#include "TBitmap.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string_view>

namespace {

// Background and shadow as the export's PNG gives them, so transparent, shadow and sprite
// pixels stay apart when two drawings are compared.
constexpr uint8_t background = 254;
constexpr uint8_t shadow = 253;

// One archive: its packed bytes for comparing, held once, and the reader of one item at a time
// for drawing.
struct Side {
    std::string path;
    DrawnArchive drawn;
    // Refers into `drawn`, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const PackedArchive& packed;
    FSUarchive* fsu = nullptr; // the loaded item's reader
    int32_t loaded = -1;

    explicit Side(const std::string& file)
        : path(file), drawn(file, "Cannot compare \"" + file + "\""), packed(drawn.packed) {}
    Side(const PackedBytes::Source& bytes, const std::string& file)
        : path(file), drawn(bytes, file, "Cannot compare \"" + file + "\""), packed(drawn.packed) {}

    // Makes `index` the item that `fsu` reads; asking for the loaded item again costs nothing. A
    // load replaces the previous item, so whatever is needed from that one has to be copied out
    // first, as side() does.
    void load(int32_t index) {
        if (loaded == index) return;
        // Cleared before the reader is asked, so that if it throws, this side does not claim to
        // hold an item and the next load() tries again.
        loaded = -1;
        fsu = &drawn.reader(index);
        loaded = index;
    }

    // The item's index and names, without decoding it.
    ItemSide named(int32_t index) const {
        ItemSide s;
        s.index = index;
        s.stored = std::string(packed.name(size_t(index)));
        s.name = shown_item_text(s.stored);
        return s;
    }

    // The same with the bounds and grouping, which need the item decoded.
    ItemSide side(int32_t index) {
        load(index);
        ItemSide s = named(index);
        s.bounds = {fsu->x_min, fsu->y_min, fsu->x_max, fsu->y_max};
        s.grouping = Grouping::of(*fsu);
        return s;
    }
};

// Same stored names and packed images: the same item, drawn the same, without decoding it.
bool same_item(const PackedArchive& a, size_t i, const PackedArchive& b, size_t j) {
    // The cheap tests come first. Image names are compared as well, since identical pictures under
    // a new image name still have to be reported.
    if (a.name(i) != b.name(j) || !same_packed_images(a, i, b, j)) return false;
    for (size_t k = 0; k < a.image_count(i); ++k)
        if (a.image_name(i, k) != b.image_name(j, k)) return false;
    return true;
}

// Compares the same seven fields that grouping_text prints. Keep the two in step: a field tested
// only here would give a "changed" line with nothing after the colon.
bool same_grouping(const Grouping& a, const Grouping& b) {
    return a.image_count == b.image_count && a.has_stand == b.has_stand &&
           a.stand_first == b.stand_first && a.stand_count == b.stand_count &&
           a.frame_count == b.frame_count && a.azimuth_count == b.azimuth_count &&
           a.slope_count == b.slope_count;
}

bool same_rect(const DiffRect& a, const DiffRect& b) {
    return a.x_min == b.x_min && a.y_min == b.y_min && a.x_max == b.x_max && a.y_max == b.y_max;
}

// Image `k` of both loaded items drawn and compared pixel by pixel in the frame both share.
void compare_drawings(Side& a, Side& b, int32_t k, int64_t max_pixels, ImageDiff& out) {
    // A frame too large to draw is named by the side whose own box is the larger.
    const auto box = [](const FSUarchive& f) {
        return std::max<int64_t>(0, int64_t(f.x_max) - f.x_min) *
               std::max<int64_t>(0, int64_t(f.y_max) - f.y_min);
    };
    // With boxes of equal size the label names B. It is used only in the message of the exception
    // that changed_pixels raises.
    const Side& large = box(*a.fsu) > box(*b.fsu) ? a : b;
    const PixelMask changed = changed_pixels(
        *a.fsu, *b.fsu, k, "\"" + large.path + "\": item #" + std::to_string(large.loaded + 1),
        max_pixels);
    const DiffRect& frame = changed.frame;
    const int64_t width = int64_t(frame.x_max) - frame.x_min;
    // Starts inside out, the minimum at the frame's far edge and the maximum at its near edge, so
    // the first changed pixel sets all four sides.
    DiffRect r{frame.x_max, frame.y_max, frame.x_min, frame.y_min};
    out.pixels = changed.pixels;
    for (size_t i = 0; i < changed.mask.size(); ++i) {
        if (!changed.mask[i]) continue;
        // The mask is stored row by row. With a frame starting at x -3, y 10 and 8 wide, i = 19 is
        // column 3 of row 2, the point x 0, y 12. An empty mask never gets here, so a width of
        // zero is not divided by.
        const int32_t x = int32_t(frame.x_min + int64_t(i) % width);
        const int32_t y = int32_t(frame.y_min + int64_t(i) / width);
        // The maximum is one past the last changed pixel, as in the frame: a single pixel at x 4,
        // y 7 gives x 4..5, y 7..8.
        r = {std::min(r.x_min, x), std::min(r.y_min, y), std::max(r.x_max, x + 1),
             std::max(r.y_max, y + 1)};
    }
    out.kind = out.pixels == 0 ? ImageDiff::repacked : ImageDiff::changed;
    if (out.pixels > 0) out.rect = r;
}

// Fills in the differences of two paired items, whose names, bounds and grouping the caller has
// already set. Images are matched by position, not by name: with 5 images in A and 3 in B, the
// images at 3 and 4 count as removed, even if the one taken out stood at the front.
void compare_items(Side& a, Side& b, int64_t max_pixels, ItemDiff& item) {
    const PackedArchive& table_a = a.packed;
    const PackedArchive& table_b = b.packed;
    const size_t i = size_t(item.a.index), j = size_t(item.b.index);
    item.bounds_changed = !same_rect(item.a.bounds, item.b.bounds);
    item.grouping_changed = !same_grouping(item.a.grouping, item.b.grouping);
    const size_t count_a = table_a.image_count(i), count_b = table_b.image_count(j);
    for (size_t k = 0; k < std::max(count_a, count_b); ++k) {
        ImageDiff image;
        image.index = int32_t(k);
        image.stored = k < count_a ? table_a.image_name(i, k) : table_b.image_name(j, k);
        image.name = shown_image_text(image.stored);
        if (k >= count_b) {
            image.kind = ImageDiff::removed;
        } else if (k >= count_a) {
            image.kind = ImageDiff::added;
        } else {
            const std::string_view b_stored = table_b.image_name(j, k);
            image.name_changed = image.stored != b_stored;
            if (image.name_changed) image.b_stored = b_stored;
            const std::span<const uint8_t> packed_a = table_a.packed(i, k);
            const std::span<const uint8_t> packed_b = table_b.packed(j, k);
            if (std::equal(packed_a.begin(), packed_a.end(), packed_b.begin(), packed_b.end())) {
                // Identical: rows hold item coordinates, so the drawing is the same too.
                if (!image.name_changed) continue;
            } else {
                // diff_sides has already loaded both items through side(), so these calls normally
                // return at once; they keep the drawing below right for a caller that has not.
                a.load(item.a.index);
                b.load(item.b.index);
                compare_drawings(a, b, int32_t(k), max_pixels, image);
            }
        }
        item.images.push_back(image);
    }
    // An image that is only repacked does not make the item changed, but a new image name does,
    // even when the drawing is the same.
    bool changed = item.bounds_changed || item.grouping_changed || item.stored_changed;
    bool repacked = false;
    for (const ImageDiff& image : item.images) {
        changed = changed || image.name_changed ||
                  (image.kind != ImageDiff::repacked && image.kind != ImageDiff::identical);
        repacked = repacked || image.kind == ImageDiff::repacked;
    }
    // A kind set by the caller, such as renamed, stays; the differences found are then told by the
    // flags and the image list. Otherwise a real change outranks a repacking: one changed image
    // among ten repacked ones makes the item changed.
    if (item.kind == ItemDiff::same)
        item.kind = changed ? ItemDiff::changed : repacked ? ItemDiff::repacked : ItemDiff::same;
}

// For every item of A, whether it is moved: paired, and outside a longest run of pairs whose B
// indices rise with A's.
std::vector<bool> moved_items(const std::vector<int32_t>& partner) {
    std::vector<size_t> pairs; // the items of A that have a partner
    for (size_t i = 0; i < partner.size(); ++i)
        if (partner[i] >= 0) pairs.push_back(i);
    const size_t n = pairs.size();
    // tails[t] is the pair that ends the best run of t + 1 pairs so far; before[i] is the pair
    // preceding i in its run, with n meaning none.
    std::vector<size_t> tails, before(n, n);
    for (size_t i = 0; i < n; ++i) {
        const int32_t key = partner[pairs[i]];
        // The partners of the pairs in `tails` rise from front to back, which is what lets
        // lower_bound search it.
        const auto at = std::lower_bound(tails.begin(), tails.end(), key, [&](size_t t, int32_t v) {
            return partner[pairs[t]] < v;
        });
        const size_t place = size_t(at - tails.begin());
        if (place > 0) before[i] = tails[place - 1];
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(n, false);
    // `tails` itself is not the run, since later pairs may have overwritten its entries. The run
    // is read backwards from its last pair through `before` until n ends it.
    for (size_t i = tails.empty() ? n : tails.back(); i < n; i = before[i])
        kept[i] = true;
    std::vector<bool> moved(partner.size(), false);
    for (size_t i = 0; i < n; ++i)
        moved[pairs[i]] = !kept[i];
    return moved;
}

std::string rect_text(const DiffRect& r) {
    return "x " + std::to_string(r.x_min) + ".." + std::to_string(r.x_max) + ", y " +
           std::to_string(r.y_min) + ".." + std::to_string(r.y_max);
}

// Items are numbered from 1 in text and from 0 in the code: index 0 reads "#1".
std::string label(const ItemSide& side) {
    return "#" + std::to_string(side.index + 1) + " " + side.name;
}

// Names only the fields that differ, for example "image_count 8 -> 16, frame_count 1 -> 2"; equal
// groupings give an empty string.
std::string grouping_text(const Grouping& a, const Grouping& b) {
    std::string out;
    auto field = [&](const char* name, int32_t x, int32_t y) {
        if (x != y)
            out += (out.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(x) +
                   " -> " + std::to_string(y);
    };
    field("image_count", a.image_count, b.image_count);
    field("has_stand", a.has_stand, b.has_stand);
    field("stand_first", a.stand_first, b.stand_first);
    field("stand_count", a.stand_count, b.stand_count);
    field("frame_count", a.frame_count, b.frame_count);
    field("azimuth_count", a.azimuth_count, b.azimuth_count);
    field("slope_count", a.slope_count, b.slope_count);
    return out;
}

} // namespace

// Takes a point in item coordinates, the same ones the frame is in. The frame test has to come
// first, because the index below is within the mask only for points inside the frame.
bool PixelMask::differs(int32_t x, int32_t y) const {
    if (x < frame.x_min || y < frame.y_min || x >= frame.x_max || y >= frame.y_max) return false;
    const int64_t width = int64_t(frame.x_max) - frame.x_min;
    return mask[size_t((int64_t(y) - frame.y_min) * width + (int64_t(x) - frame.x_min))] != 0;
}

// Draws image `k` of the items both readers hold and marks where they differ, over the smallest
// frame that covers both bounds. What is compared are 8-bit palette indices, so two entries of the
// same colour still count as different.
PixelMask changed_pixels(FSUarchive& a, FSUarchive& b, int32_t k, const std::string& b_label,
                         int64_t max_pixels) {
    PixelMask out;
    out.frame = {std::min(a.x_min, b.x_min), std::min(a.y_min, b.y_min), std::max(a.x_max, b.x_max),
                 std::max(a.y_max, b.y_max)};
    const DiffRect& frame = out.frame;
    const int64_t width = std::max<int64_t>(0, int64_t(frame.x_max) - frame.x_min);
    const int64_t height = std::max<int64_t>(0, int64_t(frame.y_max) - frame.y_min);
    // Without an area there is nothing to draw, and going on would divide by a width of zero
    // below.
    if (width == 0 || height == 0) {
        out.frame = {};
        return out;
    }
    // Divided rather than multiplied, so huge bounds cannot wrap.
    if (height > max_pixels / width)
        throw Exception("Cannot compare " + b_label + " is too large to draw (" +
                        std::to_string(width) + " x " + std::to_string(height) + ")");
    TBitmap drawn_a, drawn_b;
    drawn_a.SetPixelFormat(pf8bit);
    drawn_b.SetPixelFormat(pf8bit);
    a.render(k, &drawn_a, 0, background, shadow);
    b.render(k, &drawn_b, 0, background, shadow);
    // Looks up a point in item coordinates; each bitmap starts at its own item's x_min and y_min.
    // Outside its bitmap an item counts as background, so bounds that grew without new sprite
    // pixels give no difference: with A 10 wide and B 12 wide from the same x_min, column 11
    // differs only if B drew something there.
    auto pixel = [](const FSUarchive& fsu, const TBitmap& bitmap, int64_t x, int64_t y) {
        const int64_t col = x - fsu.x_min, row = y - fsu.y_min;
        if (col < 0 || row < 0 || col >= bitmap.Width() || row >= bitmap.Height())
            return background;
        return bitmap.ScanLine(int32_t(row))[col];
    };
    out.mask.assign(size_t(width * height), 0);
    size_t i = 0;
    for (int64_t y = frame.y_min; y < frame.y_max; ++y)
        for (int64_t x = frame.x_min; x < frame.x_max; ++x, ++i)
            if (pixel(a, drawn_a, x, y) != pixel(b, drawn_b, x, y)) {
                out.mask[i] = 1;
                ++out.pixels;
            }
    return out;
}

// A renamed item gives false even if its pixels are equal, and so does one that only changed its
// place.
bool ItemDiff::draws_same() const {
    return (kind == same || kind == repacked) && !moved;
}

// True for an empty list too: items without a difference are not reported, so no items means
// nothing to tell.
bool ArchiveDiff::draws_same() const {
    return std::all_of(items.begin(), items.end(), [](const ItemDiff& item) {
        return item.draws_same();
    });
}

std::vector<std::string> ArchiveDiff::lines() const {
    std::vector<std::string> out;
    for (const ItemDiff& item : items)
        item.lines(out);
    return out;
}

// Added and removed items have only one side filled, so they end after one line. A renamed item
// goes on, as it may also have moved or changed, and each finding gets its own line.
void ItemDiff::lines(std::vector<std::string>& out) const {
    const ItemDiff& item = *this;
    switch (item.kind) {
    case ItemDiff::added:
        out.push_back("added " + label(item.b));
        return;
    case ItemDiff::removed:
        out.push_back("removed " + label(item.a));
        return;
    case ItemDiff::renamed:
        out.push_back("renamed " + label(item.a) + " -> " + label(item.b));
        break;
    default:
        break;
    }
    if (item.moved)
        out.push_back("moved " + label(item.a) + " -> #" + std::to_string(item.b.index + 1));
    const std::string who = label(item.a);
    if (item.stored_changed)
        out.push_back("changed " + who + ": stored name " + stored_text(item.a.stored) +
                      " -> " + stored_text(item.b.stored));
    if (item.bounds_changed)
        out.push_back("changed " + who + ": bounds " + rect_text(item.a.bounds) + " -> " +
                      rect_text(item.b.bounds));
    if (item.grouping_changed)
        out.push_back("changed " + who + ": " +
                      grouping_text(item.a.grouping, item.b.grouping));
    for (const ImageDiff& image : item.images) {
        const std::string what =
            who + " image #" + std::to_string(image.index + 1) + " " + image.name;
        // Two stored names can be shown alike. Then "renamed" would print the same name twice, so
        // the stored forms are given instead. This line comes in addition to the one about the
        // drawing below.
        if (image.name_changed) {
            const std::string b_name = shown_image_text(image.b_stored);
            out.push_back(b_name != image.name ? "renamed " + what + " -> " + b_name
                                               : "changed " + what + ": stored name " +
                                                     stored_text(image.stored) + " -> " +
                                                     stored_text(image.b_stored));
        }
        switch (image.kind) {
        case ImageDiff::repacked:
            out.push_back("repacked " + what + " (drawn the same)");
            break;
        case ImageDiff::changed:
            out.push_back("changed " + what + ": " + std::to_string(image.pixels) +
                          (image.pixels == 1 ? " pixel in " : " pixels in ") +
                          rect_text(image.rect));
            break;
        case ImageDiff::added:
            out.push_back("added " + what);
            break;
        case ImageDiff::removed:
            out.push_back("removed " + what);
            break;
        case ImageDiff::identical:
            break;
        }
    }
}

namespace {

// Every reported item to `report`, as it is found; the partners.
std::vector<int32_t> diff_sides(Side& a, Side& b, int64_t max_pixels, const ItemReport& report) {
    const size_t count_a = a.packed.size(), count_b = b.packed.size();
    ItemPairing pairing = pair_items(a.packed, b.packed);
    const std::vector<bool> moved = moved_items(pairing.partner);

    // Only the items reported are made, and only those that differ are decoded.
    for (size_t i = 0; i < count_a; ++i) {
        ItemDiff item;
        item.moved = moved[i];
        const int32_t j = pairing.partner[i];
        if (j < 0) {
            item.kind = ItemDiff::removed;
            item.a = a.side(int32_t(i));
        } else if (same_item(a.packed, i, b.packed, size_t(j))) {
            if (!item.moved) continue;
            item.a = a.side(int32_t(i));
            item.b = b.side(j);
        } else {
            item.a = a.side(int32_t(i));
            item.b = b.side(j);
            // Has to be set before compare_items, which replaces the kind only while it is `same`.
            if (pairing.how[i] == ItemPairing::images) item.kind = ItemDiff::renamed;
            item.stored_changed = pairing.how[i] == ItemPairing::shown;
            compare_items(a, b, max_pixels, item);
            // Repacked items are still reported; only those in which compare_items found nothing
            // at all are dropped, unless they moved.
            if (item.kind == ItemDiff::same && !item.moved) continue;
        }
        // The partners are a member of a local, which a plain return would copy, hence the move.
        if (!report(item)) return std::move(pairing.partner);
    }
    for (size_t j = 0; j < count_b; ++j)
        if (!pairing.paired_b[j]) {
            ItemDiff item;
            item.kind = ItemDiff::added;
            item.b = b.side(int32_t(j));
            if (!report(item)) break;
        }
    return std::move(pairing.partner);
}

// Collects the whole difference by never asking to stop. The callback may move the item out,
// because diff_sides does not use it again after reporting it.
ArchiveDiff gathered(Side& a, Side& b, int64_t max_pixels) {
    ArchiveDiff diff;
    diff.partners = diff_sides(a, b, max_pixels, [&](ItemDiff& item) {
        diff.items.push_back(std::move(item));
        return true;
    });
    return diff;
}

} // namespace

ArchiveDiff diff_archives(const std::string& path_a, const std::string& path_b,
                          int64_t max_pixels) {
    Side a(path_a), b(path_b);
    return gathered(a, b, max_pixels);
}

// Here B comes from `bytes_b`, and `path_b` is the name it goes by in error messages.
ArchiveDiff diff_archives(const std::string& path_a, const PackedBytes::Source& bytes_b,
                          const std::string& path_b, int64_t max_pixels) {
    Side a(path_a), b(bytes_b, path_b);
    return gathered(a, b, max_pixels);
}

ArchiveDiff diff_archives(const PackedBytes::Source& bytes_a, const std::string& path_a,
                          const PackedBytes::Source& bytes_b, const std::string& path_b,
                          int64_t max_pixels) {
    Side a(bytes_a, path_a), b(bytes_b, path_b);
    return gathered(a, b, max_pixels);
}

// Hands the items over one at a time instead of keeping them, so a caller can show them as they
// are found or stop early by returning false.
std::vector<int32_t> diff_archives(const std::string& path_a, const std::string& path_b,
                                   const ItemReport& report, int64_t max_pixels) {
    Side a(path_a), b(path_b);
    return diff_sides(a, b, max_pixels, report);
}
