// LZ stream encoder: greedy longest match over a table that mirrors the decoder's dictionary,
// codes packed most significant bit first at the decoder's widths.
#include "LZencoder.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_map>

namespace {

constexpr int32_t slots = 4096;
constexpr int32_t max_width = 12;

class BitPacker {
public:
    explicit BitPacker(std::vector<uint8_t>& out) : out_(out) {}

    void put(uint32_t code, int32_t width) {
        if (width < 0 || width > 24 || code >> width != 0)
            throw std::invalid_argument("lz_encode: code does not fit its width");
        acc_ = acc_ << width | code;
        pending_ += width;
        while (pending_ >= 8) {
            pending_ -= 8;
            out_.push_back(static_cast<uint8_t>(acc_ >> pending_));
        }
        acc_ &= (uint64_t{1} << pending_) - 1;
    }
    // Bits left in the last, partly filled byte (8 when it is full or there is none).
    int32_t free_bits() const { return 8 - pending_; }
    void flush() {
        if (pending_ > 0) put(0, 8 - pending_);
    }

private:
    std::vector<uint8_t>& out_;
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
};

class Stream {
public:
    explicit Stream(const LZencodeOptions& o) : packer_(bytes_), w_{o.alphabet_word, o.init_width} {
        if (o.init_width < 1 || o.init_width > max_width)
            throw std::invalid_argument("lz_encode: initial width outside 1..12");
        const bool listed = !(o.alphabet_word & 0x100);
        if (listed && o.alphabet.size() != o.alphabet_word)
            throw std::invalid_argument("lz_encode: alphabet size differs from the alphabet word");
        bytes_.push_back(static_cast<uint8_t>(o.alphabet_word));
        bytes_.push_back(static_cast<uint8_t>(o.alphabet_word >> 8));
        bytes_.push_back(o.init_width);
        if (listed)
            for (const uint8_t b : o.alphabet)
                bytes_.push_back(b);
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
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    BitPacker packer_;
    Widths w_;
    bool any_code_ = false;
};

} // namespace

std::vector<uint8_t> lz_encode(std::span<const uint8_t> data, const LZencodeOptions& options) {
    if (options.alphabet_word >= slots)
        throw std::invalid_argument("lz_encode: alphabet over 4095 entries");
    Stream stream(options);
    Widths& w = stream.widths();
    const uint32_t clear = options.alphabet_word;

    std::array<int32_t, 256> code_of; // the first alphabet entry holding each byte
    code_of.fill(-1);
    const bool listed = !(options.alphabet_word & 0x100);
    for (int32_t i = options.alphabet_word - 1; i >= 0; --i)
        code_of[listed ? options.alphabet[i] : i & 0xFF] = i;
    std::unordered_map<uint32_t, int32_t> table; // (code << 8 | next byte) -> code
    std::vector<size_t> cuts = options.clear_at;
    for (size_t& at : cuts)
        at = std::min(at, data.size());
    std::sort(cuts.begin(), cuts.end());
    auto cut = cuts.begin();

    auto send_clears_at = [&](size_t at) {
        bool any = false;
        for (; cut != cuts.end() && *cut <= at; ++cut) {
            stream.code(clear);
            any = true;
        }
        if (any) table.clear();
        return any;
    };

    send_clears_at(0);
    size_t i = 0;
    while (i < data.size()) {
        if (code_of[data[i]] < 0) throw std::invalid_argument("lz_encode: byte not in alphabet");
        int32_t match = code_of[data[i]];
        size_t j = i + 1;
        const size_t limit = cut != cuts.end() ? *cut : data.size();
        for (; j < limit; ++j) {
            auto found = table.find(static_cast<uint32_t>(match) << 8 | data[j]);
            if (found == table.end()) break;
            match = found->second;
        }
        if (w.width > max_width || w.next_code >= slots)
            throw std::invalid_argument("lz_encode: no room for a code");
        stream.code(static_cast<uint32_t>(match));
        i = j;
        if (send_clears_at(i) || i == data.size()) continue;

        // The next code makes slot next_code. If the one after it could not be read any more,
        // the clear code goes now, while the width still carries it.
        Widths after = w;
        after.data_code();
        if (after.width > max_width || after.next_code >= slots) {
            stream.code(clear);
            table.clear();
            continue;
        }
        table.emplace(static_cast<uint32_t>(match) << 8 | data[i], w.next_code);
    }
    return stream.finish();
}

std::vector<uint8_t> lz_pack_codes(std::span<const uint32_t> codes,
                                   const LZencodeOptions& options) {
    Stream stream(options);
    for (const uint32_t c : codes)
        stream.code(c);
    return stream.finish();
}
