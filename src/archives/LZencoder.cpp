// LZencoder: greedy longest match over a hash table of (code, next byte) -> code that mirrors the
// decoder's dictionary, codes packed most significant bit first at the decoder's widths.
#include "LZencoder.h"

#include "Exception.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace {

constexpr int32_t slots = 4096;

// The slot of (code, byte) is code ^ scatter[byte]: one exclusive or on the chain from one
// entry found to the next look-up, where a multiplying hash costs several cycles per byte.
// Fixed pseudo-random values spread the bytes over every bit of the table's index.
constexpr std::array<uint32_t, 256> make_scatter() {
    std::array<uint32_t, 256> t{};
    uint32_t x = 0x9E3779B9u;
    for (uint32_t& v : t) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = x;
    }
    return t;
}
constexpr std::array<uint32_t, 256> scatter = make_scatter();
constexpr int32_t max_width = 12;

[[noreturn]] void refuse(const char* why) {
    throw Exception(std::string("LZ encoder: ") + why);
}

// Doubles `bytes` and returns where `at` (inside it) has moved to. Out of line, so that the
// stream's fields stay in registers around it.
[[gnu::noinline]] uint8_t* grow(std::vector<uint8_t>& bytes, uint8_t* at) {
    const size_t used = size_t(at - bytes.data());
    bytes.resize(2 * bytes.size() + 16);
    return bytes.data() + used;
}

// The stream being written into `bytes`: header, then codes at the decoder's widths, most
// significant bit first. Its fields are plain values and its address never leaves the encoder,
// so in the encoder's loop they live in registers.
class Stream {
public:
    Stream(const LZencodeOptions& o, std::vector<uint8_t>& bytes, size_t size_hint)
        : bytes_(bytes), alphabet_size_(o.alphabet_word), init_width_(o.init_width),
          next_code_(o.alphabet_word), width_(o.init_width) {
        if (o.alphabet_word >= slots) refuse("an alphabet over 4095 entries.");
        if (o.init_width < 1 || o.init_width > max_width) refuse("an initial width outside 1..12.");
        const bool listed = !(o.alphabet_word & 0x100);
        if (listed && o.alphabet.size() != o.alphabet_word)
            refuse("the alphabet's size differs from the alphabet word.");
        bytes_.resize(16 + o.alphabet.size() + size_hint);
        at_ = bytes_.data();
        end_ = at_ + bytes_.size();
        *at_++ = static_cast<uint8_t>(o.alphabet_word);
        *at_++ = static_cast<uint8_t>(o.alphabet_word >> 8);
        *at_++ = o.init_width;
        if (listed) at_ = std::copy(o.alphabet.begin(), o.alphabet.end(), at_);
    }

    int32_t next_code() const { return next_code_; }
    int32_t width() const { return width_; }
    uint32_t clear_code() const { return uint32_t(alphabet_size_); }

    // Whether the decoder could still read a data code after the next one: if not, the clear
    // code has to go now, while the width still carries it.
    bool room_after_next() const {
        const int32_t after = next_code_ + 1;
        const int32_t width = after + 1 >= int32_t{1} << width_ ? width_ + 1 : width_;
        return width <= max_width && after < slots;
    }

    void code(uint32_t c) {
        put(c, width_);
        any_code_ = true;
        if (c == clear_code()) {
            next_code_ = alphabet_size_;
            width_ = init_width_;
        } else {
            ++next_code_;
            if (next_code_ + 1 >= int32_t{1} << width_) ++width_;
        }
    }

    // At least one bit must follow the last code. When more bits than the next code's width are
    // left over, they would make a code of their own: clear codes fill them harmlessly.
    void finish() {
        if (any_code_) {
            int32_t spare = 8 - pending_; // 8 after a full byte: one more byte follows
            while (spare > width_) {
                spare -= width_;
                code(clear_code());
            }
            put(0, spare);
            if (pending_ > 0) put(0, 8 - pending_);
        }
        bytes_.resize(size_t(at_ - bytes_.data()));
    }

private:
    void put(uint32_t code, int32_t width) {
        if (width > 24 || code >> width != 0) refuse("a code does not fit its width.");
        // The one check of every write: the 4 bytes stored below.
        if (4 > end_ - at_) {
            at_ = grow(bytes_, at_);
            end_ = bytes_.data() + bytes_.size();
        }
        // Fewer than 8 bits wait from before, so at most 31 are pending now. The whole bytes
        // among them go out with one 4-byte store, without a branch on how many there are; the
        // bytes past them are rewritten by the next store.
        acc_ = acc_ << width | code;
        pending_ += width;
        const uint32_t top = static_cast<uint32_t>(acc_ << (32 - pending_));
        at_[0] = static_cast<uint8_t>(top >> 24);
        at_[1] = static_cast<uint8_t>(top >> 16);
        at_[2] = static_cast<uint8_t>(top >> 8);
        at_[3] = static_cast<uint8_t>(top);
        at_ += pending_ >> 3;
        pending_ &= 7;
        acc_ &= (uint64_t{1} << pending_) - 1;
    }

    std::vector<uint8_t>& bytes_;
    uint8_t* at_;
    uint8_t* end_;
    uint64_t acc_ = 0;
    int32_t pending_ = 0;
    int32_t alphabet_size_;
    int32_t init_width_;
    int32_t next_code_; // the decoder's next_code and width, stepped as it steps them
    int32_t width_;
    bool any_code_ = false;
};

} // namespace

LZencoder::LZencoder() : table_(size_t{1} << max_table_bits, 0), used_(slots) {}

std::vector<uint8_t> LZencoder::encode(std::span<const uint8_t> data,
                                       const LZencodeOptions& options) {
    try {
        return pack(data, options);
    } catch (...) {
        // The slots filled so far are not known here any more: wipe them all, so the next
        // stream starts from an empty dictionary.
        std::fill(table_.begin(), table_.end(), 0);
        throw;
    }
}

std::vector<uint8_t> LZencoder::pack(std::span<const uint8_t> data,
                                     const LZencodeOptions& options) {
    // The first code makes the entry in slot N, and a code read while next_code is 4094 must be
    // the clear code: a larger alphabet leaves no room for a second data code.
    if (options.alphabet_word > slots - 3) refuse("an alphabet over 4093 entries.");
    // A first guess of the output: sprites pack to well under half.
    std::vector<uint8_t> out;
    Stream stream(options, out, 64 + data.size() / 2);
    const uint32_t clear = stream.clear_code();

    std::array<int32_t, 256> code_of; // the first alphabet entry holding each byte
    code_of.fill(-1);
    const bool listed = !(options.alphabet_word & 0x100);
    for (int32_t i = options.alphabet_word - 1; i >= 0; --i)
        code_of[listed ? options.alphabet[i] : i & 0xFF] = i;

    std::vector<size_t> cuts = options.clear_at;
    for (size_t& at : cuts)
        at = std::min(at, data.size());
    std::sort(cuts.begin(), cuts.end());
    auto cut = cuts.begin();

    // The slots filled since the last clear, wiped by the next one (or the next stream): a
    // short stream fills few, and wiping them is cheaper than wiping the table.
    uint16_t* used = used_.data();
    size_t used_count = 0;
    uint32_t* table = table_.data();
    const auto forget = [&] {
        for (size_t k = 0; k < used_count; ++k)
            table[used[k]] = 0;
        used_count = 0;
    };
    auto send_clears_at = [&](size_t at) {
        bool any = false;
        for (; cut != cuts.end() && *cut <= at; ++cut) {
            stream.code(clear);
            any = true;
        }
        if (any) forget();
        return any;
    };

    send_clears_at(0);
    size_t i = 0;
    const size_t n = data.size();
    const uint8_t* bytes = data.data();
    // Each code makes at most one entry and takes at least one byte, and a dictionary holds at
    // most 4096: a table of 1.5 times that many slots keeps probes short and always ends them.
    const size_t most_entries = std::min<size_t>(n + 1, slots);
    uint32_t bits = 6;
    while (bits < max_table_bits && (size_t{1} << bits) < most_entries + most_entries / 2)
        ++bits;
    const uint32_t mask = (uint32_t{1} << bits) - 1;
    // The loop twice: with the clear codes asked for, and without them, where it has fewer
    // values to keep at hand.
    const auto encode_all = [&](auto with_cuts) {
        while (i < n) {
            if (code_of[bytes[i]] < 0) refuse("a byte is not in the alphabet.");
            uint32_t match = uint32_t(code_of[bytes[i]]);
            size_t j = i + 1;
            size_t limit = n;
            if constexpr (with_cuts) limit = cut != cuts.end() ? *cut : n;
            uint32_t free_slot = 0; // where the probe for bytes[j] ended
            for (; j < limit; ++j) {
                const uint32_t key = match << 8 | bytes[j];
                uint32_t s = (match ^ scatter[bytes[j]]) & mask;
                uint32_t entry;
                while ((entry = table[s]) != 0 && entry >> 12 != key)
                    s = (s + 1) & mask;
                if (entry == 0) {
                    free_slot = s;
                    break;
                }
                match = entry & 0xFFF;
            }
            if (stream.width() > max_width || stream.next_code() >= slots)
                refuse("no room for a code.");
            stream.code(match);
            i = j;
            if constexpr (with_cuts)
                if (send_clears_at(i)) continue;
            if (i == n) break;

            if (!stream.room_after_next()) {
                stream.code(clear);
                forget();
                continue;
            }
            // The decoder makes this entry, in slot next_code, when it reads the next code. The
            // probe that ended the match ended on a free slot for exactly this key.
            table[free_slot] = (match << 8 | bytes[i]) << 12 | uint32_t(stream.next_code());
            used[used_count++] = uint16_t(free_slot);
        }
    };
    if (cuts.empty())
        encode_all(std::false_type{});
    else
        encode_all(std::true_type{});
    forget();
    stream.finish();
    return out;
}

std::vector<uint8_t> lz_encode(std::span<const uint8_t> data, const LZencodeOptions& options) {
    LZencoder encoder;
    return encoder.encode(data, options);
}

std::vector<uint8_t> lz_pack_codes(std::span<const uint32_t> codes,
                                   const LZencodeOptions& options) {
    std::vector<uint8_t> out;
    Stream stream(options, out, codes.size() * 2);
    for (const uint32_t c : codes)
        stream.code(c);
    stream.finish();
    return out;
}
