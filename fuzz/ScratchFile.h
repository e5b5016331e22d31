// A file of the fuzz process's own under /dev/shm (or /tmp when there is none), rewritten with
// each input, for the readers that take a path; removed when the process ends normally.
// Used by the fuzz targets only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class ScratchFile {
public:
    explicit ScratchFile(const char* target)
        : path_(std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                "/fsuview-fuzz-" + target + "-" + std::to_string(getpid())) {}
    ~ScratchFile() { std::remove(path_.c_str()); }

    // Replaces the file's bytes with the input; aborts when it cannot, since every later result
    // would then be meaningless.
    const std::string& write(const uint8_t* data, size_t size) const {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
            std::abort();
        return path_;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
