// What the fuzz targets of pack's readers share: the input as a flag byte (bit 0: read pictures
// with a palette, by their colours; bit 1: --nearest), a JSON file, a zero byte and a picture
// file, written into a scratch folder of the process's own as `json_name` and `picture_name`;
// then the folder is read as pack reads it. Each run either refuses the folder with an Exception
// or gives items whose every image is a packed stream of 1 to 32767 bytes.
// Used by the fuzz targets only.
#pragma once

#include "Exception.h"
#include "FSarchive.h"
#include "PackFolder.h"
#include "UnitsPal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace pack_input {

inline const std::string& folder(const char* target) {
    static const std::string path =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/fsuview-fuzz-" +
        target + "-" + std::to_string(getpid());
    return path;
}

inline void put(const std::string& path, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

// A palette of distinct colours, as the export's would be.
inline const UnitsPal& palette() {
    static const std::vector<uint8_t> units = [] {
        std::vector<uint8_t> b(288);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = uint8_t(5 + i * 7);
        return b;
    }();
    static const std::vector<uint8_t> system(96, 40);
    static const FSentry u{"UNITS", "PAL", "UNITS.PAL", units.data(), 0, 288};
    static const FSentry s{"SYSTEM", "PAL", "SYSTEM.PAL", system.data(), 288, 96};
    static UnitsPal pal(&u, &s);
    return pal;
}

inline int run(const char* target, const uint8_t* data, size_t size, const std::string& json_name,
               const std::string& picture_name) {
    if (size < 1 || size > (1 << 16)) return 0;
    const uint8_t flags = data[0];
    const uint8_t* json = data + 1;
    const uint8_t* end = data + size;
    const uint8_t* zero = std::find(json, end, uint8_t(0));
    const std::string dir = folder(target);
    std::filesystem::remove_all(dir);
    put(dir + "/" + json_name, json, size_t(zero - json));
    if (zero != end) put(dir + "/" + picture_name, zero + 1, size_t(end - zero - 1));
    PictureRules rules =
        flags & 1 ? PictureRules(palette(), 136, flags & 4 ? 128 : 255, "1.30") : PictureRules();
    rules.nearest = (flags & 2) != 0;
    try {
        const PackFolder pack(dir, {});
        for (const NewItem& item : pack.read(rules, {}))
            for (const NewImage& image : item.images) {
                const auto* stream = std::get_if<std::vector<uint8_t>>(&image.content);
                if (stream == nullptr || stream->empty() || stream->size() > 32767) std::abort();
            }
    } catch (const Exception&) {
    }
    return 0;
}

} // namespace pack_input
