// PatchFile: a mod as a small file (.fsupatch) holding only what it changes against the archive
// it was made from, and that file read back with every field checked. Core code: standard C++,
// src/platform, src/archives and zlib's crc32; no file access.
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
//     1 NAMES   BASE's item names, 5 stored bytes each, in BASE's order; the first record
//     2 KEEP    u32 first, u32 count: BASE items first.. kept unchanged, next in MOD's order
//     3 CHANGE  u32 index, u64 hash of BASE's item, ITEM: BASE's item replaced, next in MOD
//     4 ADD     ITEM: an item MOD adds, next in MOD's order
//     5 REMOVE  u32 index, u64 hash of BASE's item: an item MOD removes
//   ITEM: 5 name bytes, u32 image count, then per image 3 name bytes, u32 packed length and the
//   packed bytes (the LZ stream as the archive stores it).
//   Every BASE index is named by exactly one KEEP, CHANGE or REMOVE. The hash is 64-bit FNV-1a
//   over the item as ITEM writes it.
#pragma once

#include "FSUwriter.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PatchStep {
    enum Kind { keep, change, add };
    Kind kind = keep;
    uint32_t base = 0;      // keep: the first; change: the item replaced
    uint32_t count = 0;     // keep: how many
    uint64_t base_hash = 0; // change
    FSUwriter::Item item{}; // change, add
};

struct PatchRemoval {
    uint32_t base = 0;
    uint64_t base_hash = 0;
};

struct Patch {
    uint32_t first_word = 0;
    std::vector<std::string> base_names; // 5 bytes each
    std::vector<PatchStep> steps;        // in MOD's order
    std::vector<PatchRemoval> removals;
};

inline constexpr int patch_version = 1;
// Larger files are refused before they are read: far above any archive's changes.
inline constexpr int64_t max_patch_file = int64_t(1) << 31;

// The hash a patch keeps of an item, over its names and packed bytes.
uint64_t patch_item_hash(const FSUwriter::Item& item);

// The file of `patch`. Throws Exception for a name of another size than its field.
std::vector<uint8_t> patch_file_bytes(const Patch& patch);

// Whether `bytes` start as a patch file does (for a command given either an archive or a patch).
bool looks_like_patch(std::span<const uint8_t> bytes);

// The patch in `bytes`; `name` is the file the messages name. Throws Exception
// "Cannot read patch \"NAME\": ..." for anything the format does not allow.
Patch read_patch_file(std::span<const uint8_t> bytes, const std::string& name);
