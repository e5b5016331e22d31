// The LZ decoder of the game's packed image streams: module-wide options, the dictionary string
// buffer, the code reader and the dictionary LZWdct, made afresh per decode in storage kept.
// Touches only its own module state and the caller's output block (through src/platform/Heap.h).
#pragma once

#include <array>
#include <cstdint>

// The dictionary string buffer, one for the whole program: the bytes of every string of the
// current dictionary, each entry's string as one run. The blocks the decoder allocates are a few
// bytes longer than dict_cap, for its block moves; dict_cap is what the growth rules count.
struct LZdictBuffer {
    uint8_t* dict_buf = nullptr;
    int32_t dict_cap = 0;
    int32_t dict_len = 0;
    int32_t dict_step = 1048576;
    int32_t dict_init_size = 1048576;
};

// The module-wide options besides the two sizes of the dictionary string buffer.
struct LZoptions {
    int32_t out_step = 0x40000;
    bool free_on_error = true;
    bool keep_dictionary = false;
};

// Read-only views of the module state, for tests.
const LZdictBuffer& lz_dictionary();
const LZoptions& lz_options();

// Flags: bit 0 free_on_error, bit 1 keep_dictionary. A size of 0 or less keeps the current value.
void lz_setup(uint8_t flags, int32_t dict_init_size, int32_t dict_step, int32_t out_step);

// Releases the module-wide dictionary string buffer; harmless when there is none.
void lz_free_dictionary();

// Decodes the packed block [src, end) and appends the bytes to the caller's heap block
// (*out_buf, capacity *out_cap, length *out_len; grown with heap_realloc, freed by the caller
// with heap_free). Returns 0 on success, 1 to 5 on failure:
// 1 bad arguments, 2 dictionary set-up failed, 3 overlong string at a clear code,
// 4 invalid header or code, 5 out of memory.
int32_t lz_decode(const uint8_t* src, const uint8_t* end, uint8_t** out_buf, int32_t* out_cap,
                  int32_t* out_len);

// lz_decode whose block grows to at most `max_len` bytes (or stays at its capacity when that is
// more): result 6 when the stream holds more than fits, *out_len then the bytes decoded before
// the string that did not fit, nothing released. For a reader that needs only the first bytes.
int32_t lz_decode_within(const uint8_t* src, const uint8_t* end, uint8_t** out_buf,
                         int32_t* out_cap, int32_t* out_len, int32_t max_len);

// Reads the next code of `width` bits (1 to 12) at *pos and moves *pos on; -1 at the end of the
// data. A code is delivered only when at least one bit of the block follows it. Width 0 starts
// the reader: *pos then holds the block end, and the result is 0.
int32_t lz_read_code(const uint8_t** pos, int32_t width);

struct LZentry {
    int32_t offset; // of the first byte in the dictionary string buffer
    int32_t length; // at least 1
};

// A string of the decoder: `length` bytes at `offset` in the dictionary string buffer, or, when
// `carry` is set, at `carry` (the copy kept across a clear code). The buffer can move when it
// grows, so a reference into it is held as an offset.
struct LZstring {
    int32_t offset = 0;
    int32_t length = 0;
    const uint8_t* carry = nullptr;

    const uint8_t* bytes(const LZdictBuffer& strings) const {
        return carry ? carry : strings.dict_buf + offset;
    }
};

// The dictionary of one decode. Owns nothing: the strings live in the dictionary string buffer.
class LZWdct {
public:
    static constexpr int32_t slots = 4096;
    static constexpr int32_t max_width = 12;

    // Readies `strings` (at least dict_init_size bytes, emptied), reads the stream header at *pos
    // and moves *pos past it, and builds the alphabet. The caller has checked that the header
    // lies inside the block and declares at most 4095 entries, no more than dict_init_size.
    // Throws Exception when an argument is missing or the buffer cannot be had.
    LZWdct(LZdictBuffer* strings, const uint8_t** pos, const uint8_t* end);

    // Makes the entry in slot next_code: prev's bytes then the first byte of cur. Returns 0, or 1
    // when a string is missing or empty, the table is full, or the buffer cannot grow.
    int32_t add_entry(const LZstring* prev, const LZstring* cur);
    // Returns the dictionary to its alphabet.
    void reset();
    // Fills *ref with the entry of `code`: 0, 1 when ref is missing, 2 when code is not an entry.
    int32_t get_entry(int32_t code, LZstring* ref) const;

    std::array<LZentry, slots> init_entries;
    int32_t alphabet_size;
    int32_t init_width;
    std::array<LZentry, slots> entries;
    LZdictBuffer* strings;
    int32_t width;
    int32_t next_code;
};
