// The LZ decoder of the game's packed image streams: module-wide options, the dictionary string
// buffer, the code reader and the per-decode dictionary LZWdct.
// (Interface fixed by the lead; the LZ helper completes this file and LZWdct.cpp.)
#pragma once

#include <cstdint>

// Flags: bit 0 free_on_error, bit 1 keep_dictionary. A size of 0 or less keeps the current value.
void lz_setup(uint8_t flags, int32_t dict_init_size, int32_t dict_step, int32_t out_step);

// Releases the module-wide dictionary string buffer; harmless when there is none.
void lz_free_dictionary();

// Decodes the packed block [src, end) and appends the bytes to the caller's heap block
// (*out_buf, capacity *out_cap, length *out_len; grown with heap_realloc, freed by the caller
// with heap_free). Returns 0 on success, 1 to 5 on failure.
int32_t lz_decode(const uint8_t* src, const uint8_t* end, uint8_t** out_buf, int32_t* out_cap,
                  int32_t* out_len);
