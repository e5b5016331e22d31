// LZencoder: greedy longest match over a hash table of (code, next byte) -> code that mirrors the
// decoder's dictionary, codes packed most significant bit first at the decoder's widths.
#include "LZencoder.h"

#include "ByteWriter.h"
#include "Exception.h"

#include <algorithm>
#include <array>

namespace {

constexpr int32_t slots = 4096;
constexpr int32_t max_width = 12;

[[noreturn]] void refuse(const char* why) {
    throw Exception(std::string("LZ encoder: ") + why);
}

class BitPacker {
public:
    explicit BitPacker(ByteWriter& out) : out_(out) {}

    void put(uint32_t code, int32_t width) {
        if (width < 0 || width > 24 || code >> width != 0) refuse("a code does not fit its width.");
        acc_ = acc_ << width | code;
        pending_ += width;
        while (pending_ >= 8) {
            pending_ -= 8;
            out_.u8(static_cast<uint32_t>(acc_ >> pending_));
        }
        acc_ &= (uint64_t{1} << pending_) - 1;
    }
    // Bits left in the last, partly filled byte (8 when it is full or there is none).
    int32_t free_bits() const { return 8 - pending_; }
    void flush() {
        if (pending_ > 0) put(0, 8 - pending_);
    }

private:
    ByteWriter& out_;
    uint64_t acc_ = 0;
    int32_t pending_ = 0;
};

// The decoder's next_code and width, stepped as it steps them.
struct Widths {
    int32_t alphabet_size;
    int32_t init_width;
    int32_t next_code = alphabet_size;
    int32_t width = init_width;

    void data_code() {
        ++next_code;
        if (next_code + 1 >= int32_t{1} << width) ++width;
    }
    void clear() {
        next_code = alphabet_size;
        width = init_width;
    }
    // Whether the decoder could still read a data code after the next one: if not, the clear
    // code has to go now, while the width still carries it.
    bool room_after_next() const {
        Widths after = *this;
        after.data_code();
        return after.width <= max_width && after.next_code < slots;
    }
};

class Stream {
public:
    Stream(const LZencodeOptions& o, size_t size_hint)
        : out_(ByteWriter::default_limit, "LZ stream"),
          packer_(out_), w_{o.alphabet_word, o.init_width} {
        if (o.alphabet_word >= slots) refuse("an alphabet over 4095 entries.");
        if (o.init_width < 1 || o.init_width > max_width) refuse("an initial width outside 1..12.");
        const bool listed = !(o.alphabet_word & 0x100);
        if (listed && o.alphabet.size() != o.alphabet_word)
            refuse("the alphabet's size differs from the alphabet word.");
        out_.reserve(size_hint);
        out_.u16(o.alphabet_word);
        out_.u8(o.init_width);
        if (listed) out_.raw(o.alphabet);
    }

    Widths& widths() { return w_; }

    void code(uint32_t c) {
        packer_.put(c, w_.width);
        any_code_ = true;
        if (c == static_cast<uint32_t>(w_.alphabet_size))
            w_.clear();
        else
            w_.data_code();
    }

    // At least one bit must follow the last code. When more bits than the next code's width are
    // left over, they would make a code of their own: clear codes fill them harmlessly.
    std::vector<uint8_t> finish() {
        if (any_code_) {
            int32_t spare = packer_.free_bits(); // 8 after a full byte: one more byte follows
            while (spare > w_.width) {
                spare -= w_.width;
                code(static_cast<uint32_t>(w_.alphabet_size));
            }
            packer_.put(0, spare);
            packer_.flush();
        }
        return out_.take();
    }

private:
    ByteWriter out_;
    BitPacker packer_;
    Widths w_;
    bool any_code_ = false;
};

} // namespace

LZencoder::LZencoder() : tags_(table_size, 0), codes_(table_size, 0) {}

uint32_t LZencoder::slot_of(uint32_t key) {
    return (key * 2654435761u) >> (32 - table_bits); // Fibonacci hashing: the top bits mix best
}

void LZencoder::forget() {
    // Generations 1 to 4095 fit above the 20 key bits; after the last the table is wiped.
    if (++generation_ >= 4096) {
        std::fill(tags_.begin(), tags_.end(), 0);
        generation_ = 1;
    }
}

int32_t LZencoder::find(uint32_t key) const {
    const uint32_t want = generation_ << 20 | key;
    for (uint32_t s = slot_of(key);; s = (s + 1) & (table_size - 1)) {
        const uint32_t tag = tags_[s];
        if (tag == want) return codes_[s];
        if (tag >> 20 != generation_) return -1; // a free slot ends the probe
    }
}

void LZencoder::insert(uint32_t key, int32_t code) {
    // At most 4096 entries in 8192 slots, so a free slot is always found.
    uint32_t s = slot_of(key);
    while (tags_[s] >> 20 == generation_)
        s = (s + 1) & (table_size - 1);
    tags_[s] = generation_ << 20 | key;
    codes_[s] = static_cast<uint16_t>(code);
}

std::vector<uint8_t> LZencoder::encode(std::span<const uint8_t> data,
                                       const LZencodeOptions& options) {
    // A first guess of the output: codes rarely cover less than a byte and a half.
    Stream stream(options, 64 + data.size() / 2);
    Widths& w = stream.widths();
    const uint32_t clear = options.alphabet_word;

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

    forget();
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
    while (i < n) {
        int32_t match = code_of[data[i]];
        if (match < 0) refuse("a byte is not in the alphabet.");
        size_t j = i + 1;
        const size_t limit = cut != cuts.end() ? *cut : n;
        for (; j < limit; ++j) {
            const int32_t longer = find(static_cast<uint32_t>(match) << 8 | data[j]);
            if (longer < 0) break;
            match = longer;
        }
        if (w.width > max_width || w.next_code >= slots) refuse("no room for a code.");
        stream.code(static_cast<uint32_t>(match));
        i = j;
        if (send_clears_at(i) || i == n) continue;

        if (!w.room_after_next()) {
            stream.code(clear);
            forget();
            continue;
        }
        // The decoder makes this entry, in slot next_code, when it reads the next code.
        insert(static_cast<uint32_t>(match) << 8 | data[i], w.next_code);
    }
    return stream.finish();
}

std::vector<uint8_t> lz_encode(std::span<const uint8_t> data, const LZencodeOptions& options) {
    LZencoder encoder;
    return encoder.encode(data, options);
}

std::vector<uint8_t> lz_pack_codes(std::span<const uint32_t> codes,
                                   const LZencodeOptions& options) {
    Stream stream(options, codes.size() * 2);
    for (const uint32_t c : codes)
        stream.code(c);
    return stream.finish();
}
