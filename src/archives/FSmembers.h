// FSmembers: a few members of a COMMON.FS read by positioned reads, for a reader that needs two
// palette files and not the whole archive (the thumbnail). The look-up is FSarchive::find's
// binary search, each probed directory entry read from the file; a found member's bytes are read
// only when it is small. Core code: standard C++ and src/platform.
#pragma once

#include "FSarchive.h"
#include "PositionedFile.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class FSmembers {
public:
    // Opens the archive and reads its entry count. Throws Exception with FSarchive's messages:
    // not found, too large for the format, damaged (a directory that does not fit).
    explicit FSmembers(const std::string& path);

    // The entry of `name` as FSarchive::find finds it, or nullptr. Its `data` holds the member's
    // bytes when it has at most `max_size` of them and is nullptr otherwise (its `size` is the
    // stored one). Throws Exception "... is damaged." for a probed entry FSarchive would refuse.
    // Entries stay valid as long as this object.
    const FSentry* find(const char* name, size_t max_size);

private:
    std::string path_;
    PositionedFile file_;
    int32_t count_ = 0;
    std::deque<FSentry> found_;
    std::deque<std::vector<uint8_t>> bytes_;
};
