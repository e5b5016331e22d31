// ByteReader: a cursor over a span of bytes that reads little-endian fields and checks every
// read against the end in one place, and the 16/32-bit little-endian loads themselves, written
// once for every reader of the core. A read past the end fails and moves nothing.
// Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint16_t load_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t load_le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t position() const { return at_; }
    size_t remaining() const { return size_ - at_; }

    // Moves to byte `at` from the start; false when it lies beyond the end.
    bool seek(size_t at) {
        if (at > size_) return false;
        at_ = at;
        return true;
    }
    bool skip(size_t count) {
        if (count > remaining()) return false;
        at_ += count;
        return true;
    }
    // The next `count` bytes in place.
    bool bytes(size_t count, const uint8_t*& out) {
        if (count > remaining()) return false;
        out = data_ + at_;
        at_ += count;
        return true;
    }
    bool u8(uint8_t& out) {
        if (1 > remaining()) return false;
        out = data_[at_++];
        return true;
    }
    bool i16(int32_t& out) {
        if (2 > remaining()) return false;
        out = static_cast<int16_t>(load_le16(data_ + at_));
        at_ += 2;
        return true;
    }
    bool u32(uint32_t& out) {
        if (4 > remaining()) return false;
        out = load_le32(data_ + at_);
        at_ += 4;
        return true;
    }
    bool i32(int32_t& out) {
        uint32_t raw = 0;
        if (!u32(raw)) return false;
        out = static_cast<int32_t>(raw);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
