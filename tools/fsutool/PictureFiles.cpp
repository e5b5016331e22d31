#include "PictureFiles.h"

#include "BmpReader.h"
#include "Exception.h"
#include "ExportNames.h"
#include "OutputFolder.h"
#include "PngReader.h"
#include "Text.h"
#include "Tool.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {

std::string size_text(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

PlacedPicture load_picture(const std::string& path, ExportFormat format, const ItemFrame& frame,
                           const std::string& what, uint8_t background, uint8_t shadow) {
    IndexedImage image;
    try {
        image =
            format == ExportFormat::png ? PngReader::read_file(path) : BmpReader::read_file(path);
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    }
    PlacedPicture picture = fit_picture(std::move(image), path, frame, what);
    if (format == ExportFormat::bmp)
        for (uint8_t& p : picture.pixels)
            p = p == background ? 254 : p == shadow ? 253 : p;
    return picture;
}

PlacedPicture fit_picture(IndexedImage image, const std::string& path, const ItemFrame& frame,
                          const std::string& what) {
    const int32_t w = frame.width(), h = frame.height();
    PlacedPicture picture{w, h, {}, {frame.x_min, frame.y_min}};
    if (image.width == w && image.height == h) {
        picture.pixels = std::move(image.pixels);
    } else if (int64_t(image.width) == 2 * int64_t(w) && int64_t(image.height) == 2 * int64_t(h)) {
        picture.pixels.resize(size_t(w) * size_t(h));
        const size_t stride = size_t(image.width);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* at = image.pixels.data() + 2 * size_t(y) * stride + 2 * size_t(x);
                if (at[1] != at[0] || at[stride] != at[0] || at[stride + 1] != at[0])
                    data_error("\"" + printable(path) + "\" is twice the size of " + what +
                               " but not a doubled picture: the 2 x 2 block at " +
                               std::to_string(2 * x) + ", " + std::to_string(2 * y) +
                               " holds more than one index");
                picture.pixels[size_t(y) * size_t(w) + size_t(x)] = at[0];
            }
    } else {
        data_error("\"" + printable(path) + "\" is " + size_text(image.width, image.height) +
                   " pixels; " + what + " needs " + size_text(w, h) +
                   " (the item's bounding box) or " + size_text(2 * int64_t(w), 2 * int64_t(h)) +
                   " (exported with --zoom)");
    }
    return picture;
}

std::string stored_name(const std::string& shown, size_t size) {
    if (shown.size() <= size) return shown;
    const std::wstring wide = widen(shown);
    std::string latin1;
    for (wchar_t c : wide) {
        if (c > 0xFF) return {};
        latin1 += char(c);
    }
    return latin1.size() <= size ? latin1 : std::string();
}

std::vector<std::string> stray_pictures(const std::string& dir, const std::set<std::string>& used) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if ((ext == ".png" || ext == ".bmp") && !used.count(name)) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void warn(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "fsutool: warning: %s\n", text.c_str());
}

void write_archive_file(const std::string& path, const std::vector<uint8_t>& bytes, bool replace,
                        int mode) {
    const std::string folder = folder_part(path);
    const std::string name = path.substr(folder.size());
    if (name.empty()) data_error("\"" + printable(path) + "\" names a folder, not a file");
    try {
        const OutputFolder out = OutputFolder::open(folder.empty() ? "." : folder, false);
        out.write_file(
            name,
            [&](int fd) {
                if (mode >= 0 && ::fchmod(fd, mode_t(mode)) != 0) return false;
                return write_all(fd, bytes.data(), bytes.size());
            },
            replace);
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    }
}

void refuse_existing(const std::string& path) {
    if (!existing_paths({path}).empty())
        data_error("\"" + printable(path) + "\" already exists; --force replaces it");
}
