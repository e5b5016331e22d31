// Files for tests: a temporary file holding given bytes, and a count of this process's open
// descriptors to see that a failed load closes its file.
#pragma once

#include "Text.h"
#include "WriteFile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// A file holding `bytes` under a name of its own, removed at the end of the test.
class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& bytes, const std::string& suffix = "") {
        static int serial = 0;
        path_ =
            (std::filesystem::temp_directory_path() /
             ("fsuview_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++) + suffix))
                .string();
        write_file(path_, bytes);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    const char* c_path() const { return path_.c_str(); }
    std::wstring wide() const { return widen(path_); }

private:
    std::string path_;
};

inline size_t open_files() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}
