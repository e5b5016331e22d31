// Files for tests: a temporary file holding given bytes, a temporary folder, and a count of this
// process's open descriptors to see that a failed load closes its file.
#pragma once

#include "Text.h"
#include "WriteFile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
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

// A folder of its own, removed with everything in it at the end of the test.
class TempDir {
public:
    explicit TempDir(const std::string& what = "dir") {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("fsuview_test_" + what + "_" + std::to_string(getpid()) + "_" +
                 std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The bytes of the file at `path`, empty when it cannot be read.
inline std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.string().c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

// The names in `folder`, sorted.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

inline size_t open_files() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}
