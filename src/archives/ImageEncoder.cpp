// ImageEncoder: plans each row as one span of picture columns [s, e), then makes sure the
// reader's bounds come out as the picture's frame, then writes the row records.
//
// The reader draws a row span's 254 bytes exactly as pixels it never had, so a transparent
// pixel inside a row costs one plain byte instead of a masked group's two. Rows past the last
// record cost nothing: the reader gives them empty spans.
#include "ImageEncoder.h"

#include "ByteWriter.h"
#include "Exception.h"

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
    Planner(std::string_view name, const IndexedPicture& picture)
        : name_(name), p_(picture), plans_(size_t(picture.height)) {}

    // The rows' spans and markers; returns the number of row records to write.
    int32_t plan() {
        for (int32_t r = 0; r < p_.height; ++r)
            plan_row(r);
        const int32_t w = p_.width;
        const bool has_left = std::any_of(plans_.begin(), plans_.end(), [](const RowPlan& p) {
            return p.kind == Kind::pixels && p.s == 0;
        });
        if (!has_left && p_.height > 0) mark_left();
        // A width of 0 ends at the left edge, which the left mark reaches.
        const bool has_right = w == 0 || std::any_of(plans_.begin(), plans_.end(), [w](auto& p) {
                                   return p.kind == Kind::pixels && p.e == w;
                               });
        if (!has_right && p_.height > 0) mark_right();
        return records_;
    }

    const std::vector<RowPlan>& plans() const { return plans_; }

private:
    const uint8_t* line(int32_t r) const { return p_.pixels.data() + size_t(r) * size_t(p_.width); }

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
            refuse(name_, "row " + std::to_string(r) + " holds pixels from column " +
                              std::to_string(first) + " to column " + std::to_string(last) +
                              ", more than the 255 one row can hold.");
        if (!fit(std::min(first, max_start), last + 1, p_.width, plans_[size_t(r)]))
            refuse(name_, "row " + std::to_string(r) + " has its last pixel at column " +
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
        if (records_ < p_.height) {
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
        if (records_ < p_.height) {
            plans_[size_t(records_++)].kind = Kind::right_mark;
            return;
        }
        // A pixel row widened to the last column; or the left mark made a row of transparent
        // pixels across the whole frame, which then keeps both edges.
        for (RowPlan& p : plans_)
            if ((p.kind == Kind::pixels && fit(p.s, p_.width, p_.width, p)) ||
                (p.kind == Kind::left_mark && fit(0, p_.width, p_.width, p)))
                return;
        refuse(name_, "its right edge cannot be kept: every row holds pixels, none in the last "
                      "column, and none can reach it within 255 pixels.");
    }

    std::string_view name_;
    const IndexedPicture& p_;
    std::vector<RowPlan> plans_;
    int32_t records_ = 0; // rows 0 to records_ - 1 get a record
};

void check_frame(std::string_view name, const IndexedPicture& p, PictureOrigin o) {
    if (p.width < 0 || p.height < 0 || p.pixels.size() != size_t(p.width) * size_t(p.height))
        refuse(name, "the picture's pixels do not match its size of " + std::to_string(p.width) +
                         " x " + std::to_string(p.height) + ".");
    if (p.height > max16)
        refuse(name, "its " + std::to_string(p.height) +
                         " rows are more than the 32767 an "
                         "image holds.");
    if (o.y < min16 || o.y > max16)
        refuse(name, "its top row " + std::to_string(o.y) + " lies outside -32768 to 32767.");
    if (o.x < min16 || int64_t(o.x) + p.width > max16)
        refuse(name, "its columns " + std::to_string(o.x) + " to " +
                         std::to_string(int64_t(o.x) + p.width) + " pass -32768 to 32767.");
    // The reader starts an image's left edge at column 256 and its right and bottom edges at 0.
    if (p.height > 0 && o.x > 256)
        refuse(name, "its left edge at column " + std::to_string(o.x) +
                         " lies right of column 256, where the reader starts every edge.");
    if (p.height > 0 && int64_t(o.x) + p.width < 0)
        refuse(name, "its right edge at column " + std::to_string(int64_t(o.x) + p.width) +
                         " lies left of column 0, where the reader starts every edge.");
    if (int64_t(o.y) + p.height < 0)
        refuse(name, "its bottom edge at row " + std::to_string(int64_t(o.y) + p.height) +
                         " lies above row 0, where the reader starts every edge.");
}

} // namespace

std::vector<uint8_t> ImageEncoder::unpack(std::string_view name, const IndexedPicture& picture,
                                          PictureOrigin origin) const {
    check_frame(name, picture, origin);
    Planner planner(name, picture);
    const int32_t records = planner.plan();

    ByteWriter out(ByteWriter::default_limit, "image " + std::string(name));
    out.reserve(4 + size_t(records) * 12 + picture.pixels.size());
    out.i16(picture.height);
    out.i16(origin.y);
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
            out.i16(origin.x + plan.s);
            out.u8(uint32_t(plain));
            out.u8(tail > 0 ? 1 : 0);
            const auto row = picture.pixels.subspan(
                size_t(r) * size_t(picture.width) + size_t(plan.s), size_t(n));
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
    std::vector<uint8_t> packed = lz_.encode(unpack(name, picture, origin));
    if (packed.size() > size_t(max_packed))
        refuse(name, "it packs into " + std::to_string(packed.size()) +
                         " bytes, more than the 32767 an image table entry holds.");
    return packed;
}
