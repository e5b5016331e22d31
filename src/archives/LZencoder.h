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
    static constexpr uint32_t table_bits = 13; // twice the 4096 slots: short probes
    static constexpr uint32_t table_size = uint32_t{1} << table_bits;

    // A new, empty dictionary in O(1): entries of older generations count as free.
    void forget();
    static uint32_t slot_of(uint32_t key);
    int32_t find(uint32_t key) const;
    void insert(uint32_t key, int32_t code);

    // Per slot: generation << 20 | key (12-bit code, 8-bit byte), and the entry's code.
    std::vector<uint32_t> tags_;
    std::vector<uint16_t> codes_;
    uint32_t generation_ = 0;
};

// lz_encode with a fresh encoder.
std::vector<uint8_t> lz_encode(std::span<const uint8_t> data, const LZencodeOptions& options = {});

// Packs the given code values as they stand (valid or not), each at the width the decoder reads
// it with, after the header of `options` and before the same padding as lz_encode. For streams
// no encoder would make (tests of the decoder).
std::vector<uint8_t> lz_pack_codes(std::span<const uint32_t> codes,
                                   const LZencodeOptions& options = {});
