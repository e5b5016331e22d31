// SpanReader: walks the row spans of one image in the span store (an x byte, a length byte n, n
// pixel bytes each) and never reads past the bytes of the store in use. Used by the renderer and
// by everything else that reads a drawn image back from its spans. Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>

class SpanReader {
public:
    SpanReader(const uint8_t* at, const uint8_t* end) : at_(at), end_(end) {}

    // The next row span: its x byte, its length and its pixel bytes; false when none is left.
    bool next(uint8_t& x, int& length, const uint8_t*& pixels) {
        if (remaining() < 2) return false;
        x = at_[0];
        length = at_[1];
        if (length > remaining() - 2) return false;
        pixels = at_ + 2;
        at_ += 2 + length;
        return true;
    }

private:
    ptrdiff_t remaining() const { return end_ - at_; }

    const uint8_t* at_;
    const uint8_t* end_;
};
