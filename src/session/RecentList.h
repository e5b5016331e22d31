// RecentList: the archives opened last, newest first, at most 8, kept in the [RECENT] section of
// config.ini as file1 to file8. Written back only when the list has changed since it was read.
// Core code: standard C++ and src/platform.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TIniFile;

class RecentList {
public:
    static constexpr size_t max_entries = 8;

    const std::vector<std::string>& entries() const { return entries_; }
    // `path` (UTF-8) goes to the top; an older entry of it goes away, the ninth drops off. An
    // empty path changes nothing.
    void add(const std::string& path);
    void remove(const std::string& path);

    // file1 to file8; empty values and doubles are skipped.
    void read(const TIniFile& ini);
    // All eight keys when the list differs from what was read (an empty value for none).
    // Raises Exception as TIniFile does.
    void write(TIniFile& ini) const;

    // The list rule by itself: `path` in front of `list`, no doubles, at most `cap` entries.
    static std::vector<std::string> with_first(std::vector<std::string> list,
                                               const std::string& path, size_t cap);

private:
    std::vector<std::string> entries_;
    std::vector<std::string> read_;
};
