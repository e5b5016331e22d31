// Fuzz target: lz_decode against a copy of the decoder as it stood before it read its strings
// from the output (reference/), on the same block with the same options and the same injected
// allocation failure, twice in a row as a unit's images are decoded (so a kept dictionary and a
// grown output block carry over). Input as fuzz_lz_decode's: a control byte, then the block.
// Aborts on any difference a caller could see: the result, the caller's bytes, capacity, length
// and whether the block was released, the dictionary string buffer's block, capacity and length,
// and every allocation attempted, in order, with its size.
#include "Heap.h"
#include "LZWdct.h"
#include "LZreference.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t sizes[][3] = {
    {0x10000, 0x10000, 0x10000}, {64, 1, 1}, {300, 16, 7}, {0x100000, 0x100000, 0x40000}};
constexpr int32_t held = 10;

struct Seen {
    std::vector<std::pair<size_t, bool>> allocations;
    std::vector<int64_t> state; // per decode: result, caller's and dictionary's fields
    std::vector<uint8_t> bytes; // per decode: the caller's bytes

    bool operator==(const Seen&) const = default;
};

void note(size_t size, bool failed, void* context) {
    static_cast<Seen*>(context)->allocations.push_back({size, failed});
}

template <class Decode, class Setup, class Dictionary, class Free>
Seen run(const uint8_t* data, size_t size, Decode decode, Setup setup, Dictionary dictionary,
         Free free_dictionary) {
    const uint8_t control = data[0];
    const int32_t* s = sizes[(control >> 2) & 3];
    setup(control & 3, s[0], s[1], s[2]);
    Seen seen;
    int32_t cap = control & 0x10 ? (control & 0x20 ? held : 64) : 0;
    uint8_t* out = cap ? static_cast<uint8_t*>(heap_alloc(size_t(cap))) : nullptr;
    if (out) std::memset(out, 0xA5, size_t(cap));
    int32_t len = cap ? held : 0;
    heap_observe(note, &seen);
    // The failure falls on the first decode's allocations or, counted on, the second's.
    heap_fail_nth(control >> 6);
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t result = decode(data + 1, data + size, &out, &cap, &len);
        const auto& d = dictionary();
        seen.state.insert(seen.state.end(), {result, out != nullptr, cap, len,
                                             d.dict_buf != nullptr, d.dict_cap, d.dict_len});
        if (out && len > 0) seen.bytes.insert(seen.bytes.end(), out, out + len);
        if (pass == 0 && len > held) len = held; // the next image starts again at the old length
    }
    heap_fail_nth(0);
    heap_observe(nullptr, nullptr);
    heap_free(out);
    free_dictionary();
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const Seen now = run(data, size, lz_decode, lz_setup, lz_dictionary, lz_free_dictionary);
    const Seen then = run(data, size, lz_reference::lz_decode, lz_reference::lz_setup,
                          lz_reference::lz_dictionary, lz_reference::lz_free_dictionary);
    if (!(now == then)) std::abort();
    return 0;
}
