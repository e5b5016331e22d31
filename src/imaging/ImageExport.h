// ImageExport: writing every image of the loaded item as an 8-bit indexed BMP file, shared by the
// viewer's "Export images" command and fsutool. The safe file names of images, the target paths
// of one export, the existence check of all of them, and the drawing into one reused bitmap.
// Core code: standard C++ and src/platform, POSIX for the existence check; no UI. Progress goes
// out through a callback.
#pragma once

#include "TBitmap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class FSUarchive;
class UnitsPal;
struct FSUimage;

// What the renderer draws with: the zoom flag (1 doubles the size) and the two colour indices.
// The defaults are the viewer's configuration defaults.
struct ExportSettings {
    int32_t zoom = 0;
    uint8_t background = 144;
    uint8_t shadow = 136;
};

// `name` (bytes from the archive) as one safe component of a path, UTF-8: path separators ('/',
// '\\'), control characters, and every dot that ends the name or stands next to another dot
// (".", "..", and a name that would make ".." with an extension) become "_"; an empty name
// becomes "_". Other bytes are taken as the list shows them (UTF-8 when valid, else Latin-1).
std::string safe_file_name(std::string_view name);

// The file an image is exported to: safe_file_name of its name (up to its zero, at most 3
// characters) followed by ".bmp".
std::string export_file_name(const FSUimage& image);

// The folder part of `path`: up to and including its last '/', empty when it has none.
std::string folder_part(const std::string& path);

// The path the save dialog proposes for the first image: `folder`, a '/' unless it ends with one
// (or is empty), and image 0's file name. Empty when no item with images is loaded.
std::string default_export_path(const std::string& folder, const FSUarchive& fsu);

// Where an export writes each image of the loaded item: `first_path` unchanged for image 0 (the
// name the person chose), every later image under its own file name in first_path's folder.
// Empty when no item with images is loaded.
std::vector<std::string> export_paths(const FSUarchive& fsu, const std::string& first_path);

// Those of `paths` that exist already (as anything: a file, a folder, a link), in order. An
// export checks all its targets with this before it writes the first one.
std::vector<std::string> existing_paths(const std::vector<std::string>& paths);

// The text shown when the renderer refuses an image: the name goes in as an argument, never as
// a format. Narrow, as the core's messages are.
std::string export_failed_message(const FSUimage& image);

// Called before image `index` of `count` is drawn and written.
using ExportProgress = std::function<void(int32_t index, int32_t count)>;

class ImageExport {
public:
    // One bitmap for the whole export, made 8-bit with `pal`'s colours through its gamma of this
    // moment; later changes of `pal` do not reach it.
    ImageExport(FSUarchive& fsu, const UnitsPal& pal, ExportSettings settings);

    // Draws image `index` into the bitmap, sized afresh to the item's bounding box (doubled with
    // zoom): width 0, then height 0, then the renderer. Returns the renderer's 0, or 1 when it
    // refuses the image (no item loaded, index out of range, a negative zoom).
    int32_t render(int32_t index);

    const TBitmap& bitmap() const { return bitmap_; }

    // Image i to paths[i], for i from 0 while both last, in order, calling `progress` first each
    // time. Returns -1 when all were written, or the index of the image the renderer refused,
    // whose file and those after it are not written. A file that cannot be created raises
    // Exception; the files before it stay written, and an existing file of that name stays as
    // it was.
    int32_t write(const std::vector<std::string>& paths, const ExportProgress& progress = {});

private:
    FSUarchive& fsu_;
    ExportSettings settings_;
    TBitmap bitmap_;
};
