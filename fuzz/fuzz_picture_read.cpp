// Fuzz target of the picture readers replace and pack use: the input as a PNG file and as a BMP
// file. Each either refuses it with an Exception or gives a picture whose pixels fill exactly
// width x height, within the readers' cap.
#include "BmpReader.h"
#include "Exception.h"
#include "PngReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    for (int format = 0; format < 2; ++format) {
        try {
            const IndexedImage image = format == 0 ? PngReader::read({data, size}, "fuzz.png")
                                                   : BmpReader::read({data, size}, "fuzz.bmp");
            if (image.width <= 0 || image.height <= 0 ||
                int64_t(image.width) * image.height > max_picture_pixels ||
                image.pixels.size() != size_t(image.width) * size_t(image.height))
                std::abort();
        } catch (const Exception&) {
        }
    }
    return 0;
}
