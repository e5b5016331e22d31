// Fuzz target: UnitsPal from two arbitrary members. Input: a 16-bit length L (little-endian),
// then UNITS.PAL's L bytes, then SYSTEM.PAL's bytes to the end; each member lies in a block of
// exactly its size. A palette that loads gets the gamma picked by its first byte and is applied
// to a bitmap; a failure must raise one of the palette's messages.
#include "Exception.h"
#include "FSarchive.h"
#include "TBitmap.h"
#include "UnitsPal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 1024) return 0;
    const size_t units_size = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    const std::vector<uint8_t> units(data + 2, data + 2 + units_size);
    const std::vector<uint8_t> system(data + 2 + units_size, data + size);
    FSentry u{"UNITS", "PAL", "UNITS.PAL", units.data(), 0, int32_t(units.size())};
    FSentry s{"SYSTEM", "PAL", "SYSTEM.PAL", system.data(), 0, int32_t(system.size())};
    try {
        UnitsPal pal(&u, &s);
        pal.set_gamma(0.5 + data[0] / 100.0); // 0.5 to 3.05, either side of the range
        TBitmap bitmap;
        if (pal.apply(&bitmap) != 0 || bitmap.PixelFormat() != pf8bit) std::abort();
        for (int i = 0; i < 256; ++i) {
            const PALETTEENTRY& c = bitmap.ColorTable()[i];
            if (pal.gamma_table[i] < i || (i > 0 && pal.gamma_table[i] < pal.gamma_table[i - 1]) ||
                (i < 128 && (c.red | c.green | c.blue) != 0))
                std::abort();
        }
    } catch (const Exception& e) {
        if (e.Message().rfind("Can't load palettes! Invalid ", 0) != 0) std::abort();
    }
    return 0;
}
