// ItemPairing: three passes over indexes of B's items, each taking only what is still unpaired.
#include "ItemPairing.h"

#include "ItemNames.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

using Item = FSUwriter::Item;

// A quick first key; equal hashes of two archives' items are compared byte for byte, so a
// collision costs a comparison, never a wrong pair.
uint64_t packed_images_hash(const Item& item) {
    uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 0x100000001b3ull;
    };
    for (const FSUwriter::Image& image : item.images) {
        for (int s = 0; s < 32; s += 8)
            mix(uint8_t(image.packed.size() >> s));
        for (const uint8_t b : image.packed)
            mix(b);
    }
    return h;
}

namespace {

// Pairs every unpaired item of A whose key has unpaired items of B with the first of them, in
// order: the k-th of a key in A with the k-th in B. B's items of one key are chained, each to
// the next of its key.
void pair_by(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
             ItemPairing& out, ItemPairing::How how) {
    if (std::find(out.partner.begin(), out.partner.end(), -1) == out.partner.end()) return;
    std::unordered_map<std::string_view, int32_t> first;
    first.reserve(b.size());
    std::vector<int32_t> next(b.size(), -1);
    for (size_t j = b.size(); j-- > 0;) {
        if (out.paired_b[j]) continue;
        int32_t& head = first[b[j]];
        next[j] = head == 0 ? -1 : head - 1;
        head = int32_t(j) + 1; // 0 marks a key whose items are all taken
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (out.partner[i] >= 0) continue;
        const auto found = first.find(a[i]);
        if (found == first.end() || found->second == 0) continue;
        const int32_t j = found->second - 1;
        found->second = next[size_t(j)] + 1;
        out.partner[i] = j;
        out.how[i] = how;
        out.paired_b[size_t(j)] = true;
    }
}

// Views of the stored names of `count` items, and their shown names (ItemNames' rule).
struct Names {
    std::vector<std::string> shown;
    std::vector<std::string_view> stored, shown_views;
};

template <class Name> Names names_of(size_t count, Name name) {
    Names out;
    for (size_t i = 0; i < count; ++i) {
        out.stored.push_back(name(i));
        out.shown.push_back(shown_item_bytes(name(i)));
    }
    for (const std::string& shown : out.shown)
        out.shown_views.push_back(shown);
    return out;
}

// The three passes. `a_hash(i)` gives the packed images' hash of A's item i, `a_item(i)` the
// item when its images are at hand, else nullptr.
template <class Hash, class ItemOf>
ItemPairing pair_all(const Names& a, Hash a_hash, ItemOf a_item, const FSUwriter::Archive& b) {
    ItemPairing out;
    const size_t count_a = a.stored.size();
    out.partner.assign(count_a, -1);
    out.how.assign(count_a, ItemPairing::none);
    out.paired_b.assign(b.items.size(), false);
    const Names in_b =
        names_of(b.items.size(), [&b](size_t j) -> std::string_view { return b.items[j].name; });
    pair_by(a.stored, in_b.stored, out, ItemPairing::stored);
    pair_by(a.shown_views, in_b.shown_views, out, ItemPairing::shown);

    // Renamed: B's unpaired items ordered by their images' hash, then their bytes.
    struct Entry {
        uint64_t hash;
        const Item* item; // nullptr: only the hash is known, which then decides
    };
    int64_t& comparisons = out.comparisons;
    const auto before = [&comparisons](const Entry& x, const Entry& y) {
        ++comparisons;
        if (x.hash != y.hash) return x.hash < y.hash;
        if (x.item == nullptr || y.item == nullptr) return false;
        const auto& p = x.item->images;
        const auto& q = y.item->images;
        if (p.size() != q.size()) return p.size() < q.size();
        for (size_t k = 0; k < p.size(); ++k)
            if (p[k].packed != q[k].packed) return p[k].packed < q[k].packed;
        return false;
    };
    if (std::find(out.partner.begin(), out.partner.end(), -1) == out.partner.end()) return out;
    std::map<Entry, std::vector<int32_t>, decltype(before)> by_images(before);
    for (size_t j = 0; j < b.items.size(); ++j)
        if (!out.paired_b[j])
            by_images[Entry{packed_images_hash(b.items[j]), &b.items[j]}].push_back(int32_t(j));
    std::map<const std::vector<int32_t>*, size_t> next;
    for (size_t i = 0; i < count_a; ++i) {
        if (out.partner[i] >= 0) continue;
        const auto found = by_images.find(Entry{a_hash(i), a_item(i)});
        if (found == by_images.end()) continue;
        size_t& at = next[&found->second];
        if (at >= found->second.size()) continue;
        const int32_t j = found->second[at++];
        out.partner[i] = j;
        out.how[i] = ItemPairing::images;
        out.paired_b[size_t(j)] = true;
    }
    return out;
}

} // namespace

bool same_packed_images(const Item& a, const Item& b) {
    if (a.images.size() != b.images.size()) return false;
    for (size_t k = 0; k < a.images.size(); ++k)
        if (a.images[k].packed != b.images[k].packed) return false;
    return true;
}

ItemPairing pair_items(const FSUwriter::Archive& a, const FSUwriter::Archive& b) {
    const Names names =
        names_of(a.items.size(), [&a](size_t i) -> std::string_view { return a.items[i].name; });
    return pair_all(
        names, [&a](size_t i) { return packed_images_hash(a.items[i]); },
        [&a](size_t i) { return &a.items[i]; }, b);
}

ItemPairing pair_items(const std::vector<PairingKey>& a, const FSUwriter::Archive& b) {
    const Names names =
        names_of(a.size(), [&a](size_t i) -> std::string_view { return a[i].name; });
    return pair_all(
        names, [&a](size_t i) { return a[i].images_hash; },
        [](size_t) -> const Item* { return nullptr; }, b);
}

PairingKey pairing_key(const Item& item) {
    return {item.name, packed_images_hash(item)};
}
