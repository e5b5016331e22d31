// The LZ decoder: module state (options, dictionary string buffer, code reader), LZWdct and
// lz_decode. Touches only that state and the caller's output block, all through Heap.h.
#include "LZWdct.h"

#include "Exception.h"
#include "Heap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

namespace {

LZdictBuffer dict;
LZoptions options;

struct LZreader {
    int32_t bit_pos = 7; // next unread bit of the current byte, 7 the most significant
    const uint8_t* block_end = nullptr; // none until the reader is started
};
LZreader reader;

// Mask n has the n most significant bits of a 32-bit word set.
constexpr std::array<uint32_t, LZWdct::max_width> masks = [] {
    std::array<uint32_t, LZWdct::max_width> m{};
    for (int n = 1; n <= LZWdct::max_width; ++n)
        m[n - 1] = ~uint32_t{0} << (32 - n);
    return m;
}();

// Holds a copy of the previous string across a clear code.
constexpr int32_t carry_size = 4096;

// The byte values in order: the bytes of an alphabet whose bit 8 is set.
constexpr std::array<uint8_t, 256> byte_values = [] {
    std::array<uint8_t, 256> b{};
    for (int i = 0; i < 256; ++i)
        b[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return b;
}();

enum class Header { fits, ends_inside, invalid };

// The one place that checks a stream header against its block and against the tables.
Header header_status(const uint8_t* src, const uint8_t* end, int32_t dict_init_size) {
    const ptrdiff_t size = end - src;
    if (size < 3) return Header::ends_inside;
    const int32_t n = src[0] | src[1] << 8;
    const int32_t width = src[2];
    if (n >= LZWdct::slots || width < 1 || width > LZWdct::max_width || n > dict_init_size)
        return Header::invalid;
    if (!(n & 0x100) && n > size - 3) return Header::ends_inside;
    return Header::fits;
}

// cap plus n rounded up to a whole multiple of step; false when that leaves 32 bits, which
// counts as a failed allocation.
bool grown_capacity(int32_t cap, int32_t n, int32_t step, int32_t* grown) {
    const int64_t steps = (int64_t{n} + step - 1) / step;
    const int64_t sum = cap + steps * step;
    if (sum > std::numeric_limits<int32_t>::max()) return false;
    *grown = static_cast<int32_t>(sum);
    return true;
}

// Makes room for `need` more bytes; a failure releases the block and leaves the buffer empty.
bool grow_dictionary(LZdictBuffer& d, int32_t need) {
    int32_t cap = 0;
    void* block = nullptr;
    if (grown_capacity(d.dict_cap, need, d.dict_step, &cap)) block = heap_realloc(d.dict_buf, cap);
    if (!block) {
        heap_free(d.dict_buf);
        d.dict_buf = nullptr;
        d.dict_cap = 0;
        d.dict_len = 0;
        return false;
    }
    d.dict_buf = static_cast<uint8_t*>(block);
    d.dict_cap = cap;
    return true;
}

// Moves n bytes (n may be 0) in whole 16-byte blocks, which the compiler keeps inline, instead
// of calling the library for a string of a few bytes. Up to 15 bytes past the end of both ranges
// are touched, so the caller checks that room. Each block goes through a register: a
// destination at least n bytes past the source is no overlap.
inline void move_blocks(uint8_t* dst, const uint8_t* src, int32_t n) {
    do {
        uint8_t block[16];
        std::memcpy(block, src, 16);
        std::memcpy(dst, block, 16);
        dst += 16;
        src += 16;
        n -= 16;
    } while (n > 0);
}

// The dictionary while it is in use, as plain values: the table, the string buffer's block,
// capacity and length, next_code and the width. lz_decode keeps one in locals for the whole
// decode, since every byte stored through a pointer could alias the members of LZWdct and
// LZdictBuffer and would force a reload after each copy; the LZWdct methods load one from their
// members and store it back. Either way the entry logic here is the only one.
struct Work {
    LZentry* entries;
    uint8_t* buf;
    int32_t cap;
    int32_t len;
    int32_t next_code;
    int32_t width;

    static Work of(LZWdct& d) {
        return {d.entries.data(),    d.strings->dict_buf, d.strings->dict_cap,
                d.strings->dict_len, d.next_code,         d.width};
    }
    void store(LZWdct& d) const {
        d.strings->dict_len = len;
        d.next_code = next_code;
        d.width = width;
    }

    // Makes the entry of slot next_code: the n bytes of the previous string (at `carry`, or at
    // offset prev_off of the buffer) followed by `first`. `d` is the buffer this mirrors; when it
    // cannot grow it is released and the result is false. With carry_padded, 15 bytes past a
    // carried string may be read; a string in the buffer then always ends at or before len.
    template <bool carry_padded>
    inline bool add(LZdictBuffer& d, const uint8_t* carry, int32_t prev_off, int32_t n,
                    uint8_t first) {
        const bool source_room =
            carry_padded || (carry ? false : cap - prev_off > n + 15 && prev_off + n <= len);
        if (n + 16 < cap - len && source_room) [[likely]] {
            move_blocks(buf + len, carry ? carry : buf + prev_off, n);
        } else {
            if (n + 1 > cap - len) {
                if (!grow_dictionary(d, n + 1)) {
                    buf = nullptr;
                    cap = len = 0;
                    return false;
                }
                buf = d.dict_buf;
                cap = d.dict_cap;
            }
            std::memcpy(buf + len, carry ? carry : buf + prev_off, static_cast<size_t>(n));
        }
        buf[len + n] = first;
        entries[next_code] = {len, n + 1};
        len += n + 1;
        ++next_code;
        // The width grows one code earlier than the dictionary needs it.
        if (next_code + 1 >= int32_t{1} << width) ++width;
        return true;
    }

    void reset(int32_t alphabet_size, int32_t init_width) {
        len = alphabet_size;
        next_code = alphabet_size;
        width = init_width;
    }
};

// The codes after the header, most significant bit first: per code one 8-byte load at the byte
// of the bit position, a byte swap and two shifts. The block's last bytes are read from a
// zero-padded copy, so no load reaches past the block.
class CodeReader {
public:
    CodeReader(const uint8_t* codes, const uint8_t* end)
        : codes_(codes), total_(static_cast<uint64_t>(end - codes) * 8) {
        const size_t size = static_cast<size_t>(end - codes);
        fast_ = size > 7 ? size - 7 : 0;
        std::memcpy(tail_, codes + fast_, size - fast_);
    }

    // A code of n bits is delivered only when at least one bit of the block follows it.
    bool has(int32_t n) const { return bit_ + static_cast<uint64_t>(n) < total_; }

    int32_t take(int32_t n) {
        const size_t byte = static_cast<size_t>(bit_ >> 3);
        const uint8_t* p = byte < fast_ ? codes_ + byte : tail_ + (byte - fast_);
        uint64_t word;
        std::memcpy(&word, p, 8);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        const auto code = static_cast<int32_t>(word << (bit_ & 7) >> (64 - n));
        bit_ += static_cast<uint64_t>(n);
        return code;
    }

    int32_t bit_pos() const { return 7 - static_cast<int32_t>(bit_ & 7); }

private:
    const uint8_t* codes_;
    uint64_t bit_ = 0;
    uint64_t total_;
    size_t fast_;           // a load at a byte below this one stays inside the block
    uint8_t tail_[16] = {}; // the bytes from fast_ to the block end, then zeros
};

// The code of n bits (1 to 12) at pos, bit, for lz_read_code; -1 when no bit of the block would
// follow it.
int32_t read_bits(const uint8_t*& pos, int32_t& bit, const uint8_t* end, int32_t n) {
    uint32_t word;
    if (end - pos >= 4) {
        word = uint32_t{pos[0]} << 24 | uint32_t{pos[1]} << 16 | uint32_t{pos[2]} << 8 | pos[3];
    } else {
        word = 0; // bytes past the block count as 0; they never reach a delivered code
        for (ptrdiff_t i = 0; i < 4; ++i)
            word = word << 8 | (i < end - pos ? pos[i] : 0);
    }
    const uint32_t code = std::rotr(word & (masks[n - 1] >> (7 - bit)), 25 + bit - n);
    bit -= n;
    while (bit < 0) {
        if (end - pos <= 1) return -1;
        bit += 8;
        ++pos;
    }
    return static_cast<int32_t>(code);
}

// Results 2 to 5 other than a failed output growth: the caller's length goes back to where it
// was; with free_on_error the dictionary string buffer and the caller's block are released.
int32_t fail(int32_t result, int32_t start_len, uint8_t** out_buf, int32_t* out_cap,
             int32_t* out_len) {
    *out_len = start_len;
    if (options.free_on_error) {
        lz_free_dictionary();
        heap_free(*out_buf);
        *out_buf = nullptr;
        *out_cap = 0;
        *out_len = 0;
    }
    return result;
}

} // namespace

const LZdictBuffer& lz_dictionary() {
    return dict;
}
const LZoptions& lz_options() {
    return options;
}

void lz_setup(uint8_t flags, int32_t dict_init_size, int32_t dict_step, int32_t out_step) {
    if (dict_init_size > 0) dict.dict_init_size = dict_init_size;
    if (dict_step > 0) dict.dict_step = dict_step;
    if (out_step > 0) options.out_step = out_step;
    options.free_on_error = flags & 1;
    options.keep_dictionary = flags & 2;
}

void lz_free_dictionary() {
    heap_free(dict.dict_buf);
    dict.dict_buf = nullptr;
    dict.dict_cap = 0;
    dict.dict_len = 0;
}

int32_t lz_read_code(const uint8_t** pos, int32_t width) {
    if (!pos) return -1;
    if (width == 0) {
        reader.bit_pos = 7;
        reader.block_end = *pos;
        return 0;
    }
    if (width < 0 || width > LZWdct::max_width || !reader.block_end || !*pos) return -1;
    return read_bits(*pos, reader.bit_pos, reader.block_end, width);
}

LZWdct::LZWdct(LZdictBuffer* strings_, const uint8_t** pos, const uint8_t* end) {
    if (!strings_ || !pos || !*pos || !end ||
        header_status(*pos, end, strings_->dict_init_size) != Header::fits)
        throw Exception("Quillmarsh LZ decoder failed! Invalid parameters!");
    LZdictBuffer& d = *strings_;
    if (!d.dict_buf || d.dict_cap < d.dict_init_size) {
        void* block = heap_realloc(d.dict_buf, static_cast<size_t>(d.dict_init_size));
        if (!block) {
            heap_free(d.dict_buf);
            d.dict_buf = nullptr;
            d.dict_cap = 0;
            d.dict_len = 0;
            throw Exception("Quillmarsh LZ decoder failed! Dictionary memory allocation error!");
        }
        d.dict_buf = static_cast<uint8_t*>(block);
        d.dict_cap = d.dict_init_size;
    }

    const uint8_t* p = *pos;
    const int32_t n = p[0] | p[1] << 8;
    init_width = p[2];
    p += 3;
    // Alphabet entry i is the byte at offset i, whichever bytes they are. Filled in a loop of its
    // own, apart from the byte stores, so that nothing is reloaded between entries.
    for (int32_t i = 0; i < n; ++i)
        init_entries[i] = {i, 1};
    if (n & 0x100) { // bit 8 set: the bytes i mod 256
        for (int32_t at = 0; at < n; at += 256)
            std::memcpy(d.dict_buf + at, byte_values.data(),
                        static_cast<size_t>(std::min(256, n - at)));
    } else { // bit 8 clear: the alphabet's bytes follow the header
        std::memcpy(d.dict_buf, p, static_cast<size_t>(n));
        p += n;
    }
    d.dict_len = n;
    *pos = p;

    alphabet_size = n;
    std::copy_n(init_entries.begin(), n, entries.begin());
    strings = strings_;
    next_code = n;
    width = init_width;
}

int32_t LZWdct::add_entry(const LZstring* prev, const LZstring* cur) {
    if (!prev || !cur || cur->length < 1 || next_code >= slots) return 1;
    Work w = Work::of(*this);
    const bool made =
        w.add<false>(*strings, prev->carry, prev->offset, prev->length, *cur->bytes(*strings));
    w.store(*this);
    return made ? 0 : 1;
}

void LZWdct::reset() {
    Work w = Work::of(*this);
    w.reset(alphabet_size, init_width);
    w.store(*this);
}

int32_t LZWdct::get_entry(int32_t code, LZstring* ref) const {
    if (!ref) return 1;
    if (code < 0 || code >= next_code) return 2;
    *ref = {entries[code].offset, entries[code].length, nullptr};
    return 0;
}

int32_t lz_decode(const uint8_t* src, const uint8_t* end, uint8_t** out_buf, int32_t* out_cap,
                  int32_t* out_len) {
    if (!src || !end || !out_buf || !out_cap || !out_len) return 1;
    if (*out_len > *out_cap || !(src < end)) return 1;
    const int32_t start_len = *out_len;

    switch (header_status(src, end, dict.dict_init_size)) {
    case Header::ends_inside: // decodes to nothing
        if (!options.keep_dictionary) lz_free_dictionary();
        return 0;
    case Header::invalid:
        return fail(4, start_len, out_buf, out_cap, out_len);
    case Header::fits:
        break;
    }

    const uint8_t* pos = src;
    LZWdct* dct = nullptr;
    try {
        dct = new (std::nothrow) LZWdct(&dict, &pos, end);
    } catch (const Exception&) {
        dct = nullptr;
    }
    if (!dct) return fail(2, start_len, out_buf, out_cap, out_len);
    const uint8_t* block_end = end;
    lz_read_code(&block_end, 0);
    CodeReader codes(pos, end);

    Work w = Work::of(*dct);
    const int32_t clear = dct->alphabet_size;
    const int32_t init_width = dct->init_width;
    uint8_t* out = *out_buf;
    int32_t cap = *out_cap;
    int32_t len = *out_len;
    // The previous string: prev_len bytes at prev_off in the dictionary string buffer, or in
    // `carry` once a clear code has come. Empty before the first code.
    const uint8_t* prev_carry = nullptr;
    int32_t prev_off = 0;
    int32_t prev_len = 0;
    uint8_t prev_first = 0;
    uint8_t carry[carry_size + 16]; // 16 spare bytes for the block moves
    int32_t result = 0;
    bool output_failed = false;

    while (codes.has(w.width)) {
        if (w.width > LZWdct::max_width) {
            // The last entry is made: the stream may end here but holds no further code.
            result = 4;
            break;
        }
        const int32_t code = codes.take(w.width);
        if (code == clear) {
            if (prev_len > carry_size) {
                result = 3;
                break;
            }
            // The copy only feeds the placeholder entry of the next code.
            if (!prev_carry) {
                std::memcpy(carry, w.buf + prev_off, static_cast<size_t>(prev_len));
                prev_carry = carry;
            }
            w.reset(clear, init_width);
            continue;
        }
        if (code > w.next_code || w.next_code >= LZWdct::slots) {
            result = 4;
            break;
        }

        int32_t cur_off = 0;
        int32_t cur_len;
        uint8_t cur_first;
        const bool known = code < w.next_code;
        if (known) {
            cur_off = w.entries[code].offset;
            cur_len = w.entries[code].length;
            cur_first = w.buf[cur_off];
        } else { // the entry this code makes: the previous string and its own first byte
            cur_len = prev_len + 1;
            cur_first = prev_first;
        }
        if (!w.add<true>(dict, prev_carry, prev_off, prev_len, cur_first)) {
            result = 5;
            break;
        }
        if (!known) cur_off = w.len - cur_len;

        // The string ends at or before the buffer's length, so the buffer's spare room is the
        // room to read past it.
        if (cur_len + 15 <= cap - len && w.cap - w.len > 15) [[likely]] {
            move_blocks(out + len, w.buf + cur_off, cur_len);
        } else {
            if (cur_len > cap - len) {
                int32_t grown = 0;
                void* block = nullptr;
                if (grown_capacity(cap, cur_len, options.out_step, &grown))
                    block = heap_realloc(out, static_cast<size_t>(grown));
                if (!block) {
                    output_failed = true;
                    break;
                }
                out = static_cast<uint8_t*>(block);
                cap = grown;
                *out_buf = out;
                *out_cap = cap;
            }
            std::memcpy(out + len, w.buf + cur_off, static_cast<size_t>(cur_len));
        }
        len += cur_len;
        prev_carry = nullptr;
        prev_off = cur_off;
        prev_len = cur_len;
        prev_first = cur_first;
    }

    w.store(*dct);
    reader.bit_pos = codes.bit_pos();
    delete dct;

    if (output_failed) {
        heap_free(out);
        *out_buf = nullptr;
        *out_cap = 0;
        *out_len = 0;
        if (options.free_on_error) lz_free_dictionary();
        return 5;
    }
    if (result != 0) return fail(result, start_len, out_buf, out_cap, out_len);
    *out_len = len;
    if (!options.keep_dictionary) lz_free_dictionary();
    return 0;
}
