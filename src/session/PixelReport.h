// PixelReport: what the picture's pixel tooltip tells of one pixel of the picture: its
// column and row in the item's coordinates (the frame's top-left is x_min, y_min), its palette
// index, that index's colour in the picture's palette (gamma applied) and whether it is
// background, shadow or sprite, and the three lines of text that say so.
// Core code: standard C++ and the core libraries.
#pragma once

#include "PixelProbe.h"

#include <cstdint>
#include <optional>
#include <string>

class FSUarchive;
class TBitmap;

struct PixelReport {
    int64_t column;
    int64_t row;
    uint8_t index;
    uint8_t red, green, blue;
    PixelKind kind;
};

// The pixel at (x, y) of `picture`, which holds image `image` of the loaded item drawn from its
// top-left with `zoom` (0 or 1, 1 doubling); none outside the item's frame or the picture, or
// without that image. A background pixel reports `background` when it is 0 to 255 (the
// settings' index, when the picture is drawn with another one), else the picture's own index.
std::optional<PixelReport> report_pixel(const FSUarchive& fsu, int32_t image, int32_t zoom,
                                        const TBitmap& picture, int32_t x, int32_t y,
                                        int background = -1);

// "column C, row R\nindex I, RGB r g b, #RRGGBB\nKIND" with KIND "sprite pixel", "shadow pixel"
// or "background".
std::string describe(const PixelReport& report);
