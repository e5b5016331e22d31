// Writer of COMMON.FS archives for tests, benchmarks and demo data: members given by name and
// bytes, the directory sorted as the reader searches it, offsets computed. Memory only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FSmember {
    std::string name; // up to 12 bytes; stored zero-padded in a 13-byte field
    std::vector<uint8_t> bytes;
};

// The whole file: count, directory, then the members' bytes in directory order. With `sort` the
// directory is in ascending order of the names, ASCII letters folded to upper case, then unsigned
// byte order; without it the members keep the given order (a directory out of order).
// Throws std::invalid_argument for a name longer than 12 bytes or, when sorting, a name given
// twice.
std::vector<uint8_t> fs_write(std::vector<FSmember> members, bool sort = true);

// Byte positions inside a written file, for tests that damage it.
constexpr size_t fs_entry_at(size_t i) {
    return 4 + 21 * i;
} // directory entry i
constexpr size_t fs_offset_field = 13; // within an entry
constexpr size_t fs_size_field = 17;

// Overwrites the little-endian 32-bit field at byte `at` of `file`.
void fs_put_i32(std::vector<uint8_t>& file, size_t at, int32_t value);
