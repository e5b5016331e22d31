#include "ColourMatch.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr uint8_t transparent = 254;
// The PNG export's shadow entry, whose colour depends on the export's shadow settings.
constexpr size_t shadow_entry = 253;

uint32_t key(const Rgba& c) {
    return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
}

Rgba rgba(const PALETTEENTRY& c, uint8_t alpha) {
    return {c.red, c.green, c.blue, alpha};
}

} // namespace

ColourMatch ColourMatch::for_png(const std::array<PALETTEENTRY, ColorPalette::entry_count>& colours,
                                 const std::array<uint8_t, ColorPalette::entry_count>& alpha) {
    ColourMatch m;
    for (int n = 0; n < ColorPalette::entry_count; ++n) {
        m.own_[size_t(n)] = rgba(colours[size_t(n)], alpha[size_t(n)]);
        m.entry_[size_t(n)] = n != transparent;
    }
    m.alpha_zero_transparent_ = true;
    return m;
}

ColourMatch
ColourMatch::for_bmp(const std::array<PALETTEENTRY, ColorPalette::entry_count>& colours) {
    ColourMatch m;
    for (int n = 0; n < ColorPalette::entry_count; ++n) {
        m.own_[size_t(n)] = rgba(colours[size_t(n)], 255);
        m.entry_[size_t(n)] = true;
    }
    return m;
}

bool ColourMatch::own_table(const std::vector<Rgba>& table) const {
    if (table.size() != own_.size()) return false;
    for (size_t n = 0; n < own_.size(); ++n)
        if (table[n] != own_[n] && !(alpha_zero_transparent_ && n == shadow_entry)) return false;
    return true;
}

std::optional<uint8_t> ColourMatch::exact(const Rgba& colour, int32_t had) const {
    if (alpha_zero_transparent_ && colour[3] == 0) return transparent;
    if (had >= 0 && entry_[size_t(had)] && own_[size_t(had)] == colour) return uint8_t(had);
    for (size_t n = 0; n < own_.size(); ++n)
        if (entry_[n] && own_[n] == colour) return uint8_t(n);
    return std::nullopt;
}

uint8_t ColourMatch::nearest(const Rgba& colour) const {
    int64_t best = INT64_MAX;
    uint8_t found = 0;
    for (size_t n = 0; n < own_.size(); ++n) {
        if (!entry_[n]) continue;
        int64_t d = 0;
        for (size_t c = 0; c < 4; ++c) {
            const int64_t step = int64_t(colour[c]) - own_[n][c];
            d += step * step;
        }
        if (d < best) best = d, found = uint8_t(n);
    }
    return found;
}

ColourMatchResult ColourMatch::match(const FilePicture& picture) const {
    ColourMatchResult out;
    const size_t count = size_t(picture.width) * size_t(picture.height);
    out.indices.resize(count);
    const auto miss = [&](size_t p) {
        if (out.unmatched++ == 0) {
            out.first_x = int32_t(p % size_t(picture.width));
            out.first_y = int32_t(p / size_t(picture.width));
        }
    };
    if (picture.indexed) {
        // Each index of the file once; -1 where the file's table has no colour for it.
        std::array<int32_t, 256> to{};
        std::array<bool, 256> matched{};
        for (size_t k = 0; k < to.size(); ++k) {
            if (k >= picture.table.size()) {
                to[k] = nearest({0, 0, 0, 255});
                continue;
            }
            const std::optional<uint8_t> e = exact(picture.table[k], int32_t(k));
            matched[k] = e.has_value();
            to[k] = e ? *e : nearest(picture.table[k]);
        }
        for (size_t p = 0; p < count; ++p) {
            const uint8_t k = picture.pixels[p];
            if (!matched[k]) miss(p);
            out.indices[p] = uint8_t(to[k]);
        }
        return out;
    }
    // An edited sprite holds few colours: each is looked up once.
    std::unordered_map<uint32_t, int32_t> seen; // entry, or -1 - nearest for no match
    for (size_t p = 0; p < count; ++p) {
        const uint8_t* at = picture.pixels.data() + 4 * p;
        const Rgba colour = {at[0], at[1], at[2], at[3]};
        auto found = seen.find(key(colour));
        if (found == seen.end()) {
            const std::optional<uint8_t> e = exact(colour, -1);
            found = seen.emplace(key(colour), e ? int32_t(*e) : -1 - nearest(colour)).first;
        }
        if (found->second < 0) {
            miss(p);
            out.indices[p] = uint8_t(-1 - found->second);
        } else {
            out.indices[p] = uint8_t(found->second);
        }
    }
    return out;
}
