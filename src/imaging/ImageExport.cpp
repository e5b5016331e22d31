#include "ImageExport.h"

#include "FSUarchive.h"
#include "Text.h"
#include "UnitsPal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

std::string safe_file_name(std::string_view name) {
    std::string bytes(name);
    for (size_t i = 0; i < bytes.size(); ++i) {
        char& c = bytes[i];
        if (c == '/' || c == '\\' || is_control(static_cast<uint8_t>(c))) {
            c = '_';
        } else if (c == '.') {
            // A dot at the end meets the dot of an extension; two dots in a row may climb out.
            const bool last = i + 1 == bytes.size();
            const bool twin = (i > 0 && name[i - 1] == '.') || (!last && name[i + 1] == '.');
            if (last || twin) c = '_';
        }
    }
    if (bytes.empty()) return "_";
    // Names that are not UTF-8 are Latin-1, whose 0x80 to 0x9F are control characters too.
    std::wstring wide = widen(bytes);
    for (wchar_t& c : wide)
        if (is_control(static_cast<char32_t>(c))) c = L'_';
    return narrow(wide);
}

std::string export_file_name(const FSUimage& image) {
    return safe_file_name(std::string_view(image.name, strnlen(image.name, 3))) + ".bmp";
}

std::string folder_part(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string default_export_path(const std::string& folder, const FSUarchive& fsu) {
    const FSUimage* first = nullptr;
    if (fsu.get_image(0, &first) != 0) return {};
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + export_file_name(*first);
}

std::vector<std::string> export_paths(const FSUarchive& fsu, const std::string& first_path) {
    std::vector<std::string> paths;
    const std::string folder = folder_part(first_path);
    const FSUimage* image = nullptr;
    for (int32_t i = 0; fsu.get_image(i, &image) == 0; ++i)
        paths.push_back(i == 0 ? first_path : folder + export_file_name(*image));
    return paths;
}

std::vector<std::string> existing_paths(const std::vector<std::string>& paths) {
    std::vector<std::string> found;
    struct stat info;
    // lstat: a link, even a dangling one, would be replaced by the save just the same.
    for (const std::string& path : paths)
        if (::lstat(path.c_str(), &info) == 0) found.push_back(path);
    return found;
}

std::string export_failed_message(const FSUimage& image) {
    char text[64];
    // At most the 3 name bytes, even in a record without its zero.
    std::snprintf(text, sizeof text, "Exporting failed at image \"%.3s\"!\n", image.name);
    return text;
}

ImageExport::ImageExport(FSUarchive& fsu, const UnitsPal& pal, ExportSettings settings)
    : fsu_(fsu), settings_(settings) {
    pal.apply(&bitmap_);
}

int32_t ImageExport::render(int32_t index) {
    bitmap_.SetWidth(0);
    bitmap_.SetHeight(0);
    return fsu_.render(index, &bitmap_, settings_.zoom, settings_.background, settings_.shadow);
}

int32_t ImageExport::write(const std::vector<std::string>& paths, const ExportProgress& progress) {
    const int32_t count =
        static_cast<int32_t>(std::min<size_t>(paths.size(), size_t(std::max(fsu_.image_count, 0))));
    for (int32_t i = 0; i < count; ++i) {
        if (progress) progress(i, count);
        if (render(i) != 0) return i;
        bitmap_.SaveToFile(paths[size_t(i)]);
    }
    return -1;
}
