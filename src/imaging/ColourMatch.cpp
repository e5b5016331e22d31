#include "ColourMatch.h"

#include <algorithm>

namespace {

constexpr uint8_t transparent = 254;
// The PNG export's shadow entry, whose colour depends on the export's shadow settings.
constexpr size_t shadow_entry = 253;

// Packs the four channels without loss, so different colours never share a key: {1, 2, 3, 255}
// becomes 0x010203FF.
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
        // Entry 254 is reached only through alpha 0, never by equal colour or by distance.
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
    // A trimmed table fails here even when all its colours agree.
    if (table.size() != own_.size()) return false;
    for (size_t n = 0; n < own_.size(); ++n)
        if (table[n] != own_[n] && !(alpha_zero_transparent_ && n == shadow_entry)) return false;
    return true;
}

ColourMatch::Choice ColourMatch::choose(const Rgba& colour, int32_t had) const {
    Choice c;
    if (alpha_zero_transparent_ && colour[3] == 0) {
        c.entry = transparent;
        c.tied.set(transparent);
        return c;
    }
    for (size_t n = 0; n < own_.size(); ++n)
        if (entry_[n] && own_[n] == colour) c.tied.set(n);
    if (c.tied.none()) {
        c.matched = false;
        c.entry = nearest(colour);
        return c;
    }
    if (had >= 0 && c.tied.test(size_t(had))) {
        c.entry = uint8_t(had);
        c.kept = true;
        return c;
    }
    // The export draws every shadow in its colour, so a pixel nothing else decides is a shadow.
    if (alpha_zero_transparent_ && c.tied.test(shadow_entry)) {
        c.entry = uint8_t(shadow_entry);
        return c;
    }
    for (size_t n = 0; n < own_.size(); ++n)
        if (c.tied.test(n)) {
            c.entry = uint8_t(n);
            break;
        }
    return c;
}

// Smallest sum of squared channel differences, alpha included: differences of 3, 4, 0 and 0 give
// 25.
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
        // The strict comparison leaves equal distances with the lowest index.
        if (d < best) best = d, found = uint8_t(n);
    }
    return found;
}

// The export's distinct colours (at most 256) with their choices, in an open-addressed table.
class ColourMatch::ExportColours {
public:
    explicit ExportColours(const ColourMatch& match) {
        for (size_t n = 0; n < match.own_.size(); ++n) {
            if (!match.entry_[n]) continue;
            const uint32_t k = key(match.own_[n]);
            size_t at = slot(k);
            while (used_[at] && keys_[at] != k)
                at = (at + 1) % slots;
            if (used_[at]) continue;
            used_[at] = true;
            keys_[at] = k;
            choices_[at] = match.choose(match.own_[n], -1);
        }
    }
    const Choice* find(uint32_t k) const {
        for (size_t at = slot(k);; at = (at + 1) % slots) {
            if (!used_[at]) return nullptr;
            if (keys_[at] == k) return &choices_[at];
        }
    }

private:
    static constexpr size_t slots = 512; // twice the entries, so a probe ends soon
    static size_t slot(uint32_t k) { return (k * 2654435761u) >> 23; }
    std::array<uint32_t, slots> keys_{};
    std::array<bool, slots> used_{};
    std::array<Choice, slots> choices_{};
};

// The nearest entry of the last colours asked for, one per slot.
class ColourMatch::NearestCache {
public:
    uint8_t nearest(const ColourMatch& match, const Rgba& colour) {
        const uint32_t k = key(colour);
        const size_t at = (k * 2654435761u) >> 20;
        if (!used_[at] || keys_[at] != k) {
            used_[at] = true;
            keys_[at] = k;
            entries_[at] = match.nearest(colour);
        }
        return entries_[at];
    }

private:
    static constexpr size_t slots = 4096;
    std::vector<uint32_t> keys_ = std::vector<uint32_t>(slots);
    std::vector<bool> used_ = std::vector<bool>(slots);
    std::vector<uint8_t> entries_ = std::vector<uint8_t>(slots);
};

ColourMatchResult ColourMatch::match(const FilePicture& picture, const IndexedImage* before,
                                     bool find_nearest) const {
    ColourMatchResult out;
    const size_t count = size_t(picture.width) * size_t(picture.height);
    out.indices.resize(count);
    // The drawing's index at a pixel of the file, which may be the drawing doubled.
    const int32_t scale = before == nullptr || before->width <= 0 || before->height <= 0       ? 0
                          : picture.width == before->width && picture.height == before->height ? 1
                          : picture.width == 2 * int64_t(before->width) &&
                                  picture.height == 2 * int64_t(before->height)
                              ? 2
                              : 0;
    const auto pick = [&](const Choice& c, size_t p) {
        if (!c.matched && out.unmatched++ == 0) {
            out.first_x = int32_t(p % size_t(picture.width));
            out.first_y = int32_t(p / size_t(picture.width));
        }
        if (c.matched && !c.kept && scale > 0 && c.tied.count() > 1) {
            const size_t x = p % size_t(picture.width) / size_t(scale);
            const size_t y = p / size_t(picture.width) / size_t(scale);
            const uint8_t was = before->pixels[y * size_t(before->width) + x];
            if (c.tied.test(was)) return was;
        }
        return c.entry;
    };
    if (picture.indexed) {
        // Each index of the file once; an index past the file's table has no colour.
        std::vector<Choice> choices(256);
        for (size_t k = 0; k < choices.size(); ++k) {
            if (k < picture.table.size()) {
                // A compact table names the export's index of an entry whose colour others
                // share: taken when that entry holds exactly this colour. Its other entries
                // stand for no index of the export's table.
                const int32_t origin = k < picture.origin.size() ? picture.origin[k] : -1;
                if (origin >= 0 && own_[size_t(origin)] == picture.table[k]) {
                    choices[k].entry = uint8_t(origin);
                    choices[k].kept = true;
                    choices[k].tied.set(size_t(origin));
                    continue;
                }
                choices[k] = choose(picture.table[k], picture.origin.empty() ? int32_t(k) : -1);
            } else {
                choices[k].matched = false;
                choices[k].entry = nearest({0, 0, 0, 255});
            }
        }
        for (size_t p = 0; p < count; ++p)
            out.indices[p] = pick(choices[picture.pixels[p]], p);
        return out;
    }
    // The export's colours in a table of their own, each with its choice made once; a colour in
    // none is unmatched, its nearest entry kept in a small cache.
    const ExportColours table(*this);
    NearestCache cache;
    const Choice transparent_choice = choose({0, 0, 0, 0}, -1);
    Choice missing;
    missing.matched = false;
    for (size_t p = 0; p < count; ++p) {
        const uint8_t* at = picture.pixels.data() + 4 * p;
        const Rgba colour = {at[0], at[1], at[2], at[3]};
        if (alpha_zero_transparent_ && colour[3] == 0) {
            out.indices[p] = pick(transparent_choice, p);
        } else if (const Choice* found = table.find(key(colour))) {
            out.indices[p] = pick(*found, p);
        } else {
            missing.entry = find_nearest ? cache.nearest(*this, colour) : 0;
            out.indices[p] = pick(missing, p);
        }
    }
    return out;
}
