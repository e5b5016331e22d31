// A growing byte buffer with little-endian field writers, the base of every format writer here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteWriter {
public:
    void u8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v);
    void u32(uint32_t v);
    void i16(int32_t v) { u16(static_cast<uint32_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void raw(std::span<const uint8_t> data) {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    // `text` in a field of exactly `width` bytes, cut or padded with zero bytes.
    void fixed_text(std::string_view text, size_t width);
    // Overwrites a 32-bit field written earlier, at byte `at`.
    void patch_u32(size_t at, uint32_t v);

    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// Writes `data` to the file at `path`, replacing it; throws std::runtime_error on failure.
void write_file(const std::string& path, std::span<const uint8_t> data);
