// Fuzz target: lz_decode on an arbitrary block. The first input byte picks the options (both
// flags, the buffer sizes, a caller buffer that already holds bytes, a failing allocation); the
// rest is the block. Aborts when the caller's variables or the dictionary are left otherwise
// than the decoder promises.
#include "Heap.h"
#include "LZWdct.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// dict_init_size, dict_step, out_step: as the viewer sets them, tiny steps, program start.
constexpr int32_t sizes[][3] = {
    {0x10000, 0x10000, 0x10000}, {64, 1, 1}, {300, 16, 7}, {0x100000, 0x100000, 0x40000}};
constexpr int32_t held = 10; // bytes the caller's buffer holds before the decode

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const uint8_t control = data[0];
    const bool free_on_error = control & 1, keep = control & 2;
    const int32_t* s = sizes[(control >> 2) & 3];
    lz_setup(control & 3, s[0], s[1], s[2]);

    int32_t cap = control & 0x10 ? (control & 0x20 ? held : 64) : 0;
    uint8_t* out = cap ? static_cast<uint8_t*>(heap_alloc(size_t(cap))) : nullptr;
    const int32_t start = cap ? held : 0;
    int32_t len = start;
    if (out) std::memset(out, 0xA5, size_t(cap));
    heap_fail_nth(control >> 6); // 0: none fails
    const int32_t result = lz_decode(data + 1, data + size, &out, &cap, &len);
    heap_fail_nth(0);

    const bool released = out == nullptr && cap == 0 && len == 0;
    bool sound = len >= 0 && len <= cap && (out == nullptr) == (cap == 0) &&
                 (result == 1) == (size == 1) && result >= 0 && result <= 5;
    if (result == 0)
        sound = sound && len >= start &&
                std::all_of(out, out + start, [](uint8_t b) { return b == 0xA5; }) &&
                (keep || lz_dictionary().dict_buf == nullptr);
    else if (result >= 2)
        sound = sound && (free_on_error ? released && lz_dictionary().dict_buf == nullptr
                                        : len == start || (result == 5 && released));
    if (!sound) std::abort();
    heap_free(out);
    lz_free_dictionary();
    return 0;
}
