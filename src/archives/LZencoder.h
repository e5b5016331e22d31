// LZencoder: packs bytes into the game's LZ stream (alphabet header, variable-width codes most
// significant bit first), greedy longest match over a hash table that mirrors the decoder's
// dictionary, a clear code when the dictionary is full. It shares no code with the decoder, so
// a round trip checks one against the other.
// Core code: standard C++ and src/platform only.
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
    // For streams of unusual shape; the game's own streams need none.
    std::vector<size_t> clear_at;
};

// One encoder whose dictionary table is allocated once and reused by every stream it packs, so
// a series of images costs no allocation beyond their outputs.
class LZencoder {
public:
    LZencoder();

    // Packs `data` into a complete stream (header, codes, padding) that lz_decode restores
    // exactly. Throws Exception when the options cannot carry the data (a byte missing from the
    // alphabet, a code or clear code too wide for the width in force).
    std::vector<uint8_t> encode(std::span<const uint8_t> data, const LZencodeOptions& options = {});

private:
    // The table has twice the dictionary's 4096 slots at most, for short probes; a short input
    // makes few entries and uses only the first part of it, which then stays in the fastest
    // cache.
    static constexpr uint32_t max_table_bits = 13;

    std::vector<uint8_t> pack(std::span<const uint8_t> data, const LZencodeOptions& options);

    // Per slot: key << 12 | code, the key being the entry's prefix code << 8 | its last byte;
    // 0 when free (no entry's code is 0). One load finds and checks an entry.
    std::vector<uint32_t> table_;
    std::vector<uint16_t> used_; // room for the slots filled between two clears; all free between
                                 // two streams
};

// lz_encode with a fresh encoder.
std::vector<uint8_t> lz_encode(std::span<const uint8_t> data, const LZencodeOptions& options = {});

// Packs the given code values as they stand (valid or not), each at the width the decoder reads
// it with, after the header of `options` and before the same padding as lz_encode. For streams
// no encoder would make (tests of the decoder).
std::vector<uint8_t> lz_pack_codes(std::span<const uint32_t> codes,
                                   const LZencodeOptions& options = {});
