// PngReader: an 8-bit palette PNG (as PngWriter writes it, or an image editor saves it after an
// edit) read back into its palette indices through libpng, or any PNG as a FilePicture, for
// reading it by its colours. A picture past the readers' caps is refused before any pixel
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

    // Any PNG (palette of any depth, grey, true colour, with or without alpha, 8 or 16 bits) as
    // a FilePicture; true colour past a quarter of max_picture_pixels is refused, so neither form
    // takes more memory than the other. Raises Exception as read does. `check`, when given, is
    // called with the declared size before the rows are allocated.
    static FilePicture read_picture(std::span<const uint8_t> bytes, const std::string& name,
                                    const PictureSizeCheck& check = {});

    // read_picture_file, then read.
    static IndexedImage read_file(const std::string& path);
};
