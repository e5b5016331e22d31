// Comparison: B is drawn with A's settings and A's palette, so that a difference on screen is a
// difference of the archives, never of the set-up.
#include "Comparison.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "FSUfile.h"
#include "ItemNames.h"
#include "TBitmap.h"
#include "Text.h"
#include "UnitsPal.h"

#include <filesystem>

// Without shared bytes the diff reads A from its path.
void Comparison::open(const std::string& path_a, const std::string& path_b) {
    open_bytes(nullptr, path_a, path_b);
}

void Comparison::open(const Session& main, const std::string& path_a, const std::string& path_b) {
    open_bytes(main.file_bytes(), path_a, path_b);
}

// Opens B first and the diff second, and sets `open_` last, so a throw at any point leaves the
// comparison closed.
void Comparison::open_bytes(const PackedBytes::Source& a, const std::string& path_a,
                            const std::string& path_b) {
    close();
    // B is read once, for the second archive shown and for the diff.
    const PackedBytes::Source b = FSUfile(path_b).whole(); // its message names the file
    second_.adopt_archive(std::make_unique<FSUarchive>(b, path_b));
    try {
        diff_ = a ? diff_archives(a, path_a, b, path_b) // so do these
                  : diff_archives(path_a, b, path_b);
    } catch (...) {
        // B's archive is already held by `second_` when the diff fails, so it has to be let go
        // before the error goes on.
        close();
        throw;
    }
    // Stays empty when A was read from its path; view() then finds no match with the session's
    // bytes and counts the pixels itself.
    a_bytes_ = a;
    file_b_ = std::filesystem::path(path_b).filename().string();
    open_ = true;
}

// Resetting `item_b_` matters for follow(): a partner index left from an earlier archive could
// equal the new one, and the new item would not be loaded.
void Comparison::close() {
    second_.close_archive();
    diff_ = {};
    a_bytes_.reset();
    file_b_.clear();
    open_ = false;
    item_b_ = -1;
}

int32_t Comparison::follow(int32_t item) {
    const int32_t partner =
        item >= 0 && size_t(item) < diff_.partners.size() ? diff_.partners[size_t(item)] : -1;
    // Does nothing when the partner is already loaded, so it can be called again for the same item
    // at little cost.
    if (partner != item_b_) {
        // Forgotten before loading, so a failed load leaves no partner rather than the old one,
        // and the next call tries again.
        item_b_ = -1;
        if (partner >= 0 && second_.archive() && second_.load_item(partner) == 0)
            item_b_ = partner;
    }
    return item_b_;
}

const ItemDiff* Comparison::item_diff(int32_t item) const {
    for (const ItemDiff& d : diff_.items)
        if (d.a.index == item) return &d;
    return nullptr;
}

bool Comparison::image_differs(int32_t item, int32_t index) const {
    if (item < 0 || size_t(item) >= diff_.partners.size()) return false;
    if (diff_.partners[size_t(item)] < 0) return true; // nothing to compare it with
    // An item without a diff entry counts as drawn the same, and so does an image that was merely
    // repacked.
    const ItemDiff* d = item_diff(item);
    if (!d) return false;
    // An added image's index counts in B; the item's own images are A's.
    for (const ImageDiff& image : d->images)
        if (image.index == index && image.kind != ImageDiff::repacked &&
            image.kind != ImageDiff::added)
            return true;
    return false;
}

// Expects follow() to have been called for this same item, as the picture comes from the partner
// loaded there, and `main` to have the item loaded when pixels must be compared. Each early return
// leaves the picture empty and gives the reason in the note.
Comparison::View Comparison::view(const Session& main, int32_t item, int32_t image, bool mark) {
    View out;
    FSUarchive* b = second_.archive();
    if (item < 0) {
        out.note = "No item shown.";
        return out;
    }
    if (!b) {
        out.note = "The second archive could not be read.";
        return out;
    }
    if (item_b_ < 0) {
        const FSUarchive* a = main.archive();
        out.note = (a ? narrow(widen(a->item_name(item))) : "#" + std::to_string(item + 1)) +
                   " is not in " + file_b_ + ".";
        return out;
    }
    if (image < 0 || image >= b->image_count || !main.palette()) {
        out.note = "Item #" + std::to_string(item_b_ + 1) + " has no such image here.";
        return out;
    }
    // Copied at each call, before the drawing, so that a change of settings in the main session
    // shows in B as well.
    second_.settings = main.settings;
    TBitmap bitmap;
    // If the drawing fails, `rgba` stays empty and the note is still made below.
    if (second_.render(image, bitmap) == 0 && bitmap.Width() > 0 && bitmap.Height() > 0) {
        main.palette()->apply(&bitmap);
        out.width = bitmap.Width();
        out.height = bitmap.Height();
        out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
        for (int32_t y = 0; y < out.height; ++y) {
            const uint8_t* in = bitmap.ScanLine(y);
            uint8_t* to = out.rgba.data() + size_t(y) * size_t(out.width) * 4;
            for (int32_t x = 0; x < out.width; ++x, to += 4) {
                // Each byte of the row is an index into the colour table, which the main session's
                // palette has just filled.
                const PALETTEENTRY& c = bitmap.ColorTable()[in[x]];
                to[0] = c.red;
                to[1] = c.green;
                to[2] = c.blue;
                to[3] = 255;
            }
        }
    }
    const bool drawn_same = !image_differs(item, image);
    FSUarchive* a = main.archive();
    const std::shared_ptr<const std::vector<uint8_t>> shown = main.file_bytes();
    const ImageDiff* counted = nullptr;
    // The same shared buffer, not merely equal contents, shows that the diff's counts still hold.
    // Marking needs to know which pixels differ, so it cannot use a bare count.
    if (!mark && shown && a_bytes_.lock() == shown)
        if (const ItemDiff* d = item_diff(item))
            for (const ImageDiff& i : d->images)
                if (i.index == image && i.kind != ImageDiff::added) counted = &i;
    if (counted && !out.rgba.empty() && !drawn_same) {
        out.pixels = counted->pixels; // the diff drew these very images to count them
    } else if (!out.rgba.empty() && !drawn_same && a && a->image_count > image) {
        try {
            const PixelMask mask = changed_pixels(*a, *b, image, "the image");
            out.pixels = mask.pixels;
            // The mask counts in unzoomed coordinates from the item's x_min and y_min. At zoom 2,
            // screen columns 6 and 7 both give x_min + 3, so one changed pixel is marked as a
            // block of two by two.
            const int32_t zoom = second_.settings.zoom ? 2 : 1;
            // With `mark` off the loop ends at once, and only the count is taken from the mask.
            for (int32_t y = 0; mark && y < out.height; ++y)
                for (int32_t x = 0; x < out.width; ++x)
                    if (mask.differs(b->x_min + x / zoom, b->y_min + y / zoom)) {
                        uint8_t* to = out.rgba.data() + (size_t(y) * size_t(out.width) + x) * 4;
                        // 0xff00ff is split into red 255, green 0 and blue 255; alpha keeps the
                        // 255 set above.
                        to[0] = uint8_t(mark_colour >> 16);
                        to[1] = uint8_t(mark_colour >> 8);
                        to[2] = uint8_t(mark_colour);
                    }
        } catch (const Exception&) {
            // The picture is still shown when the comparison fails; -1 makes the note say
            // "changed." without a number.
            out.pixels = -1;
        }
    }
    const FSUimage* named = nullptr;
    b->get_image(image, &named);
    out.note = "Item #" + std::to_string(item_b_ + 1) + ", image " +
               (named ? image_display_name(named->name) : std::string()) + ": ";
    // A count of 1 gives "1 changed pixel."; 0 or -1 on an image the diff calls different gives
    // plain "changed."
    if (drawn_same)
        out.note += "drawn the same.";
    else if (out.pixels > 0)
        out.note += std::to_string(out.pixels) + " changed pixel" + (out.pixels == 1 ? "" : "s") + ".";
    else
        out.note += "changed.";
    return out;
}
