// Archives cut from one fuzz input: a count byte, then for every archive but the last a 16-bit
// length, the archives' bytes following in order (the last takes what is left). Each is written
// to a scratch file of its own, for the readers that take paths. Used by the fuzz targets only.
#pragma once

#include "ScratchFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ArchiveCuts {
public:
    // Up to `most` scratch files named after `target`.
    ArchiveCuts(const char* target, size_t most) {
        for (size_t i = 0; i < most; ++i)
            files_.push_back(
                std::make_unique<ScratchFile>((std::string(target) + "-" + std::to_string(i)).c_str()));
    }

    // Writes `count` archives cut from [data, data + size) and gives their paths.
    std::vector<std::string> cut(const uint8_t* data, size_t size, size_t count) const {
        std::vector<std::string> paths;
        size_t at = 0;
        for (size_t i = 0; i < count && i < files_.size(); ++i) {
            size_t length = size - at;
            if (i + 1 < count) {
                length = at + 2 <= size ? size_t(data[at] | data[at + 1] << 8) : 0;
                at = at + 2 <= size ? at + 2 : size;
                if (length > size - at) length = size - at;
            }
            paths.push_back(files_[i]->write(data + at, length));
            at += length;
        }
        return paths;
    }

private:
    std::vector<std::unique_ptr<ScratchFile>> files_;
};
