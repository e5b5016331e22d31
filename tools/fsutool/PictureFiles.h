// What replace and pack share: an image's edited PNG or BMP file turned into the picture the
// encoder takes (the item's bounding box, at 1x or as the 2x export of --zoom), names from the
// JSON or the list turned back into the bytes an archive stores, warnings on stderr, and the new
// archive written safely. May touch: the core (archives, imaging, session, platform); no Qt.
#pragma once

#include "ExportFormat.h"
#include "FSUbuilder.h"
#include "IndexedImage.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The frame every image of an item is drawn in by the export: the item's bounding box.
struct ItemFrame {
    int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    int32_t width() const { return x_max - x_min; }
    int32_t height() const { return y_max - y_min; }
};

// The picture in the file `path` for image `what` (named in messages), placed at the frame's
// top left. A PNG's indices are taken as they are (254 transparent, 253 shadow); in a BMP the
// indices `background` and `shadow` become 254 and 253. The file must be the frame's size, or
// twice it with every 2 x 2 block of one index (an export with --zoom), which is halved. Any
// other file is a data error naming it.
PlacedPicture load_picture(const std::string& path, ExportFormat format, const ItemFrame& frame,
                           const std::string& what, uint8_t background, uint8_t shadow);

// The same for a picture read already, from `path` (named in messages), a PNG's indices.
PlacedPicture fit_picture(IndexedImage image, const std::string& path, const ItemFrame& frame,
                          const std::string& what);

// The bytes to store for a name shown as `shown` (UTF-8, as the list and the JSON give it),
// at most `size` bytes: the UTF-8 itself when it fits, else its Latin-1 form (the viewer shows
// names that are not UTF-8 as Latin-1). Empty when neither fits.
std::string stored_name(const std::string& shown, size_t size);

// The names of the PNG and BMP files in the folder `dir` (any case of the extension) that are not
// in `used`, sorted: files no image reads.
std::vector<std::string> stray_pictures(const std::string& dir, const std::set<std::string>& used);

// "fsutool: warning: TEXT" on stderr.
void warn(const std::string& text);

// Writes `bytes` to `path` through a temporary file renamed into place, so no short file ever
// stands under the name; without `replace` nothing existing there is replaced. A data error
// naming the file when that fails. With `mode` (not -1) the file gets those permission bits, as
// the file it takes the place of had them.
void write_archive_file(const std::string& path, const std::vector<uint8_t>& bytes, bool replace,
                        int mode = -1);

// Data error "\"PATH\" already exists; --force replaces it" when anything holds `path`.
void refuse_existing(const std::string& path);
