// ByteWriter: the byte vector every format writer of the core writes into, with little-endian
// field writers. Every append and every patch is checked in one place against the writer's
// limit (the largest offset a format's 32-bit fields can hold, unless a smaller one is given).
// Core code: standard C++ and src/platform only; it never touches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteWriter {
public:
    static constexpr size_t default_limit = 0xFFFFFFFF;

    // `limit`: the most bytes the writer may hold; a write past it throws Exception, naming
    // `what` (the file or stream being written).
    explicit ByteWriter(size_t limit = default_limit, std::string what = "file")
        : limit_(limit), what_(std::move(what)) {}

    void u8(uint32_t v) {
        room(1);
        bytes_.push_back(static_cast<uint8_t>(v));
    }
    void u16(uint32_t v);
    void u32(uint32_t v);
    void i16(int32_t v) { u16(static_cast<uint32_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void raw(std::span<const uint8_t> data) {
        room(data.size());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    // `count` copies of `v`.
    void fill(size_t count, uint8_t v) {
        room(count);
        bytes_.insert(bytes_.end(), count, v);
    }
    // `text` in a field of exactly `width` bytes, cut or padded with zero bytes.
    void fixed_text(std::string_view text, size_t width);
    // Overwrite fields written earlier, at byte `at`.
    void patch_u16(size_t at, uint32_t v) { patch(at, v, 2); }
    void patch_u32(size_t at, uint32_t v) { patch(at, v, 4); }

    // Every byte written, handed on by flush or held.
    size_t size() const { return flushed_ + bytes_.size(); }
    size_t remaining() const { return limit_ - size(); }
    // The bytes held: since the last flush.
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // The bytes held handed to `sink` and let go (the buffer kept for what follows), for a
    // writer that streams its file: the limit and the positions go on counting them, and only
    // what is held can be patched.
    template <class Sink> void flush(Sink&& sink) {
        sink(std::span<const uint8_t>(bytes_));
        flushed_ += bytes_.size();
        bytes_.clear();
    }
    std::vector<uint8_t> take() { return std::move(bytes_); }
    void reserve(size_t n) { bytes_.reserve(n < limit_ ? n : limit_); }

private:
    // The one check of every append.
    void room(size_t need) {
        if (need > remaining()) overflow(need);
    }
    [[noreturn]] void overflow(size_t need) const;
    void patch(size_t at, uint32_t v, size_t width);

    std::vector<uint8_t> bytes_;
    size_t flushed_ = 0;
    size_t limit_;
    std::string what_;
};
