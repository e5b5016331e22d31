// ItemPairing: which item of archive B stands for which item of archive A, as diff, merge and
// patch pair them. First by the stored name (all 5 bytes; the k-th item of a name in A with the
// k-th of it in B), then what is left by the shown name (the stored bytes differ, the list
// shows the same), then what is left by equal packed images (renamed). Every step looks items up
// in an index (a hash map by name, an ordered map by the packed images' hash and bytes), so
// pairing N items takes N log N comparisons, not N².
// Core code: standard C++ and src/archives; no file access.
#pragma once

#include "FSUwriter.h"
#include "PackedArchive.h"

#include <cstdint>
#include <string>
#include <vector>

struct ItemPairing {
    enum How : uint8_t { none, stored, shown, images };
    std::vector<int32_t> partner; // for every item of A, its item of B (from 0), or -1
    std::vector<How> how;         // for every item of A, how it was paired
    std::vector<bool> paired_b;   // for every item of B, whether an item of A has it
    // Comparisons of two items' packed images (their hashes, then their bytes) made while
    // pairing, for a check of the growth.
    int64_t comparisons = 0;
};

ItemPairing pair_items(const FSUwriter::Archive& a, const FSUwriter::Archive& b);
// The same over two files' tables in place, as the diff, the merge and the patches read them.
ItemPairing pair_items(const PackedArchive& a, const PackedArchive& b);

// What the pairing needs of an item when its packed images are not at hand (a patch keeps only
// this of BASE's items): its stored name and packed_images_hash. Equal hashes then stand for
// equal images.
struct PairingKey {
    std::string name;
    uint64_t images_hash = 0;
};
ItemPairing pair_items(const std::vector<PairingKey>& a, const FSUwriter::Archive& b);
ItemPairing pair_items(const std::vector<PairingKey>& a, const PackedArchive& b);
PairingKey pairing_key(const FSUwriter::Item& item);
PairingKey pairing_key(const PackedArchive& archive, size_t i);

// 64-bit FNV-1a over every image's packed length (u32, little-endian) and packed bytes.
uint64_t packed_images_hash(const FSUwriter::Item& item);
uint64_t packed_images_hash(const PackedArchive& archive, size_t i);

// Whether the two items' images hold the same packed bytes, image by image.
bool same_packed_images(const FSUwriter::Item& a, const FSUwriter::Item& b);
bool same_packed_images(const PackedArchive& a, size_t i, const PackedArchive& b, size_t j);
