// Encoder of the LZ packed stream, for tests, benchmarks and demo data.
// (Interface fixed by the lead; the LZ helper completes this file and LZencoder.cpp.)
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct LZencodeOptions {
    // The header's alphabet word N; with bit 8 set the alphabet is byte i mod 256, otherwise
    // `alphabet` lists the N bytes.
    uint16_t alphabet_word = 0x100;
    std::vector<uint8_t> alphabet;
    uint8_t init_width = 9;
};

// Packs `data` into a complete stream (header, codes, padding) that lz_decode restores exactly.
std::vector<uint8_t> lz_encode(std::span<const uint8_t> data, const LZencodeOptions& options = {});
