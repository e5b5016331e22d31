// RecentList: a plain vector; eight entries are searched faster than anything is built.
#include "RecentList.h"

#include "TIniFile.h"

#include <algorithm>

// `list` is a copy, so `path` may refer to an entry of the caller's own vector: erasing here does
// not disturb it.
std::vector<std::string> RecentList::with_first(std::vector<std::string> list,
                                                const std::string& path, size_t cap) {
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    // Cut after the insertion, so the oldest entry goes: eight entries and a new path make nine,
    // and the last is dropped.
    if (list.size() > cap) list.resize(cap);
    return list;
}

void RecentList::add(const std::string& path) {
    if (!path.empty()) entries_ = with_first(entries_, path, max_entries);
}

void RecentList::remove(const std::string& path) {
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
}

void RecentList::read(const TIniFile& ini) {
    entries_.clear();
    for (size_t i = 1; i <= max_entries; ++i) {
        const std::string path = ini.ReadString("RECENT", "file" + std::to_string(i), "");
        // Gaps close up: with file1 and file3 filled and file2 empty, the list has two entries. Of
        // doubles the first, newer one stays.
        if (!path.empty() && std::find(entries_.begin(), entries_.end(), path) == entries_.end())
            entries_.push_back(path);
    }
    read_ = entries_;
}

void RecentList::write(TIniFile& ini) const {
    if (entries_ == read_) return;
    // A place the list does not fill is emptied only where a path stands in it, so that a
    // short list leaves no empty keys behind.
    for (size_t i = 0; i < max_entries; ++i) {
        const std::string key = "file" + std::to_string(i + 1);
        if (i < entries_.size())
            ini.WriteString("RECENT", key, entries_[i]);
        else if (!ini.ReadString("RECENT", key, "").empty())
            ini.WriteString("RECENT", key, std::string());
    }
}
