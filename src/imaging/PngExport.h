// PngExport: every image of the loaded item as a transparent 8-bit palette PNG, drawn into one
// reused bitmap with background 254 and shadow 253 and written through PngWriter. The PNG
// counterpart of ImageExport; the file names and the questions stay with the caller.
// Core code: standard C++ and src/platform; no UI. Progress goes out through a callback.
#pragma once

#include "PngWriter.h"
#include "TBitmap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FSUarchive;
class UnitsPal;

// How transparent sprites are drawn and coloured: the zoom flag (1 doubles the size), the
// palette index whose colour the shadow takes, and the shadow's alpha (255: opaque in that
// colour; below: black at that alpha). The defaults are the viewer's.
struct PngSettings {
    int32_t zoom = 0;
    uint8_t shadow = 136;
    int32_t shadow_alpha = 255;
    PngCompression compression = {};
};

// Called before image `index` of `count` is drawn and written.
using PngProgress = std::function<void(int32_t index, int32_t count)>;

class PngExport {
public:
    // The colours are `pal`'s through its gamma of this moment.
    PngExport(FSUarchive& fsu, const UnitsPal& pal, PngSettings settings);

    // Draws image `index` into the bitmap, sized afresh to the item's bounding box (doubled with
    // zoom). Returns the renderer's 0, or 1 when it refuses the image.
    int32_t render(int32_t index);

    const TBitmap& bitmap() const { return bitmap_; }
    const PngWriter& writer() const { return writer_; }

    // Image i to paths[i], for i from 0 while both last, calling `progress` first each time.
    // Returns -1 when all were written, or the index of the image the renderer refused, whose
    // file and those after it are not written. A file that cannot be written raises Exception;
    // the files before it stay written, and an existing file of that name stays as it was.
    int32_t write(const std::vector<std::string>& paths, const PngProgress& progress = {});

private:
    FSUarchive& fsu_;
    PngSettings settings_;
    PngWriter writer_;
    TBitmap bitmap_;
};
