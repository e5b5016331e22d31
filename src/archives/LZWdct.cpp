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

// Copies n bytes. When `room` bytes may be touched on both sides it moves whole 16-byte blocks,
// which the compiler keeps inline, instead of calling the library for a string of a few bytes.
// Each block goes through a local, so a destination just past the source is no overlap.
inline void copy_string(uint8_t* dst, const uint8_t* src, int32_t n, int32_t room) {
    if (n + 15 <= room) {
        while (n > 0) {
            uint8_t block[16];
            std::memcpy(block, src, 16);
            std::memcpy(dst, block, 16);
            dst += 16;
            src += 16;
            n -= 16;
        }
    } else {
        std::memcpy(dst, src, static_cast<size_t>(n));
    }
}

// Appends the previous string's bytes and `first` as the entry of slot next_code, then steps
// next_code and the width. The buffer has room for the entry; prev_room is how many bytes may be
// read from `prev` on.
inline void put_entry(LZentry* entries, uint8_t* buf, int32_t cap, int32_t& len, int32_t& next_code,
                      int32_t& width, const uint8_t* prev, int32_t prev_len, int32_t prev_room,
                      uint8_t first) {
    copy_string(buf + len, prev, prev_len, std::min(cap - len, prev_room));
    buf[len + prev_len] = first;
    entries[next_code] = {len, prev_len + 1};
    len += prev_len + 1;
    ++next_code;
    // The width grows one code earlier than the dictionary needs it.
    if (next_code + 1 >= int32_t{1} << width) ++width;
}

// The code of n bits (1 to 12) at pos, bit; -1 when no bit of the block would follow it.
inline int32_t read_bits(const uint8_t*& pos, int32_t& bit, const uint8_t* end, int32_t n) {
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

int64_t unread_bits(const uint8_t* pos, int32_t bit, const uint8_t* end) {
    return (end - pos - 1) * int64_t{8} + bit + 1;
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
    d.dict_len = 0;

    const uint8_t* p = *pos;
    const int32_t n = p[0] | p[1] << 8;
    init_width = p[2];
    p += 3;
    const bool listed = !(n & 0x100); // bit 8 clear: the alphabet's bytes follow the header
    for (int32_t i = 0; i < n; ++i) {
        init_entries[i] = {d.dict_len, 1};
        d.dict_buf[d.dict_len++] = listed ? *p++ : static_cast<uint8_t>(i);
    }
    *pos = p;

    alphabet_size = n;
    std::copy_n(init_entries.begin(), n, entries.begin());
    strings = strings_;
    next_code = n;
    width = init_width;
}

int32_t LZWdct::add_entry(const LZstring* prev, const LZstring* cur) {
    if (!prev || !cur || cur->length < 1 || next_code >= slots) return 1;
    LZdictBuffer& d = *strings;
    if (prev->length + 1 > d.dict_cap - d.dict_len && !grow_dictionary(d, prev->length + 1))
        return 1;
    const uint8_t first = *cur->bytes(d);
    const int32_t prev_room = prev->carry ? prev->length : d.dict_cap - prev->offset;
    put_entry(entries.data(), d.dict_buf, d.dict_cap, d.dict_len, next_code, width, prev->bytes(d),
              prev->length, prev_room, first);
    return 0;
}

void LZWdct::reset() {
    strings->dict_len = alphabet_size;
    next_code = alphabet_size;
    width = init_width;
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

    // The loop does what get_entry, add_entry and reset do, on local copies of the dictionary's
    // counters, the buffers' fields and the reader state: every byte stored through a pointer
    // could alias them, so as members they would be reloaded after each copy.
    LZentry* const entries = dct->entries.data();
    const int32_t clear = dct->alphabet_size;
    const int32_t init_width = dct->init_width;
    int32_t next_code = dct->next_code;
    int32_t width = dct->width;
    uint8_t* dbuf = dict.dict_buf;
    int32_t dcap = dict.dict_cap;
    int32_t dlen = dict.dict_len;
    uint8_t* out = *out_buf;
    int32_t cap = *out_cap;
    int32_t len = *out_len;
    int32_t bit = reader.bit_pos;
    LZstring prev; // empty before the first code
    uint8_t carry[carry_size];
    int32_t result = 0;
    bool output_failed = false;

    while (pos < end) {
        if (width > LZWdct::max_width) {
            // The last entry is made: the stream may end here but holds no further code.
            if (unread_bits(pos, bit, end) > width) result = 4;
            break;
        }
        const int32_t code = read_bits(pos, bit, end, width);
        if (code < 0) break;

        if (code == clear) {
            if (prev.length > carry_size) {
                result = 3;
                break;
            }
            // The copy only feeds the placeholder entry of the next code.
            if (!prev.carry) {
                std::memcpy(carry, dbuf + prev.offset, static_cast<size_t>(prev.length));
                prev.carry = carry;
            }
            dlen = clear;
            next_code = clear;
            width = init_width;
            continue;
        }
        if (code > next_code || next_code >= LZWdct::slots) {
            result = 4;
            break;
        }

        LZstring cur;
        if (code < next_code) cur = {entries[code].offset, entries[code].length, nullptr};
        if (prev.length + 1 > dcap - dlen) {
            dict.dict_len = dlen;
            if (!grow_dictionary(dict, prev.length + 1)) {
                dlen = 0;
                result = 5;
                break;
            }
            dbuf = dict.dict_buf;
            dcap = dict.dict_cap;
        }
        const uint8_t* prev_bytes = prev.carry ? prev.carry : dbuf + prev.offset;
        const int32_t prev_room = prev.carry ? carry_size : dcap - prev.offset;
        // A code equal to next_code names the entry it makes: prev and its own first byte.
        const uint8_t first = code < next_code ? dbuf[cur.offset] : prev_bytes[0];
        if (code == next_code) cur = {dlen, prev.length + 1, nullptr};
        put_entry(entries, dbuf, dcap, dlen, next_code, width, prev_bytes, prev.length, prev_room,
                  first);

        if (cur.length > cap - len) {
            int32_t grown = 0;
            void* block = nullptr;
            if (grown_capacity(cap, cur.length, options.out_step, &grown))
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
        copy_string(out + len, dbuf + cur.offset, cur.length,
                    std::min(cap - len, dcap - cur.offset));
        len += cur.length;
        prev = cur;
    }

    if (dict.dict_buf) dict.dict_len = dlen;
    dct->next_code = next_code;
    dct->width = width;
    reader.bit_pos = bit;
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
