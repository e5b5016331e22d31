// PictureReading: an edited PNG or BMP file of one image turned back into the picture the image
// encoder takes, as replace and pack read it: by its indices when its colour table is the
// export's own, else by its colours (ColourMatch) at the export's gamma and shadow; then fitted
// to the item's bounding box, at 1x or as the 2x picture of a zoomed export.
// Core code: standard C++ and the core libraries; no UI. Warnings go out through a callback.
#pragma once

#include "ColourMatch.h"
#include "ExportFormat.h"
#include "FSUbuilder.h"
#include "IndexedImage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class UnitsPal;

// The frame every image of an item is drawn in by the export: the item's bounding box.
struct ItemFrame {
    int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    int64_t width() const { return int64_t(x_max) - x_min; }
    int64_t height() const { return int64_t(y_max) - y_min; }
};

using Warn = std::function<void(const std::string& text)>;

// How a round trip reads picture files: the export's colour tables, the BMP export's background
// and shadow indices, and whether a colour in no entry takes the nearest one.
class PictureRules {
public:
    // Without a palette: only files with the export's table shape (256 entries, 254 transparent)
    // are read, by their indices; any other file is refused, saying that the palette is needed.
    PictureRules() = default;
    // The tables of the exports drawn with `pal` through its gamma of this moment, the shadow
    // index `shadow` (its colour the PNG's shadow, or black at `shadow_alpha` below 255).
    // `gamma_text` names the gamma in messages ("1.30").
    PictureRules(const UnitsPal& pal, uint8_t shadow, int32_t shadow_alpha, std::string gamma_text);

    uint8_t background = 144; // BMP files: the index read as transparent
    uint8_t shadow = 136;     // BMP files: the index read as shadow
    bool nearest = false;

    // The export's indices (254 transparent, 253 shadow) of the file at `path`. `before`, when
    // given, is the image's drawing in the frame (254 transparent, 253 shadow), which decides
    // between entries of one colour where the file does not (ColourMatch::match). Raises
    // Exception naming the file for a file that cannot be read, and for colours in no entry of
    // the export's table (their count and the first one's place) unless `nearest`, which maps
    // them to the nearest entry and says so through `warn`.
    // `check`, when given, sees a PNG's declared size before its rows take memory.
    IndexedImage read(const std::string& path, ExportFormat format, const Warn& warn,
                      const IndexedImage* before = nullptr,
                      const PictureSizeCheck& check = {}) const;

    // read, then fit_picture; a PNG of a size that cannot fit is refused from its header.
    PlacedPicture load(const std::string& path, ExportFormat format, const ItemFrame& frame,
                       const std::string& what, const Warn& warn,
                       const IndexedImage* before = nullptr) const;

private:
    IndexedImage indices(FilePicture picture, const std::string& path, const ColourMatch* match,
                         const Warn& warn, const IndexedImage* before) const;

    std::optional<ColourMatch> png_, bmp_;
    std::string gamma_text_;
};

// `image` (from `path`, named in messages) as the picture of `what` in `frame`: the frame's size,
// or twice it in both directions with each 2 x 2 block one index. Raises Exception otherwise.
// check_fit raises the same for a size alone.
void check_fit(int64_t width, int64_t height, const std::string& path, const ItemFrame& frame,
               const std::string& what);
PlacedPicture fit_picture(IndexedImage image, const std::string& path, const ItemFrame& frame,
                          const std::string& what);
