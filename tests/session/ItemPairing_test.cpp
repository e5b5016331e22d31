// Pairing the items of two archives: the same pairs as a plain search over every pair finds
// them (stored name, then shown name, then equal packed images, each the k-th with the k-th) on
// random archives full of alike names and images; and the comparisons grow as N log N, not N².
#include "ItemPairing.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Archive = FSUwriter::Archive;

std::string shown(const std::string& stored) {
    return stored.substr(0, std::min(stored.find('\0'), stored.find('_')));
}

// The reference: every unpaired item of A against every unpaired item of B, in order.
ItemPairing plain_pairs(const Archive& a, const Archive& b) {
    ItemPairing out;
    out.partner.assign(a.items.size(), -1);
    out.how.assign(a.items.size(), ItemPairing::none);
    out.paired_b.assign(b.items.size(), false);
    const auto step = [&](ItemPairing::How how, auto alike) {
        for (size_t i = 0; i < a.items.size(); ++i)
            for (size_t j = 0; j < b.items.size() && out.partner[i] < 0; ++j)
                if (!out.paired_b[j] && alike(a.items[i], b.items[j])) {
                    out.partner[i] = int32_t(j);
                    out.how[i] = how;
                    out.paired_b[j] = true;
                }
    };
    using Item = FSUwriter::Item;
    step(ItemPairing::stored, [](const Item& x, const Item& y) { return x.name == y.name; });
    step(ItemPairing::shown,
         [](const Item& x, const Item& y) { return shown(x.name) == shown(y.name); });
    step(ItemPairing::images, [](const Item& x, const Item& y) {
        if (x.images.size() != y.images.size()) return false;
        for (size_t k = 0; k < x.images.size(); ++k)
            if (x.images[k].packed != y.images[k].packed) return false;
        return true;
    });
    return out;
}

Archive random_archive(std::mt19937& random) {
    static const std::string letters = std::string("A_\0B", 4);
    static const std::vector<std::vector<uint8_t>> streams = {{1}, {2}, {1, 2}};
    Archive a;
    a.items.resize(random() % 12);
    for (FSUwriter::Item& item : a.items) {
        for (int k = 0; k < 5; ++k)
            item.name += letters[random() % letters.size()];
        item.images.resize(random() % 3);
        for (FSUwriter::Image& image : item.images)
            image = {"A0a", streams[random() % streams.size()]};
    }
    return a;
}

// The archive as a file's tables in place, as the diff and the merge read it.
PackedArchive table_of(const Archive& a) {
    return PackedArchive(std::make_shared<const std::vector<uint8_t>>(FSUwriter::archive_bytes(a)),
                         "test");
}

// N items, every one packed differently, under names of `prefix`; reversed, B's order.
Archive renamed(size_t n, char prefix, bool reversed) {
    Archive a;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = reversed ? n - 1 - k : k;
        a.items.push_back({prefix + std::to_string(i),
                           {{"A0a", {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)}}}});
    }
    return a;
}

} // namespace

TEST(ItemPairing, PairsAsAPlainSearchOverEveryPair) {
    std::mt19937 random(40);
    for (int round = 0; round < 2000; ++round) {
        const Archive a = random_archive(random), b = random_archive(random);
        const ItemPairing want = plain_pairs(a, b), got = pair_items(a, b);
        ASSERT_EQ(got.partner, want.partner) << "round " << round;
        ASSERT_EQ(got.how, want.how) << "round " << round;
        ASSERT_EQ(got.paired_b, want.paired_b) << "round " << round;
        // A's names and images' hashes alone, as a patch keeps BASE's items, pair the same.
        std::vector<PairingKey> keys;
        for (const auto& item : a.items)
            keys.push_back(pairing_key(item));
        const ItemPairing by_keys = pair_items(keys, b);
        ASSERT_EQ(by_keys.partner, want.partner) << "round " << round;
        ASSERT_EQ(by_keys.how, want.how) << "round " << round;
        // The same read from the files' tables in place, and the keys taken from them.
        const PackedArchive table_a = table_of(a), table_b = table_of(b);
        const ItemPairing in_place = pair_items(table_a, table_b);
        ASSERT_EQ(in_place.partner, want.partner) << "round " << round;
        ASSERT_EQ(in_place.how, want.how) << "round " << round;
        ASSERT_EQ(in_place.paired_b, want.paired_b) << "round " << round;
        std::vector<PairingKey> table_keys;
        for (size_t i = 0; i < table_a.size(); ++i) {
            table_keys.push_back(pairing_key(table_a, i));
            ASSERT_EQ(table_keys.back().images_hash, keys[i].images_hash) << "round " << round;
            if (!b.items.empty()) {
                ASSERT_EQ(same_packed_images(table_a, i, table_b, 0),
                          same_packed_images(a.items[i], b.items[0]));
            }
        }
        const ItemPairing keys_in_place = pair_items(table_keys, table_b);
        ASSERT_EQ(keys_in_place.partner, want.partner) << "round " << round;
        ASSERT_EQ(keys_in_place.how, want.how) << "round " << round;
    }
}

TEST(ItemPairing, ComparisonsGrowAsNLogN) {
    const auto comparisons = [](size_t n) {
        const ItemPairing p = pair_items(renamed(n, 'A', false), renamed(n, 'B', true));
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(p.partner[i], int32_t(n - 1 - i));
            EXPECT_EQ(p.how[i], ItemPairing::images);
        }
        return double(p.comparisons);
    };
    const double small = comparisons(2000), large = comparisons(8000);
    // 4 times the items: 4 x log(8000)/log(2000) = 4.7 times the comparisons as N log N,
    // 16 times as N².
    EXPECT_LT(large / small, 6.0) << small << " " << large;
    // The same over the files' tables in place.
    const auto in_place = [](size_t n) {
        return double(pair_items(table_of(renamed(n, 'A', false)), table_of(renamed(n, 'B', true)))
                          .comparisons);
    };
    EXPECT_LT(in_place(8000) / in_place(2000), 6.0);
}
