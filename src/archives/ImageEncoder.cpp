// ImageEncoder: plans each row as one span of picture columns [s, e), then makes sure the
// reader's bounds come out as the picture's frame, then writes the row records.
//
// The reader draws a row span's 254 bytes exactly as pixels it never had, so a transparent
// pixel inside a row costs one plain byte instead of a masked group's two. Rows past the last
// record cost nothing: the reader gives them empty spans.
#include "ImageEncoder.h"

#include "ByteWriter.h"
#include "Exception.h"
#include "FSUspans.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint8_t transparent = 254;
constexpr int32_t max_kept = 255;  // the length byte of a row span
constexpr int32_t max_start = 255; // the x byte, taken modulo 256 from the item's left edge
constexpr int32_t min16 = -32768;
constexpr int32_t max16 = 32767;

enum class Kind : uint8_t {
    empty,      // x at the left edge, no groups: counts for nothing
    left_mark,  // x at the left edge, one masked group of nothing: makes left the frame's edge
    right_mark, // x at the right edge, no groups: makes right the frame's edge
    pixels,     // columns [s, e)
};

struct RowPlan {
    Kind kind = Kind::empty;
    int32_t s = 0;
    int32_t e = 0;
    // Stored 256 * shift columns right of where it is drawn: the reader draws a row at its x
    // modulo 256 from the item's left edge, so a row can reach a right edge past column 255.
    int32_t shift = 0;
};

[[noreturn]] void refuse(std::string_view name, const std::string& why) {
    throw Exception("Cannot encode image " + std::string(name) + ": " + why);
}

// A pixel row over [s, e) with s <= first drawn and e > last drawn, widened by up to 3
// transparent columns to whole plain groups where the frame and the row span allow; false when
// the span itself cannot be stored.
bool fit(int32_t s, int32_t e, int32_t width, RowPlan& plan) {
    if (s < 0 || s > max_start || e > width || e - s > max_kept) return false;
    const int32_t pad = (4 - (e - s) % 4) % 4;
    if (pad > 0 && e - s + pad <= max_kept) {
        if (e + pad <= width)
            e += pad;
        else if (s - pad >= 0)
            s -= pad;
    }
    plan = {Kind::pixels, s, e};
    return true;
}

class Planner {
public:
    // Rows `top` to `bottom` - 1 of the picture; the rows outside hold no pixels.
    Planner(std::string_view name, const IndexedPicture& picture, int32_t top, int32_t bottom)
        : name_(name), p_(picture), top_(top), height_(bottom - top), plans_(size_t(height_)) {}

    // The rows' spans and markers, keeping the frame's left and right edges where asked;
    // returns the number of row records to write.
    int32_t plan(bool keep_left, bool keep_right) {
        for (int32_t r = 0; r < height_; ++r)
            plan_row(r);
        const int32_t w = p_.width;
        const bool has_left = std::any_of(plans_.begin(), plans_.end(), [](const RowPlan& p) {
            return p.kind == Kind::pixels && p.s == 0;
        });
        if (keep_left && !has_left && height_ > 0) mark_left();
        // A width of 0 ends at the left edge, which the left mark reaches.
        const bool has_right = w == 0 || std::any_of(plans_.begin(), plans_.end(), [w](auto& p) {
                                   return p.kind == Kind::pixels && p.e == w;
                               });
        if (keep_right && !has_right && height_ > 0) mark_right();
        return records_;
    }

    const std::vector<RowPlan>& plans() const { return plans_; }

private:
    const uint8_t* line(int32_t r) const {
        return p_.pixels.data() + size_t(r + top_) * size_t(p_.width);
    }

    void plan_row(int32_t r) {
        const uint8_t* px = line(r);
        int32_t first = 0;
        while (first < p_.width && px[first] == transparent)
            ++first;
        if (first == p_.width) return; // empty
        int32_t last = p_.width - 1;
        while (px[last] == transparent)
            --last;
        if (last - first + 1 > max_kept)
            refuse(name_, "row " + std::to_string(r + top_) + " holds pixels from column " +
                              std::to_string(first) + " to column " + std::to_string(last) +
                              ", more than the 255 one row can hold.");
        if (!fit(std::min(first, max_start), last + 1, p_.width, plans_[size_t(r)]))
            refuse(name_, "row " + std::to_string(r + top_) + " has its last pixel at column " +
                              std::to_string(last) +
                              ", past column 509, the farthest a row reaches from the item's "
                              "left edge.");
        records_ = r + 1;
    }

    // An empty row before the last record, else the first row after it, else a pixel row
    // widened to column 0.
    void mark_left() {
        for (int32_t r = 0; r < records_; ++r)
            if (plans_[size_t(r)].kind == Kind::empty) {
                plans_[size_t(r)].kind = Kind::left_mark;
                return;
            }
        if (records_ < height_) {
            plans_[size_t(records_++)].kind = Kind::left_mark;
            return;
        }
        for (RowPlan& p : plans_)
            if (p.kind == Kind::pixels && fit(0, p.e, p_.width, p)) return;
        refuse(name_, "its left edge cannot be kept: every row holds pixels, none at column 0, "
                      "and none can reach it within 255 pixels.");
    }

    void mark_right() {
        for (int32_t r = 0; r < records_; ++r)
            if (plans_[size_t(r)].kind == Kind::empty) {
                plans_[size_t(r)].kind = Kind::right_mark;
                return;
            }
        if (records_ < height_) {
            plans_[size_t(records_++)].kind = Kind::right_mark;
            return;
        }
        // A pixel row widened to the last column; or the left mark made a row of transparent
        // pixels across the whole frame, which then keeps both edges.
        for (RowPlan& p : plans_)
            if ((p.kind == Kind::pixels && fit(p.s, p_.width, p_.width, p)) ||
                (p.kind == Kind::left_mark && fit(0, p_.width, p_.width, p)))
                return;
        // A pixel row stored 256 (or 512) columns further right, where it is drawn the same and
        // ends at the last column, its end widened by transparent pixels.
        for (RowPlan& p : plans_)
            if (p.kind == Kind::pixels && p.shift == 0 && (p.s > 0 || left_keepers() > 1))
                for (int32_t shift = 1; int64_t(p.s) + 256 * shift + (p.e - p.s) <= p_.width;
                     ++shift) {
                    const int32_t n = p_.width - 256 * shift - p.s;
                    if (n <= max_kept) {
                        p.e = p.s + n;
                        p.shift = shift;
                        return;
                    }
                }
        refuse(name_, "its right edge cannot be kept: every row holds pixels, none in the last "
                      "column, and none can reach it within 255 pixels.");
    }

    // The rows that make the reader's left edge the frame's: pixels from column 0, or the mark.
    int32_t left_keepers() const {
        return int32_t(std::count_if(plans_.begin(), plans_.end(), [](const RowPlan& p) {
            return p.kind == Kind::left_mark || (p.kind == Kind::pixels && p.s == 0 && !p.shift);
        }));
    }

    std::string_view name_;
    const IndexedPicture& p_;
    int32_t top_;
    int32_t height_;
    std::vector<RowPlan> plans_;
    int32_t records_ = 0; // rows 0 to records_ - 1 get a record
};

// The edge checks hold for the edges the image must keep; the others are the item's to keep.
void check_frame(std::string_view name, const IndexedPicture& p, PictureOrigin o, int32_t rows,
                 RowsKept kept) {
    if (p.width < 0 || p.height < 0 || p.pixels.size() != size_t(p.width) * size_t(p.height))
        refuse(name, "the picture's pixels do not match its size of " + std::to_string(p.width) +
                         " x " + std::to_string(p.height) + ".");
    if (rows > max16)
        refuse(name, "its " + std::to_string(rows) +
                         " rows are more than the 32767 an "
                         "image holds.");
    if (o.y < min16 || o.y > max16)
        refuse(name, "its top row " + std::to_string(o.y) + " lies outside -32768 to 32767.");
    if (o.x < min16 || int64_t(o.x) + p.width > max16)
        refuse(name, "its columns " + std::to_string(o.x) + " to " +
                         std::to_string(int64_t(o.x) + p.width) + " pass -32768 to 32767.");
    // The reader starts an image's left edge at column 256 and its right and bottom edges at 0.
    if (kept.left && rows > 0 && o.x > 256)
        refuse(name, "its left edge at column " + std::to_string(o.x) +
                         " lies right of column 256, where the reader starts every edge.");
    if (kept.right && rows > 0 && int64_t(o.x) + p.width < 0)
        refuse(name, "its right edge at column " + std::to_string(int64_t(o.x) + p.width) +
                         " lies left of column 0, where the reader starts every edge.");
    if (rows > 0 && kept.bottom == p.height && int64_t(o.y) + rows < 0)
        refuse(name, "its bottom edge at row " + std::to_string(int64_t(o.y) + rows) +
                         " lies above row 0, where the reader starts every edge.");
}

} // namespace

std::vector<uint8_t> ImageEncoder::unpack(std::string_view name, const IndexedPicture& picture,
                                          PictureOrigin origin) const {
    return unpack_rows(name, picture, origin, {0, picture.height, true, true});
}

std::vector<uint8_t> ImageEncoder::unpack_rows(std::string_view name, const IndexedPicture& picture,
                                               PictureOrigin origin, RowsKept kept) const {
    if (picture.width < 0 || picture.height < 0 ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
        refuse(name, "the picture's pixels do not match its size of " +
                         std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                         ".");
    if (kept.top < 0 || kept.bottom < kept.top || kept.bottom > picture.height)
        refuse(name, "its rows " + std::to_string(kept.top) + " to " + std::to_string(kept.bottom) +
                         " do not lie in the picture.");
    // Rows left out must hold nothing, or their pixels would be lost without a word.
    const auto outside = [&](size_t from, size_t to) {
        return std::any_of(picture.pixels.begin() + ptrdiff_t(from * size_t(picture.width)),
                           picture.pixels.begin() + ptrdiff_t(to * size_t(picture.width)),
                           [](uint8_t p) { return p != transparent; });
    };
    if (outside(0, size_t(kept.top)) || outside(size_t(kept.bottom), size_t(picture.height)))
        refuse(name, "it has pixels outside its rows " + std::to_string(kept.top) + " to " +
                         std::to_string(kept.bottom) + ".");
    const int32_t rows = kept.bottom - kept.top;
    const PictureOrigin top_left{origin.x, int32_t(int64_t(origin.y) + kept.top)};
    check_frame(name, picture, top_left, rows, kept);
    Planner planner(name, picture, kept.top, kept.bottom);
    const int32_t records = planner.plan(kept.left, kept.right);

    ByteWriter out(ByteWriter::default_limit, "image " + std::string(name));
    out.reserve(4 + size_t(records) * 12 + size_t(rows) * size_t(picture.width));
    out.i16(rows);
    out.i16(top_left.y);
    for (int32_t r = 0; r < records; ++r) {
        const RowPlan& plan = planner.plans()[size_t(r)];
        switch (plan.kind) {
        case Kind::empty:
            out.i16(origin.x);
            out.u16(0);
            break;
        case Kind::left_mark:
            out.i16(origin.x);
            out.u8(0);
            out.u8(1);
            out.fill(4, transparent);
            out.fill(4, 1);
            break;
        case Kind::right_mark:
            out.i16(origin.x + picture.width);
            out.u16(0);
            break;
        case Kind::pixels: {
            const int32_t n = plan.e - plan.s;
            const int32_t plain = n / 4, tail = n % 4;
            out.i16(origin.x + plan.s + 256 * plan.shift);
            out.u8(uint32_t(plain));
            out.u8(tail > 0 ? 1 : 0);
            const auto row = picture.pixels.subspan(
                size_t(r + kept.top) * size_t(picture.width) + size_t(plan.s), size_t(n));
            out.raw(row.first(size_t(4 * plain)));
            if (tail > 0) {
                // The last pixels drawn, the rest masked and so not stored by the reader.
                out.raw(row.subspan(size_t(4 * plain)));
                out.fill(size_t(4 - tail), transparent);
                out.fill(size_t(tail), 0);
                out.fill(size_t(4 - tail), 1);
            }
            break;
        }
        }
    }
    // A record of 4 bytes that ends the data is not read (the reader wants 5), so a right mark
    // written last gets one byte after it.
    if (records > 0 && planner.plans()[size_t(records - 1)].kind == Kind::right_mark) out.u8(0);
    return out.take();
}

std::vector<uint8_t> ImageEncoder::encode(std::string_view name, const IndexedPicture& picture,
                                          PictureOrigin origin) {
    return pack(name, unpack(name, picture, origin));
}

std::vector<uint8_t> ImageEncoder::pack(std::string_view name, const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> packed = lz_.encode(raw);
    if (packed.size() > size_t(max_packed))
        refuse(name, "it packs into " + std::to_string(packed.size()) +
                         " bytes, more than the 32767 an image table entry holds.");
    return packed;
}

ImageBounds ImageEncoder::bounds_of(std::span<const uint8_t> unpacked) {
    FSUimageHeader header{};
    if (unpacked.size() > size_t(INT32_MAX) ||
        !fsu_read_header(unpacked.data(), int32_t(unpacked.size()), &header))
        return {256, 0, 0, 0};
    const int32_t size = int32_t(unpacked.size());
    std::vector<uint8_t> spans(size_t(fsu_spans_room(unpacked.data(), size, header.rows)));
    const FSUrowSpans rows = fsu_convert_rows(unpacked.data(), size, header.rows, spans.data());
    return {rows.left, rows.right, header.y, header.y + std::max(header.rows, 0)};
}

PartEncoded ImageEncoder::encode_in_item(std::string_view name, const IndexedPicture& picture,
                                         PictureOrigin origin) {
    const ImageBounds frame{origin.x, int32_t(int64_t(origin.x) + picture.width), origin.y,
                            int32_t(int64_t(origin.y) + picture.height)};
    std::string refused;
    try {
        return {encode(name, picture, origin), frame, true, {}};
    } catch (const Exception& error) {
        refused = error.Message(); // tried again below over less of the frame
    }
    // Its own rows, when the frame is taller than an image holds; with each edge of the
    // frame kept where a row can keep it.
    int32_t top = 0, bottom = std::max(picture.height, 0);
    if (picture.height > max16) {
        const auto empty = [&](int32_t r) {
            const auto row =
                picture.pixels.subspan(size_t(r) * size_t(picture.width), size_t(picture.width));
            return std::all_of(row.begin(), row.end(), [](uint8_t p) { return p == transparent; });
        };
        if (picture.pixels.size() == size_t(picture.width) * size_t(picture.height)) {
            while (top < bottom && empty(top))
                ++top;
            while (bottom > top && empty(bottom - 1))
                --bottom;
            // Its top row must stay within what the image's y holds.
            top = std::clamp<int32_t>(int32_t(std::min<int64_t>(top, int64_t(max16) - origin.y)), 0,
                                      bottom);
        }
    }
    const bool keep[4][2] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (int k = 0; k < 4; ++k) {
        try {
            const std::vector<uint8_t> raw =
                unpack_rows(name, picture, origin, {top, bottom, keep[k][0], keep[k][1]});
            const ImageBounds got = bounds_of(raw);
            return {pack(name, raw), got, got == frame, refused};
        } catch (const Exception&) {
            if (k == 3) throw;
        }
    }
    return {}; // not reached
}
