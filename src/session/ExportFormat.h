// The formats an export writes and the writing of one file, the one place where an exported
// file reaches the disk. Core code: standard C++ and src/platform; no UI.
#pragma once

#include <string>

class TBitmap;

// A new format is one more value here, its extension and its case in write_image_file.
enum class ExportFormat { bmp };

// The file name extension of `format`, with its dot: ".bmp".
const char* extension(ExportFormat format);

// Writes `bitmap` (8-bit, with its colour table) to `path` as a file of `format`, creating it
// or replacing the file of that name. Raises Exception when the file cannot be written; an
// existing file of that name then stays as it was.
void write_image_file(const TBitmap& bitmap, const std::string& path, ExportFormat format);
