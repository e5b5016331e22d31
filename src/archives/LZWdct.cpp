// The LZ decoder: module state (options, dictionary string buffer, code reader), LZWdct and
// lz_decode. Touches only that state and the caller's output block, all through Heap.h.
#include "LZWdct.h"

#include "Exception.h"
#include "Heap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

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

// Every block of a dictionary string buffer that this module allocates has this many bytes past
// dict_cap, which the 16-byte block moves may touch. The module's own buffer only ever holds such
// blocks, so lz_decode needs no room test for them.
constexpr size_t dict_spare = 16;

// The longest previous string a clear code may come after: the carry-over area of the format.
constexpr int32_t carry_size = 4096;

// Entry i at offset i with length 1, for every slot: the entries of any alphabet.
constexpr std::array<LZentry, LZWdct::slots> standard_entries = [] {
    std::array<LZentry, LZWdct::slots> e{};
    for (int32_t i = 0; i < LZWdct::slots; ++i)
        e[static_cast<size_t>(i)] = {i, 1};
    return e;
}();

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
    if (grown_capacity(d.dict_cap, need, d.dict_step, &cap))
        block = heap_realloc(d.dict_buf, static_cast<size_t>(cap) + dict_spare);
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
// of calling the library for a string of a few bytes; most strings take one block. Up to 15 bytes
// past the end of both ranges are touched, so the caller checks that room. Each block is loaded
// before it is stored, so the destination may lie below the source, or at least n bytes above it.
inline void move_blocks(uint8_t* dst, const uint8_t* src, int32_t n) {
    uint8_t block[16];
    std::memcpy(block, src, 16);
    std::memcpy(dst, block, 16);
    for (int32_t at = 16; at < n; at += 16)
        [[unlikely]] {
            std::memcpy(block, src + at, 16);
            std::memcpy(dst + at, block, 16);
        }
}

// The dictionary while it is in use, as plain values: the table, the string buffer's block,
// capacity and length, next_code, the width and the next_code at which the width grows. lz_decode
// keeps one in locals for the whole decode, since every byte stored through a pointer could alias
// the members of LZWdct and LZdictBuffer and would force a reload after each copy; the LZWdct
// methods load one from their members and store it back. Either way the entry logic here is the
// only one.
struct Work {
    LZentry* entries;
    uint8_t* buf;
    int32_t cap;
    int32_t len;
    int32_t next_code;
    int32_t width;
    int32_t grow_at;

    static Work of(LZWdct& d) {
        const LZdictBuffer& s = *d.strings;
        return {d.entries.data(), s.dict_buf, s.dict_cap,         s.dict_len,
                d.next_code,      d.width,    grow_point(d.width)};
    }
    void store(LZWdct& d) const {
        d.strings->dict_len = len;
        d.next_code = next_code;
        d.width = width;
    }
    // The width grows one code earlier than the dictionary needs it: once next_code + 1 reaches
    // 2 to the power width.
    static int32_t grow_point(int32_t width) { return (int32_t{1} << width) - 1; }

    // Makes the entry of slot next_code: the n bytes of the previous string (at `carry`, or at
    // offset prev_off of the buffer) followed by `first`. `d` is the buffer this mirrors; when it
    // cannot grow it is released and the result is false.
    inline bool add(LZdictBuffer& d, const uint8_t* carry, int32_t prev_off, int32_t n,
                    uint8_t first) {
        if (!room(d, n)) return false;
        const uint8_t* prev = carry ? carry : buf + prev_off;
        if (!carry && n + 16 <= cap - len && prev_off + n <= len)
            move_blocks(buf + len, prev, n);
        else
            std::memmove(buf + len, prev, static_cast<size_t>(n));
        buf[len + n] = first;
        entries[next_code] = {len, n + 1};
        counted(n);
        return true;
    }

    // Room for n + 1 more bytes; when the buffer cannot grow it is released and the result is
    // false.
    inline bool room(LZdictBuffer& d, int32_t n) {
        if (n + 1 > cap - len) [[unlikely]] {
            if (!grow_dictionary(d, n + 1)) {
                buf = nullptr;
                cap = len = 0;
                return false;
            }
            buf = d.dict_buf;
            cap = d.dict_cap;
        }
        return true;
    }

    inline void counted(int32_t n) {
        len += n + 1;
        if (++next_code >= grow_at) [[unlikely]] {
            ++width;
            grow_at = grow_point(width);
        }
    }

    void reset(int32_t alphabet_size, int32_t init_width) {
        len = alphabet_size;
        next_code = alphabet_size;
        width = init_width;
        grow_at = grow_point(width);
    }
};

// The codes after the header, most significant bit first: per code one 8-byte load at the byte
// of the bit position, a byte swap and two shifts. Up to the block's last 8 bytes the loads stay
// inside the block, and a code that fits there always has bits after it, so one test does for
// both; the last bytes are then read from a zero-padded copy, where the test is the exact one.
class CodeReader {
public:
    static constexpr size_t tail_size = 24; // at most 9 bytes from the block, then zeros

    CodeReader(const uint8_t* codes, const uint8_t* end)
        : base_(codes), size_(static_cast<size_t>(end - codes)),
          limit_(size_ > 7 ? (size_ - 7) * 8 : 0) {}

    // A code of n bits is delivered only when at least one bit of the block follows it.
    bool has(int64_t n) const { return bit_ + static_cast<uint64_t>(n) < limit_; }

    // When has() fails before the tail: moves on to the tail, copied into `tail`, and returns
    // true, so has() is asked again.
    bool to_tail(uint8_t (&tail)[tail_size]) {
        if (base_ == tail) return false;
        const size_t from = static_cast<size_t>(bit_ >> 3);
        std::memset(tail, 0, tail_size);
        std::memcpy(tail, base_ + from, size_ - from);
        base_ = tail;
        size_ -= from;
        bit_ -= from * 8;
        limit_ = size_ * 8;
        return true;
    }

    int32_t take(int64_t n) {
        uint64_t word;
        std::memcpy(&word, base_ + (bit_ >> 3), 8);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        const auto code = static_cast<int32_t>(word << (bit_ & 7) >> (64 - n));
        bit_ += static_cast<uint64_t>(n);
        return code;
    }

    int32_t bit_pos() const { return 7 - static_cast<int32_t>(bit_ & 7); }

    // Makes has() fail until open(), which tells whether the reader was closed.
    void close() {
        closed_limit_ = limit_;
        limit_ = 0;
        closed_ = true;
    }
    bool open() {
        if (!closed_) return false;
        limit_ = closed_limit_;
        closed_ = false;
        return true;
    }

private:
    const uint8_t* base_;
    size_t size_;
    uint64_t bit_ = 0;
    uint64_t limit_;
    uint64_t closed_limit_ = 0;
    bool closed_ = false;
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

// What ends the codes of a block.
enum class Stop { end, overlong, invalid, dictionary_memory, output_memory, output_limit };

// One decode's state from the set-up to the end.
struct Run {
    const uint8_t* codes; // the first byte after the header
    const uint8_t* end;
    Work w;
    int32_t alphabet_size;
    int32_t init_width;
    int32_t out_step;
    uint8_t* out; // the caller's block, its capacity and the length decoded so far
    int32_t cap;
    int32_t len;
    int32_t bit_pos = 7;
    int32_t out_limit = std::numeric_limits<int32_t>::max(); // the block grows no further
};

// Where an entry's string lies: its address (as a number, so that moving the caller's block
// is a plain shift) and its length. Every entry is the previous string and the first byte of
// the current one, and the current string is written right after the previous one, so a made
// entry lies in the caller's block as one run from where the previous string starts (so does
// the placeholder a clear code's next code makes, from the string before the clear); alphabet
// entries lie in a copy of the alphabet. The dictionary string buffer's bytes are therefore never
// needed past its alphabet: its growth is counted, its bytes are left unwritten.
struct Place {
    uintptr_t at;
    int32_t length;
};

const uint8_t* bytes_at(uintptr_t at) {
    return reinterpret_cast<const uint8_t*>(at);
}

// The bytes i mod 256 of every alphabet whose bit 8 is set, with room for a 16-byte block move
// from the last of them.
constexpr std::array<uint8_t, LZWdct::slots + 16> standard_bytes = [] {
    std::array<uint8_t, LZWdct::slots + 16> b{};
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i);
    return b;
}();

// The places of one decode, kept from decode to decode so that the alphabet's need not be laid
// out afresh each time: slots below `standard` hold the places of standard_bytes, which every
// alphabet with bit 8 set uses (a decode's made entries take the slots from its alphabet size
// on); an alphabet of bytes from the header is copied to `bytes`.
struct Places {
    Place slot[LZWdct::slots];
    uint8_t bytes[LZWdct::slots + 16];
    int32_t standard = 0;

    void lay_out(const uint8_t* alphabet_bytes, int32_t n) {
        if (n & 0x100) {
            for (int32_t i = standard; i < n; ++i)
                slot[i] = {reinterpret_cast<uintptr_t>(standard_bytes.data() + i), 1};
            standard = std::max(standard, n);
        } else {
            std::memcpy(bytes, alphabet_bytes, static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i)
                slot[i] = {reinterpret_cast<uintptr_t>(bytes + i), 1};
            standard = 0;
        }
    }
    // Slots from `made` on now hold made entries.
    void made_from(int32_t made) { standard = std::min(standard, made); }
};
Places kept_places;

// The dictionary object of the current decode, kept in the module as the string buffer and the
// places are: made afresh on each call in storage that stays, since a ~64 KB block allocated and
// freed per call is trimmed by the heap and faulted back in by the next.
std::optional<LZWdct> kept_dictionary;

// The codes of one block, into the caller's block. A function of its own, with its whole state in
// locals written back at the end, so that the caller's variables do not take the loop's
// registers.
[[gnu::noinline]] Stop decode_codes(Run& run) {
    CodeReader codes(run.codes, run.end);
    uint8_t tail[CodeReader::tail_size];
    Work w = run.w;
    const int32_t clear = run.alphabet_size;
    const int32_t init_width = run.init_width;
    // The alphabet's bytes are those the constructor put at the start of the buffer.
    kept_places.lay_out(w.buf, clear);
    kept_places.made_from(clear);
    Place* const places = kept_places.slot;
    uint8_t* out = run.out;
    int32_t cap = run.cap;
    uint8_t* put = out + run.len;
    // A string that fits before this is moved in 16-byte blocks.
    uint8_t* fast_end = cap > 15 ? out + (cap - 15) : out;
    // The previous string: the prev_len bytes before `put` (none before the first code). A clear
    // code leaves it where it is.
    int32_t prev_len = 0;
    // The dictionary in locals: next_code and width as Work keeps them, and the string buffer's
    // room, counted down by each entry as Work::add would fill it.
    int32_t next_code = w.next_code;
    // 64 bits wide, as the reader uses it.
    int64_t width = w.width;
    int32_t grow_at = w.grow_at;
    int32_t dict_room = w.cap - w.len;
    Stop stop = Stop::end;

    // A clear code: the dictionary back to its alphabet, the previous string kept; false when
    // that string is too long to be kept.
    const auto clear_codes = [&] {
        if (prev_len > carry_size) return false;
        w.len = w.cap - dict_room;
        w.reset(clear, init_width);
        next_code = w.next_code;
        width = w.width;
        grow_at = w.grow_at;
        dict_room = w.cap - w.len;
        return true;
    };

    for (;;) {
        if (!codes.has(width)) [[unlikely]] {
            const bool last = codes.open();
            if (!codes.has(width) && !(codes.to_tail(tail) && codes.has(width))) break;
            if (!last) continue;
            // The last entry is made: the stream may end here, or go on with a clear code.
            if (width > LZWdct::max_width || codes.take(width) != clear) {
                stop = Stop::invalid;
                break;
            }
            if (!clear_codes()) {
                stop = Stop::overlong;
                break;
            }
            continue;
        }
        const int32_t code = codes.take(width);
        if (code == clear) [[unlikely]] {
            if (!clear_codes()) {
                stop = Stop::overlong;
                break;
            }
            continue;
        }
        const int32_t slot = next_code;
        if (code > slot) [[unlikely]] {
            stop = Stop::invalid;
            break;
        }
        dict_room -= prev_len + 1;
        if (dict_room < 0) [[unlikely]] {
            w.len = w.cap - (dict_room + prev_len + 1);
            if (!w.room(dict, prev_len)) {
                dict_room += prev_len + 1;
                stop = Stop::dictionary_memory;
                break;
            }
            dict_room = w.cap - w.len - (prev_len + 1);
        }
        // The width grows one code early, as Work::counted has it. Past the last code width or
        // the last slot, only a clear code may follow: the reader is closed so that the next
        // code takes the slow path above, which checks it, and the loop keeps no test for it.
        if (++next_code >= grow_at) [[unlikely]] {
            ++width;
            grow_at = Work::grow_point(static_cast<int32_t>(width));
            if (width > LZWdct::max_width || next_code >= LZWdct::slots) codes.close();
        }
        places[slot] = {reinterpret_cast<uintptr_t>(put - prev_len), prev_len + 1};
        // A code equal to the slot is the entry just made: the previous string, which ends where
        // the new string goes, then its first byte once more, which the move cannot have read
        // yet and which is put after it.
        const int32_t cur_len = places[code].length;
        const uint8_t* from = bytes_at(places[code].at);
        if (cur_len <= fast_end - put) [[likely]] {
            move_blocks(put, from, cur_len);
        } else {
            const auto len = static_cast<int32_t>(put - out);
            if (cur_len > cap - len) {
                if (cur_len > run.out_limit - len) {
                    stop = Stop::output_limit;
                    break;
                }
                int32_t grown = 0;
                void* block = nullptr;
                if (grown_capacity(cap, cur_len, run.out_step, &grown))
                    block = heap_realloc(out, static_cast<size_t>(std::min(grown, run.out_limit)));
                if (!block) {
                    stop = Stop::output_memory;
                    break;
                }
                // The made entries move with the block.
                const uintptr_t shift =
                    reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(out);
                for (int32_t k = clear; k <= slot; ++k)
                    places[k].at += shift;
                out = static_cast<uint8_t*>(block);
                cap = std::min(grown, run.out_limit);
                put = out + len;
                fast_end = cap > 15 ? out + (cap - 15) : out;
                from = bytes_at(places[code].at);
            }
            std::memmove(put, from, static_cast<size_t>(cur_len));
        }
        if (code == slot) [[unlikely]]
            put[prev_len] = *from;
        prev_len = cur_len;
        put += cur_len;
    }
    w.next_code = next_code;
    w.width = static_cast<int32_t>(width);
    w.grow_at = Work::grow_point(w.width);
    if (stop != Stop::dictionary_memory) w.len = w.cap - dict_room;
    run.w = w;
    run.out = out;
    run.cap = cap;
    run.len = static_cast<int32_t>(put - out);
    run.bit_pos = codes.bit_pos();
    return stop;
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
        void* block = heap_realloc(d.dict_buf, static_cast<size_t>(d.dict_init_size) + dict_spare);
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
    // Alphabet entry i is the byte at offset i, whichever bytes they are: a copy of the prepared
    // table.
    std::memcpy(init_entries.data(), standard_entries.data(), sizeof(LZentry) * n);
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
    std::memcpy(entries.data(), standard_entries.data(), sizeof(LZentry) * n);
    strings = strings_;
    next_code = n;
    width = init_width;
}

int32_t LZWdct::add_entry(const LZstring* prev, const LZstring* cur) {
    if (!prev || !cur || cur->length < 1 || next_code >= slots) return 1;
    Work w = Work::of(*this);
    const bool made =
        w.add(*strings, prev->carry, prev->offset, prev->length, *cur->bytes(*strings));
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
    return lz_decode_within(src, end, out_buf, out_cap, out_len,
                            std::numeric_limits<int32_t>::max());
}

int32_t lz_decode_within(const uint8_t* src, const uint8_t* end, uint8_t** out_buf,
                         int32_t* out_cap, int32_t* out_len, int32_t max_len) {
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
    kept_dictionary.reset();
    try {
        kept_dictionary.emplace(&dict, &pos, end);
    } catch (const Exception&) {
        return fail(2, start_len, out_buf, out_cap, out_len);
    }
    LZWdct* const dct = &*kept_dictionary;
    const uint8_t* block_end = end;
    lz_read_code(&block_end, 0);
    Run run{
        pos,      end,      Work::of(*dct), dct->alphabet_size, dct->init_width, options.out_step,
        *out_buf, *out_cap, *out_len};
    run.out_limit = std::max(max_len, *out_cap);
    const Stop stop = decode_codes(run);
    run.w.store(*dct);
    reader.bit_pos = run.bit_pos;

    if (stop == Stop::output_memory) { // the caller's block is released in either setting
        heap_free(run.out);
        *out_buf = nullptr;
        *out_cap = 0;
        *out_len = 0;
        if (options.free_on_error) lz_free_dictionary();
        return 5;
    }
    *out_buf = run.out;
    *out_cap = run.cap;
    if (stop == Stop::overlong) return fail(3, start_len, out_buf, out_cap, out_len);
    if (stop == Stop::invalid) return fail(4, start_len, out_buf, out_cap, out_len);
    if (stop == Stop::dictionary_memory) return fail(5, start_len, out_buf, out_cap, out_len);
    *out_len = run.len;
    if (!options.keep_dictionary) lz_free_dictionary();
    return stop == Stop::output_limit ? 6 : 0;
}
