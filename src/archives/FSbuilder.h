// FSbuilder: a COMMON.FS archive as bytes, written as FSarchive reads it: the member count, the
// directory sorted by FSarchive::compare_names (the order its binary search needs), each entry's
// name in its 13-byte field with its offset and size, then the members' bytes in directory
// order. Core code: standard C++ and src/platform only; no file access.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FSarchive;

namespace FSbuilder {

struct Member {
    std::string name; // up to 12 bytes, no zero byte
    std::vector<uint8_t> bytes;
};

// The members of a loaded archive, in its directory's order, each with its bytes copied.
std::vector<Member> members_of(const FSarchive& archive);

// The archive of `members` in any order. Throws Exception for a name of more than 12 bytes or
// holding a zero byte, two names equal under the look-up's comparison, and a file past the
// format's signed 32-bit offsets.
std::vector<uint8_t> archive_bytes(std::vector<Member> members);

} // namespace FSbuilder
