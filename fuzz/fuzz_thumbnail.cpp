// Fuzz target: the thumbnail's positioned reading of an FSU archive against the whole-file
// reader. For each of the first items, FSUfile's one-item archive of its first image must decode
// whenever FSUarchive decodes the whole item, to the same spans; then the thumbnail is drawn
// (grey) and encoded, as fsutool thumbnail does.
#include "Exception.h"
#include "FSUarchive.h"
#include "FSUfile.h"
#include "ScratchFile.h"
#include "Thumbnail.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile file("thumbnail");
    if (size > 16384) return 0;
    file.write(data, size);
    std::unique_ptr<FSUfile> parts;
    try {
        parts = std::make_unique<FSUfile>(file.path());
    } catch (const Exception&) {
        try {
            FSUarchive whole(file.path());
        } catch (const Exception&) {
            return 0; // both refuse the container
        }
        std::abort(); // the whole-file reader took what the positioned one refused
    }
    for (int32_t item = 0; item < std::min(parts->item_count(), 8); ++item) {
        FSUarchive whole(file.path());
        if (whole.load_item(item) != 0 || whole.image_count == 0) continue;
        const std::unique_ptr<FSUarchive> first = parts->first_images(item, 1); // must not throw
        if (first->load_item(0) != 0 || first->image_count != 1) std::abort();
        const FSUimage& a = whole.images[0];
        const FSUimage& b = first->images[0];
        if (a.y != b.y || a.rows != b.rows || a.left != b.left || a.right != b.right ||
            a.size != b.size ||
            std::memcmp(whole.spans + a.offset, first->spans + b.offset, size_t(a.size)) != 0)
            std::abort();
    }
    try {
        const RgbaImage image = Thumbnail::draw(*parts, grey_colours(), 64);
        if (image.width <= 0 || image.width > 64 || image.height <= 0 || image.height > 64)
            std::abort();
        encode_rgba_png(image);
    } catch (const Exception&) {
    }
    return 0;
}
