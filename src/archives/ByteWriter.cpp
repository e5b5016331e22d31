// ByteWriter: little-endian fields and the checks of appends and patches; see ByteWriter.h.
#include "ByteWriter.h"

#include "Exception.h"

// Appends integers low byte first and overwrites earlier ones in place. Each append here claims
// its full width through room before storing a byte, so one that would pass the limit throws with
// the buffer unchanged. Patch positions count from the start of the output, flushed bytes
// included.
void ByteWriter::u16(uint32_t v) {
    room(2);
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::u32(uint32_t v) {
    room(4);
    for (int k = 0; k < 4; ++k)
        bytes_.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void ByteWriter::fixed_text(std::string_view text, size_t width) {
    room(width);
    // Text that fills the field gets no terminating zero: "ABCDEF" in width 5 is stored as ABCDE,
    // "AB" as A, B and three zeros.
    for (size_t i = 0; i < width; ++i)
        bytes_.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void ByteWriter::overflow(size_t need) const {
    throw Exception("Cannot write " + what_ + ": " + std::to_string(need) +
                    " more bytes would pass its limit of " + std::to_string(limit_) +
                    " bytes after " + std::to_string(size()) + ".");
}

void ByteWriter::patch(size_t at, uint32_t v, size_t width) {
    if (at < flushed_)
        throw Exception("Cannot write " + what_ + ": a field at byte " + std::to_string(at) +
                        " lies in the " + std::to_string(flushed_) + " bytes already handed on.");
    // Subtracted, so a position near the top of size_t cannot wrap past the check.
    const size_t held = at - flushed_;
    // The first test keeps the second's subtraction from wrapping. With 96 bytes flushed and 8
    // held, a 4-byte patch at 100 just fits; at 101 it throws.
    if (held > bytes_.size() || width > bytes_.size() - held)
        throw Exception("Cannot write " + what_ + ": a field at byte " + std::to_string(at) +
                        " lies past the " + std::to_string(size()) + " bytes written.");
    for (size_t k = 0; k < width; ++k)
        bytes_[held + k] = static_cast<uint8_t>(v >> (8 * k));
}
