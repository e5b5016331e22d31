// Naming and checking the files of an export.
#include "ExportNames.h"

#include "FSUarchive.h"
#include "Text.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

std::string safe_file_name(std::string_view name) {
    // Character by character, so that the bytes and their shown form (the same characters as
    // UTF-8) give the same file name, and UTF-8 text keeps its continuation bytes.
    const std::wstring given = widen(name);
    std::wstring wide = given;
    for (size_t i = 0; i < wide.size(); ++i) {
        wchar_t& c = wide[i];
        if (c == L'/' || c == L'\\' || is_control(static_cast<char32_t>(c))) {
            c = L'_';
        } else if (c == L'.') {
            // A dot at the end meets the dot of an extension; two dots in a row may climb out.
            const bool last = i + 1 == wide.size();
            const bool twin = (i > 0 && given[i - 1] == L'.') || (!last && given[i + 1] == L'.');
            if (last || twin) c = L'_';
        }
    }
    if (wide.empty()) return "_";
    return narrow(wide);
}

std::string safe_image_name(const FSUimage& image) {
    return safe_file_name(std::string_view(image.name, strnlen(image.name, 3)));
}

std::string export_file_name(const FSUimage& image, ExportFormat format) {
    return safe_image_name(image) + extension(format);
}

std::string path_for_format(const std::string& path, ExportFormat format) {
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty()) return path;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return path + extension(format);
    std::string ext = name.substr(dot);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (ExportFormat other : {ExportFormat::bmp, ExportFormat::png})
        if (ext == extension(other))
            return path.substr(0, path.size() - ext.size()) + extension(format);
    return path;
}

std::string folder_part(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string default_export_path(const std::string& folder, const FSUarchive& fsu,
                                ExportFormat format) {
    const FSUimage* first = nullptr;
    if (fsu.get_image(0, &first) != 0) return {};
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + export_file_name(*first, format);
}

std::vector<std::string> export_paths(const FSUarchive& fsu, const std::string& first_path,
                                      ExportFormat format) {
    std::vector<std::string> names;
    const FSUimage* image = nullptr;
    for (int32_t i = 0; fsu.get_image(i, &image) == 0; ++i)
        names.emplace_back(image->name, strnlen(image->name, 3));
    return export_paths(names, first_path, format);
}

std::vector<std::string> export_paths(const std::vector<std::string>& names,
                                      const std::string& first_path, ExportFormat format) {
    std::vector<std::string> paths;
    if (names.empty()) return paths;
    const std::string folder = folder_part(first_path);
    const auto safe_name = [](const std::string& name) {
        return safe_file_name(std::string_view(name.data(), strnlen(name.data(), 3)));
    };

    std::set<std::string> own; // every image's own file name
    for (const std::string& name : names)
        own.insert(safe_name(name) + extension(format));
    std::set<std::string> taken = {first_path.substr(folder.size())};
    // The smallest N still worth trying per name: the names taken only grow, so it never falls.
    std::map<std::string, int64_t> next;

    paths.reserve(names.size());
    paths.push_back(first_path);
    for (size_t i = 1; i < names.size(); ++i) {
        const std::string base = safe_name(names[i]);
        std::string file = base + extension(format);
        if (taken.count(file)) {
            int64_t& n = next.try_emplace(base, 2).first->second;
            for (;; ++n) {
                file = base + "~" + std::to_string(n) + extension(format);
                if (!taken.count(file) && !own.count(file)) break;
            }
        }
        taken.insert(file);
        paths.push_back(folder + file);
    }
    return paths;
}

std::vector<std::string> existing_paths(const std::vector<std::string>& paths) {
    std::vector<std::string> found;
    struct stat info;
    // lstat: a link, even a dangling one, would be replaced by the save just the same. A run of
    // paths in one folder is looked up in that folder's handle, not walked again for each; a
    // folder that is missing (or a file) holds none of them. Where the folder cannot be held,
    // each path is looked up whole.
#if defined(O_PATH) && !defined(__EMSCRIPTEN__)
    enum class Folder { none, held, missing } state = Folder::none;
    std::string folder;
    int folder_fd = -1;
#endif
    for (const std::string& path : paths) {
#if defined(O_PATH) && !defined(__EMSCRIPTEN__)
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0 && slash + 1 < path.size()) {
            const std::string_view in = std::string_view(path).substr(0, slash);
            if (state == Folder::none || in != folder) {
                if (folder_fd >= 0) ::close(folder_fd);
                folder.assign(in);
                folder_fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                state = folder_fd >= 0                        ? Folder::held
                        : errno == ENOENT || errno == ENOTDIR ? Folder::missing
                                                              : Folder::none;
                if (state == Folder::none) folder.clear();
            }
            if (state == Folder::missing) continue;
            if (state == Folder::held) {
                if (::fstatat(folder_fd, path.c_str() + slash + 1, &info, AT_SYMLINK_NOFOLLOW) == 0)
                    found.push_back(path);
                continue;
            }
        }
#endif
        if (::lstat(path.c_str(), &info) == 0) found.push_back(path);
    }
#if defined(O_PATH) && !defined(__EMSCRIPTEN__)
    if (folder_fd >= 0) ::close(folder_fd);
#endif
    return found;
}

std::string export_failed_message(const FSUimage& image) {
    char text[64];
    // At most the 3 name bytes, even in a record without its zero.
    std::snprintf(text, sizeof text, "Exporting failed at image \"%.3s\"!\n", image.name);
    return text;
}
