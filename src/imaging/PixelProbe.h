// PixelProbe: what the renderer puts at one pixel of an image of the loaded item, told from the
// image's row spans: the background, a shadow pixel or a sprite pixel with its palette index.
// Core code: standard C++ and src/archives only; reads the archive, never writes.
#pragma once

#include <cstdint>

class FSUarchive;

enum class PixelKind { background, shadow, sprite };

struct PixelProbe {
    PixelKind kind = PixelKind::background;
    uint8_t value = 0; // the sprite's palette index; 0 for the other kinds
};

// The pixel at column `x`, row `y` of the item's frame (0, 0 is x_min, y_min; unzoomed) in image
// `index`, walked as the renderer walks it: rows in order, one span per row, columns modulo 256
// from x_min's low 8 bits. A position outside the image, an index outside the item or a span
// store that ends early gives the background.
PixelProbe probe_pixel(const FSUarchive& fsu, int32_t index, int32_t x, int32_t y);
