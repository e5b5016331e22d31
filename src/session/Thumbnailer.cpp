// Thumbnailer: the colour fallbacks and the safe write of the thumbnail.
#include "Thumbnailer.h"

#include "CommonPalette.h"
#include "DisplaySettings.h"
#include "Exception.h"
#include "FSUfile.h"
#include "FSmembers.h"
#include "PngWriter.h"
#include "TIniFile.h"
#include "Thumbnail.h"
#include "UnitsPal.h"

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <optional>

namespace {

// Far above the palette files' 288 and 96 bytes: a larger member is not read, and UnitsPal
// then refuses its length.
constexpr size_t max_palette_file = 4096;
// Far above a config.ini's few hundred bytes.
constexpr size_t max_config_read = 64 << 10;

ThumbnailColours colours_of(const std::string& common) {
    FSmembers members(common);
    const auto [units, system] =
        find_palette_files([&](const char* name) { return members.find(name, max_palette_file); });
    UnitsPal pal(units, system);
    pal.set_gamma(DisplaySettings::default_gamma);
    return thumbnail_colours(pal);
}

std::optional<ThumbnailColours> try_colours(const std::string& common) {
    if (common.empty()) return std::nullopt;
    try {
        return colours_of(common);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// The first file named COMMON.FS in any case in the archive's folder, or empty.
std::string common_beside(const std::string& archive) {
    const size_t slash = archive.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : archive.substr(0, slash + 1);
    std::string found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (FSarchive::compare_names(entry->d_name, "COMMON.FS") == 0) {
                found = (slash == std::string::npos ? std::string() : folder) + entry->d_name;
                break;
            }
        ::closedir(dir);
    }
    return found;
}

} // namespace

std::string thumbnail_config_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/fsuview/config.ini";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/fsuview/config.ini";
    return std::string();
}

ThumbnailColourSource write_thumbnail(const ThumbnailRequest& request) {
    // The archive first: a damaged one fails before any COMMON.FS is looked for.
    const FSUfile archive(request.archive);
    ThumbnailColourSource source = ThumbnailColourSource::grey;
    std::optional<ThumbnailColours> colours;
    if (!request.common.empty()) {
        colours = colours_of(request.common);
        source = ThumbnailColourSource::common_option;
    }
    if (!colours && (colours = try_colours(common_beside(request.archive))))
        source = ThumbnailColourSource::beside_archive;
    if (!colours && !request.config.empty()) {
        TIniFile ini(request.config);
        // Only the key read, from at most the file's first bytes: a file manager's run stays
        // bounded whatever config.ini holds.
        ini.read_limit(max_config_read);
        ini.wait_budget(std::chrono::milliseconds(100));
        std::string common = ini.ReadString("PATH", "common_path", "");
        // The viewer runs in the config's folder, so a relative path is taken from there.
        const size_t slash = request.config.rfind('/');
        if (!common.empty() && common[0] != '/' && slash != std::string::npos)
            common = request.config.substr(0, slash + 1) + common;
        if ((colours = try_colours(common))) source = ThumbnailColourSource::config;
    }
    const RgbaImage image =
        Thumbnail::draw(archive, colours ? *colours : grey_colours(), request.size);
    save_file(request.output, encode_rgba_png(image));
    return source;
}
