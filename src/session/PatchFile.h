// PatchFile: a mod as a small file (.fsupatch) holding only what it changes against the archive
// it was made from, and that file read back with every field checked. Core code: standard C++,
// src/platform, src/archives, ItemPairing's key and zlib's crc32; no file access.
//
// The format, version 1; every number little-endian.
//   Header, 32 bytes:
//     0  8  "FSUPATCH"
//     8  2  version (1); a reader refuses a later one
//    10  2  header size (32)
//    12  4  body size: the bytes after the header, exactly to the end of the file
//    16  4  CRC-32 (zlib's) of the file from byte 20 on (the rest of the header, the body)
//    20  4  record count
//    24  4  BASE's item count
//    28  4  MOD's first 4 bytes (the archive's unused first word)
//   Body: the records, each 1 byte of type, 4 bytes of payload length, the payload:
//     1 BASE    per BASE item in BASE's order its 5 stored name bytes and the u64 hash of its
//               packed images (packed_images_hash, ItemPairing.h: how the items of an archive
//               the patch is applied to are paired with BASE's as diff and merge pair them);
//               the first record
//     2 KEEP    u32 first, u32 count: BASE items first.. kept unchanged, next in MOD's order
//     3 CHANGE  u32 index, u64 drawing hash of BASE's item, ITEM: BASE's item replaced, next in
//               MOD's order
//     4 ADD     ITEM: an item MOD adds, next in MOD's order
//     5 REMOVE  u32 index, u64 drawing hash of BASE's item: an item MOD removes
//   ITEM: 5 name bytes, u32 image count, then per image 3 name bytes, u32 packed length and the
//   packed bytes (the LZ stream as the archive stores it). A changed item is MOD's, with every
//   image MOD draws as BASE does keeping BASE's packed bytes (keeping_base, DrawnArchive.h),
//   as the merge takes it.
//   Every BASE index is named by exactly one KEEP, CHANGE or REMOVE. The drawing hash is
//   item_drawing_hash (DrawnArchive.h): 64-bit FNV-1a over the item's names and what each of
//   its images draws, so an archive whose item is packed anew but draws as BASE's (as `pack`
//   makes every item) still holds BASE's item.
#pragma once

#include "FSUwriter.h"
#include "ItemPairing.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PatchStep {
    enum Kind { keep, change, add };
    Kind kind = keep;
    uint32_t base = 0;      // keep: the first; change: the item replaced
    uint32_t count = 0;     // keep: how many
    uint64_t base_hash = 0; // change: item_drawing_hash of BASE's item
    FSUwriter::Item item{}; // change, add
};

struct PatchRemoval {
    uint32_t base = 0;
    uint64_t base_hash = 0;
};

struct Patch {
    uint32_t first_word = 0;
    std::vector<PairingKey> base; // names of 5 bytes each
    std::vector<PatchStep> steps; // in MOD's order
    std::vector<PatchRemoval> removals;
};

inline constexpr int patch_version = 1;
// Larger files are refused before they are read: far above any archive's changes.
inline constexpr int64_t max_patch_file = int64_t(1) << 31;

// The file of `patch`. Throws Exception for a name of another size than its field.
std::vector<uint8_t> patch_file_bytes(const Patch& patch);

// Whether `bytes` start as a patch file does (for a command given either an archive or a patch).
bool looks_like_patch(std::span<const uint8_t> bytes);

// The patch in `bytes`; `name` is the file the messages name. Throws Exception
// "Cannot read patch \"NAME\": ..." for anything the format does not allow.
Patch read_patch_file(std::span<const uint8_t> bytes, const std::string& name);
