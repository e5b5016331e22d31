// ItemPairing: three passes over indexes of B's items, each taking only what is still unpaired.
// The items come through small views (the writer's records, a file's tables in place, a patch's
// keys), so the passes are written once.
#include "ItemPairing.h"

#include "ItemNames.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

using Item = FSUwriter::Item;

namespace {

// Every view gives size(), name(i), has_images, count(i), packed(i, k) and hash(i).
template <class Items> uint64_t images_hash(const Items& items, size_t i) {
    uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 0x100000001b3ull;
    };
    for (size_t k = 0; k < items.count(i); ++k) {
        const std::span<const uint8_t> packed = items.packed(i, k);
        for (int s = 0; s < 32; s += 8)
            mix(uint8_t(packed.size() >> s));
        for (const uint8_t b : packed)
            mix(b);
    }
    return h;
}

struct WriterItems {
    std::span<const Item> items;
    static constexpr bool has_images = true;
    size_t size() const { return items.size(); }
    std::string_view name(size_t i) const { return items[i].name; }
    size_t count(size_t i) const { return items[i].images.size(); }
    std::span<const uint8_t> packed(size_t i, size_t k) const {
        return items[i].images[k].packed.span();
    }
    uint64_t hash(size_t i) const { return images_hash(*this, i); }
};

struct TableItems {
    const PackedArchive& archive;
    static constexpr bool has_images = true;
    size_t size() const { return archive.size(); }
    std::string_view name(size_t i) const { return archive.name(i); }
    size_t count(size_t i) const { return archive.image_count(i); }
    std::span<const uint8_t> packed(size_t i, size_t k) const { return archive.packed(i, k); }
    uint64_t hash(size_t i) const { return images_hash(*this, i); }
};

// Only the hash is known, which then decides.
struct KeyItems {
    const std::vector<PairingKey>& keys;
    static constexpr bool has_images = false;
    size_t size() const { return keys.size(); }
    std::string_view name(size_t i) const { return keys[i].name; }
    size_t count(size_t) const { return 0; }
    std::span<const uint8_t> packed(size_t, size_t) const { return {}; }
    uint64_t hash(size_t i) const { return keys[i].images_hash; }
};

bool same_bytes(std::span<const uint8_t> p, std::span<const uint8_t> q) {
    return p.size() == q.size() && (p.empty() || std::memcmp(p.data(), q.data(), p.size()) == 0);
}

template <class A, class B> bool same_images(const A& a, size_t i, const B& b, size_t j) {
    if (a.count(i) != b.count(j)) return false;
    for (size_t k = 0; k < a.count(i); ++k)
        if (!same_bytes(a.packed(i, k), b.packed(j, k))) return false;
    return true;
}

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

// Views of the stored names of a view's items, and their shown names (ItemNames' rule).
struct Names {
    std::vector<std::string> shown;
    std::vector<std::string_view> stored, shown_views;
};

template <class Items> Names names_of(const Items& items) {
    Names out;
    out.stored.reserve(items.size());
    out.shown.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        out.stored.push_back(items.name(i));
        out.shown.push_back(shown_item_bytes(items.name(i)));
    }
    out.shown_views.reserve(items.size());
    for (const std::string& shown : out.shown)
        out.shown_views.push_back(shown);
    return out;
}

// The three passes.
template <class A, class B> ItemPairing pair_all(const A& a, const B& b) {
    ItemPairing out;
    const size_t count_a = a.size(), count_b = b.size();
    out.partner.assign(count_a, -1);
    out.how.assign(count_a, ItemPairing::none);
    out.paired_b.assign(count_b, false);
    {
        const Names in_a = names_of(a), in_b = names_of(b);
        pair_by(in_a.stored, in_b.stored, out, ItemPairing::stored);
        pair_by(in_a.shown_views, in_b.shown_views, out, ItemPairing::shown);
    }

    // Renamed: B's unpaired items ordered by their images' hash, then their bytes.
    struct Entry {
        uint64_t hash;
        bool in_a;
        size_t index;
    };
    int64_t& comparisons = out.comparisons;
    const auto count = [&](const Entry& e) { return e.in_a ? a.count(e.index) : b.count(e.index); };
    const auto packed = [&](const Entry& e, size_t k) {
        return e.in_a ? a.packed(e.index, k) : b.packed(e.index, k);
    };
    const auto before = [&](const Entry& x, const Entry& y) {
        ++comparisons;
        if (x.hash != y.hash) return x.hash < y.hash;
        if (!A::has_images && (x.in_a || y.in_a)) return false;
        const size_t n = count(x);
        if (n != count(y)) return n < count(y);
        for (size_t k = 0; k < n; ++k) {
            const std::span<const uint8_t> p = packed(x, k), q = packed(y, k);
            if (!same_bytes(p, q))
                return std::lexicographical_compare(p.begin(), p.end(), q.begin(), q.end());
        }
        return false;
    };
    if (std::find(out.partner.begin(), out.partner.end(), -1) == out.partner.end()) return out;
    std::map<Entry, std::vector<int32_t>, decltype(before)> by_images(before);
    for (size_t j = 0; j < count_b; ++j)
        if (!out.paired_b[j]) by_images[Entry{b.hash(j), false, j}].push_back(int32_t(j));
    std::map<const std::vector<int32_t>*, size_t> next;
    for (size_t i = 0; i < count_a; ++i) {
        if (out.partner[i] >= 0) continue;
        const auto found = by_images.find(Entry{a.hash(i), true, i});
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

// A quick first key; equal hashes of two archives' items are compared byte for byte, so a
// collision costs a comparison, never a wrong pair.
uint64_t packed_images_hash(const Item& item) {
    return images_hash(WriterItems{{&item, 1}}, 0);
}

uint64_t packed_images_hash(const PackedArchive& archive, size_t i) {
    return images_hash(TableItems{archive}, i);
}

bool same_packed_images(const Item& a, const Item& b) {
    if (a.images.size() != b.images.size()) return false;
    for (size_t k = 0; k < a.images.size(); ++k)
        if (a.images[k].packed != b.images[k].packed) return false;
    return true;
}

bool same_packed_images(const PackedArchive& a, size_t i, const PackedArchive& b, size_t j) {
    return same_images(TableItems{a}, i, TableItems{b}, j);
}

ItemPairing pair_items(const FSUwriter::Archive& a, const FSUwriter::Archive& b) {
    return pair_all(WriterItems{a.items}, WriterItems{b.items});
}

ItemPairing pair_items(const PackedArchive& a, const PackedArchive& b) {
    return pair_all(TableItems{a}, TableItems{b});
}

ItemPairing pair_items(const std::vector<PairingKey>& a, const FSUwriter::Archive& b) {
    return pair_all(KeyItems{a}, WriterItems{b.items});
}

ItemPairing pair_items(const std::vector<PairingKey>& a, const PackedArchive& b) {
    return pair_all(KeyItems{a}, TableItems{b});
}

PairingKey pairing_key(const Item& item) {
    return {item.name, packed_images_hash(item)};
}

PairingKey pairing_key(const PackedArchive& archive, size_t i) {
    return {std::string(archive.name(i)), packed_images_hash(archive, i)};
}
