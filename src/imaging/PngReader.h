// PngReader: an 8-bit palette PNG (as PngWriter writes it, or an image editor saves it after an
// edit) read back into its palette indices through libpng. Anything else (true colour, grey, a
// palette of fewer bits) is refused, as is a picture past max_picture_pixels, before any pixel
// memory is taken.
// Core code: standard C++, src/platform and libpng; no UI.
#pragma once

#include "IndexedImage.h"

#include <cstdint>
#include <span>
#include <string>

class PngReader {
public:
    // The indices of the PNG file `bytes`; `name` is the file the messages name. Raises
    // Exception for a file that is not an 8-bit palette PNG, too large or damaged (libpng's
    // reason in the message). Interlaced files are read too. Nothing leaks on any failure.
    static IndexedImage read(std::span<const uint8_t> bytes, const std::string& name);

    // read_picture_file, then read.
    static IndexedImage read_file(const std::string& path);
};
