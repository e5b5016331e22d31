// The limit decoder of bench_lz_decode: what decoding the game's LZ streams costs at the least,
// the work lz_decode's loop must do and nothing else. Well-formed streams only (it checks no code
// and no length), every table in storage that stays, the output block large enough from the
// start, the streams padded so that a code read never needs a test; the same 16-byte moves as
// lz_decode. Only for bench/.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lz_bench {

class LimitDecoder {
public:
    // Streams to decode: each copied with 8 zero bytes after it; outputs up to `largest` bytes.
    LimitDecoder(const std::vector<std::vector<uint8_t>>& packed, size_t largest) {
        for (const auto& block : packed) {
            std::vector<uint8_t> padded(block);
            padded.resize(block.size() + 8, 0);
            streams_.push_back(std::move(padded));
            sizes_.push_back(block.size());
        }
        buf_.resize(out_at + largest + 4096 + 32);
    }

    size_t count() const { return streams_.size(); }

    // Decodes stream k; the bytes are at out(), out_len() of them.
    void decode(size_t k) {
        const uint8_t* s = streams_[k].data();
        const int32_t n = s[0] | s[1] << 8;
        const int32_t init_width = s[2];
        uint64_t bit = 3 * 8;
        uint8_t* const buf = buf_.data();
        if (n & 0x100) {
            if (standard_ < n) {
                for (int32_t i = 0; i < n; ++i)
                    buf[i] = uint8_t(i);
                standard_ = n;
            }
        } else {
            std::memcpy(buf, s + 3, size_t(n));
            standard_ = 0;
            bit += uint64_t(n) * 8;
        }
        for (int32_t i = 0; i < n; ++i)
            places_[size_t(i)] = {uint32_t(i), 1};
        const uint64_t total = sizes_[k] * 8;
        uint8_t* put = buf + out_at;
        int32_t prev_len = 0;
        int32_t next = n;
        int32_t width = init_width;
        int32_t grow_at = (1 << width) - 1;
        while (bit + uint64_t(width) < total) {
            uint64_t word;
            std::memcpy(&word, s + (bit >> 3), 8);
            word = __builtin_bswap64(word);
            const auto code = int32_t(word << (bit & 7) >> (64 - width));
            bit += uint64_t(width);
            if (code == n) {
                next = n;
                width = init_width;
                grow_at = (1 << width) - 1;
                continue;
            }
            const int32_t slot = next;
            places_[size_t(slot)] = {uint32_t(put - prev_len - buf), uint32_t(prev_len + 1)};
            if (++next >= grow_at) {
                ++width;
                grow_at = (1 << width) - 1;
            }
            const Place from = places_[size_t(code)];
            const int32_t len = int32_t(from.length);
            uint8_t block[16];
            for (int32_t at = 0; at < len; at += 16) {
                std::memcpy(block, buf + from.at + at, 16);
                std::memcpy(put + at, block, 16);
            }
            if (code == slot) put[prev_len] = buf[from.at];
            prev_len = len;
            put += len;
        }
        len_ = size_t(put - (buf + out_at));
    }
    const uint8_t* out() const { return buf_.data() + out_at; }
    size_t out_len() const { return len_; }

private:
    struct Place {
        uint32_t at;
        uint32_t length;
    };
    static constexpr size_t out_at = 4096 + 16; // the alphabet's bytes come first
    std::vector<std::vector<uint8_t>> streams_;
    std::vector<uint64_t> sizes_;
    std::vector<uint8_t> buf_;
    std::array<Place, 4096> places_{};
    int32_t standard_ = 0;
    size_t len_ = 0;
};

} // namespace lz_bench
