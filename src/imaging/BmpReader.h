// BmpReader: an 8-bit indexed BMP file (as TBitmap::SaveToFile writes it, or an image editor saves
// it after an edit) read back into its palette indices, or a 24-bit one (as editors save true
// colour) into its colours. Hand-written over one bounds-checked cursor; every field of both
// headers is checked before a pixel is read, and anything but an uncompressed or RLE8 8-bit
// file or an uncompressed 24-bit file with a Windows info header is refused.
// Core code: standard C++ and src/platform only.
#pragma once

#include "IndexedImage.h"

#include <cstdint>
#include <span>
#include <string>

class BmpReader {
public:
    // The indices of the BMP file `bytes`, top row first (rows stored bottom-up or top-down);
    // `name` is the file the messages name. Raises Exception for anything else: another
    // signature, an OS/2 header, another depth, compression other than RLE8, a colour count
    // past 256, pixels or a colour table that do not lie inside the file, a picture past
    // max_picture_pixels or far larger than its compressed pixels could draw.
    static IndexedImage read(std::span<const uint8_t> bytes, const std::string& name);

    // The same with the file's colour table (alpha 255), as a FilePicture; a 24-bit file's
    // pixels as opaque colours (not indexed), which `read` refuses.
    static FilePicture read_picture(std::span<const uint8_t> bytes, const std::string& name);

    // read_picture_file, then read.
    static IndexedImage read_file(const std::string& path);
};
