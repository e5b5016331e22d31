// Encoder of the LZ packed stream, for tests, benchmarks and demo data. Standalone: it shares no
// code with the decoder, so a round trip checks one against the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct LZencodeOptions {
    // The header's alphabet word N; with bit 8 set the alphabet is byte i mod 256, otherwise
    // `alphabet` lists the N bytes.
    uint16_t alphabet_word = 0x100;
    std::vector<uint8_t> alphabet;
    uint8_t init_width = 9; // 1 to 12
    // Offsets into the data where the code under way is cut and a clear code is sent; an offset
    // given k times sends k clear codes in a row, 0 sends them before the first code and the
    // data's size after the last. Clear codes the width limit needs are sent regardless.
    std::vector<size_t> clear_at;
};

// Packs `data` into a complete stream (header, codes, padding) that lz_decode restores exactly.
// Throws std::invalid_argument when the options cannot carry the data (a byte missing from the
// alphabet, a code or clear code too wide for the width in force).
std::vector<uint8_t> lz_encode(std::span<const uint8_t> data, const LZencodeOptions& options = {});

// Packs the given code values as they stand (valid or not), each at the width the decoder reads
// it with, after the header of `options` and before the same padding as lz_encode. For tests
// that need streams no encoder would make.
std::vector<uint8_t> lz_pack_codes(std::span<const uint32_t> codes,
                                   const LZencodeOptions& options = {});
