// ItemPairing: three passes over indexes of B's items, each taking only what is still unpaired.
#include "ItemPairing.h"

#include "FSUarchive.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

using Item = FSUwriter::Item;

// FNV-1a over every image's length and bytes: a quick first key; equal hashes are compared
// byte for byte, so a collision costs a comparison, never a wrong pair.
uint64_t images_hash(const Item& item) {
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

// Pairs every unpaired item of A whose key has unpaired items of B with the first of them, in
// order: the k-th of a key in A with the k-th in B. Keys are views of the items' names; B's
// items of one key are chained, each to the next of its key.
template <class Key>
void pair_by(const FSUwriter::Archive& a, const FSUwriter::Archive& b, ItemPairing& out,
             ItemPairing::How how, Key key) {
    if (std::find(out.partner.begin(), out.partner.end(), -1) == out.partner.end()) return;
    std::unordered_map<std::string_view, int32_t> first;
    first.reserve(b.items.size());
    std::vector<int32_t> next(b.items.size(), -1);
    for (size_t j = b.items.size(); j-- > 0;) {
        if (out.paired_b[j]) continue;
        int32_t& head = first[key(b.items[j])];
        next[j] = head == 0 ? -1 : head - 1;
        head = int32_t(j) + 1; // 0 marks a key whose items are all taken
    }
    for (size_t i = 0; i < a.items.size(); ++i) {
        if (out.partner[i] >= 0) continue;
        const auto found = first.find(key(a.items[i]));
        if (found == first.end() || found->second == 0) continue;
        const int32_t j = found->second - 1;
        found->second = next[size_t(j)] + 1;
        out.partner[i] = j;
        out.how[i] = how;
        out.paired_b[size_t(j)] = true;
    }
}

} // namespace

bool same_packed_images(const Item& a, const Item& b) {
    if (a.images.size() != b.images.size()) return false;
    for (size_t k = 0; k < a.images.size(); ++k)
        if (a.images[k].packed != b.images[k].packed) return false;
    return true;
}

ItemPairing pair_items(const FSUwriter::Archive& a, const FSUwriter::Archive& b) {
    ItemPairing out;
    out.partner.assign(a.items.size(), -1);
    out.how.assign(a.items.size(), ItemPairing::none);
    out.paired_b.assign(b.items.size(), false);
    pair_by(a, b, out, ItemPairing::stored,
            [](const Item& item) { return std::string_view(item.name); });
    pair_by(a, b, out, ItemPairing::shown,
            [](const Item& item) { return shown_item_name(item.name); });

    // Renamed: B's unpaired items ordered by their images' hash, then their bytes.
    struct Entry {
        uint64_t hash;
        const Item* item;
    };
    int64_t& comparisons = out.comparisons;
    const auto before = [&comparisons](const Entry& x, const Entry& y) {
        ++comparisons;
        if (x.hash != y.hash) return x.hash < y.hash;
        const auto& p = x.item->images;
        const auto& q = y.item->images;
        if (p.size() != q.size()) return p.size() < q.size();
        for (size_t k = 0; k < p.size(); ++k)
            if (p[k].packed != q[k].packed) return p[k].packed < q[k].packed;
        return false;
    };
    if (std::find(out.partner.begin(), out.partner.end(), -1) == out.partner.end()) return out;
    std::map<Entry, std::vector<int32_t>, decltype(before)> in_b(before);
    for (size_t j = 0; j < b.items.size(); ++j)
        if (!out.paired_b[j])
            in_b[Entry{images_hash(b.items[j]), &b.items[j]}].push_back(int32_t(j));
    std::map<const std::vector<int32_t>*, size_t> next;
    for (size_t i = 0; i < a.items.size(); ++i) {
        if (out.partner[i] >= 0) continue;
        const auto found = in_b.find(Entry{images_hash(a.items[i]), &a.items[i]});
        if (found == in_b.end()) continue;
        size_t& at = next[&found->second];
        if (at >= found->second.size()) continue;
        const int32_t j = found->second[at++];
        out.partner[i] = j;
        out.how[i] = ItemPairing::images;
        out.paired_b[size_t(j)] = true;
    }
    return out;
}
