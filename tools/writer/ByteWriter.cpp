/*
 * Splits wider fields into single bytes, lowest first, all appended through u8, so u32(0x12345678)
 * stores 78 56 34 12; patch_u32 instead rewrites four bytes already in the buffer.
 */
#include "ByteWriter.h"

#include <fstream>
#include <stdexcept>

void ByteWriter::u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
}

void ByteWriter::u32(uint32_t v) {
    u16(v);
    u16(v >> 16);
}

void ByteWriter::fixed_text(std::string_view text, size_t width) {
    for (size_t i = 0; i < width; ++i)
        u8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void ByteWriter::patch_u32(size_t at, uint32_t v) {
    // at() throws std::out_of_range for a byte not written yet, so a patch cannot grow the buffer.
    for (int k = 0; k < 4; ++k)
        bytes_.at(at + k) = static_cast<uint8_t>(v >> (8 * k));
}

void write_file(const std::string& path, std::span<const uint8_t> data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}
