// The files of an export: the safe file name of an image, the folder part of a path, the path
// proposed for the first image, the final target of every image (each its own file), the check
// for targets already there, and the text of a refused image.
// Core code: standard C++ and src/archives, POSIX for the existence check; no UI.
#pragma once

#include "ExportFormat.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FSUarchive;
struct FSUimage;

// `name` (bytes from the archive) as one safe component of a path, UTF-8: path separators ('/',
// '\\'), control characters, and every dot that ends the name or stands next to another dot
// (".", "..", and a name that would make ".." with an extension) become "_"; an empty name
// becomes "_". Other bytes are taken as the list shows them (UTF-8 when valid, else Latin-1),
// character by character, so the bytes and their shown form give the same file name. Every
// file named after an item or image (export, sheet, anim, diff --out, and pack looking for
// them) is named by this.
std::string safe_file_name(std::string_view name);

// The safe form of an image's name: up to its zero, at most 3 characters.
std::string safe_image_name(const FSUimage& image);

// The file an image is exported to: its safe name followed by the format's extension.
std::string export_file_name(const FSUimage& image, ExportFormat format = ExportFormat::bmp);

// `path` for a file of `format`: a last extension of another export format (".bmp" or ".png",
// any case) becomes the format's, and a name without an extension gets it; any other name
// stays as the person gave it.
std::string path_for_format(const std::string& path, ExportFormat format);

// The folder part of `path`: up to and including its last '/', empty when it has none.
std::string folder_part(const std::string& path);

// The path proposed for the first image: `folder`, a '/' unless it ends with one (or is
// empty), and image 0's file name. Empty when no item with images is loaded.
std::string default_export_path(const std::string& folder, const FSUarchive& fsu,
                                ExportFormat format = ExportFormat::bmp);

// Where an export writes each image of the loaded item, one file per image: `first_path`
// unchanged for image 0 (the name the person chose); every later image in first_path's folder
// under its own file name, unless an earlier image took that name; then NAME~N with the
// format's extension, N the smallest from 2 that no earlier image took and that is no image's
// own file name. Empty when no item with images is loaded.
std::vector<std::string> export_paths(const FSUarchive& fsu, const std::string& first_path,
                                      ExportFormat format = ExportFormat::bmp);

// The same for the images named `names` (each as stored: up to its first zero, at most 3 bytes),
// in the order of the item: what `replace` and `pack` read is what the export wrote.
std::vector<std::string> export_paths(const std::vector<std::string>& names,
                                      const std::string& first_path,
                                      ExportFormat format = ExportFormat::bmp);

// Those of `paths` that exist already (as anything: a file, a folder, a link), in order. An
// export checks all its targets with this before it writes the first one.
std::vector<std::string> existing_paths(const std::vector<std::string>& paths);

// The text shown when the renderer refuses an image: the name goes in as an argument, never as
// a format. Narrow, as the core's messages are.
std::string export_failed_message(const FSUimage& image);
