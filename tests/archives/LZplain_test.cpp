// The LZ decoder against a plain model of it, on random streams: random codes (valid, above
// next_code, clear codes, a code naming the entry it makes), encoded pictures with bits flipped
// and cut short, every alphabet form, tiny and large growth steps, a caller's block that is
// missing, full or roomy, a dictionary kept from the decode before, and failing allocations.
// Result, the caller's variables and bytes, and the dictionary string buffer must all agree.
#include "Heap.h"
#include "LZWdct.h"
#include "LZencoder.h"
#include "SampleUnits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Options {
    uint8_t flags;
    int32_t dict_init_size, dict_step, out_step;
};

// What a decode can change: the dictionary string buffer and the caller's block.
struct DictModel {
    bool present = false;
    int32_t cap = 0, len = 0;
    Bytes bytes;
};
struct CallerModel {
    bool present = false;
    int32_t cap = 0, len = 0;
    Bytes bytes; // the first len bytes count
};

// The decode written out step by step, bit by bit, with no speed in mind.
class PlainDecoder {
public:
    PlainDecoder(const Options& o, DictModel& d, CallerModel& c, long fail_nth)
        : o_(o), d_(d), c_(c), fail_nth_(fail_nth) {}

    int32_t decode(const Bytes& block) {
        if (block.empty() || c_.len > c_.cap) return 1;
        start_ = c_.len;
        const int64_t size = static_cast<int64_t>(block.size());
        if (size < 3) return success();
        const int32_t n = block[0] | block[1] << 8;
        const int32_t init_width = block[2];
        const bool listed = !(n & 0x100);
        if (n >= 4096 || init_width < 1 || init_width > 12 || n > o_.dict_init_size) return fail(4);
        if (listed && n > size - 3) return success();

        if (!d_.present || d_.cap < o_.dict_init_size) {
            if (!allocation()) {
                d_ = {};
                return fail(2);
            }
            d_.present = true;
            d_.cap = o_.dict_init_size;
        }
        d_.bytes.assign(static_cast<size_t>(d_.cap), 0);
        std::vector<std::pair<int32_t, int32_t>> entries(4096);
        for (int32_t i = 0; i < n; ++i) {
            d_.bytes[static_cast<size_t>(i)] = listed ? block[3 + static_cast<size_t>(i)] : i & 255;
            entries[static_cast<size_t>(i)] = {i, 1};
        }
        d_.len = n;
        int32_t next_code = n, width = init_width;
        int64_t bit = (3 + (listed ? n : 0)) * int64_t{8};
        Bytes prev;

        while (true) {
            if (bit + width >= size * 8) break; // no bit would follow the code
            if (width > 12) return fail(4);
            int32_t code = 0;
            for (int k = 0; k < width; ++k, ++bit)
                code = code << 1 | (block[static_cast<size_t>(bit / 8)] >> (7 - bit % 8) & 1);
            if (code == n) {
                if (prev.size() > 4096) return fail(3);
                d_.len = n;
                next_code = n;
                width = init_width;
                continue;
            }
            if (code > next_code || next_code >= 4096) return fail(4);
            Bytes cur;
            if (code < next_code) {
                const auto [at, length] = entries[static_cast<size_t>(code)];
                cur.assign(d_.bytes.begin() + at, d_.bytes.begin() + at + length);
            } else {
                cur = prev;
                cur.push_back(prev[0]);
            }
            const int32_t entry_len = static_cast<int32_t>(prev.size()) + 1;
            if (entry_len > d_.cap - d_.len) {
                const int64_t cap = d_.cap + rounded(entry_len, o_.dict_step);
                if (cap > std::numeric_limits<int32_t>::max() || !allocation()) {
                    d_ = {};
                    return fail(5);
                }
                d_.cap = static_cast<int32_t>(cap);
                d_.bytes.resize(static_cast<size_t>(cap));
            }
            std::copy(prev.begin(), prev.end(), d_.bytes.begin() + d_.len);
            d_.bytes[static_cast<size_t>(d_.len) + prev.size()] = cur[0];
            entries[static_cast<size_t>(next_code)] = {d_.len, entry_len};
            d_.len += entry_len;
            ++next_code;
            if (next_code + 1 >= 1 << width) ++width;

            const int32_t cur_len = static_cast<int32_t>(cur.size());
            if (cur_len > c_.cap - c_.len) {
                const int64_t cap = c_.cap + rounded(cur_len, o_.out_step);
                if (cap > std::numeric_limits<int32_t>::max() || !allocation()) {
                    c_ = {};
                    if (o_.flags & 1) d_ = {};
                    return 5;
                }
                c_.cap = static_cast<int32_t>(cap);
                c_.present = true;
            }
            c_.bytes.resize(static_cast<size_t>(c_.len));
            c_.bytes.insert(c_.bytes.end(), cur.begin(), cur.end());
            c_.len += cur_len;
            prev = cur;
        }
        return success();
    }

private:
    static int64_t rounded(int32_t n, int32_t step) {
        return (int64_t{n} + step - 1) / step * step;
    }
    bool allocation() { return ++attempts_ != fail_nth_; }
    int32_t success() {
        if (!(o_.flags & 2)) d_ = {};
        return 0;
    }
    int32_t fail(int32_t result) {
        c_.len = start_;
        if (o_.flags & 1) {
            d_ = {};
            c_ = {};
        }
        return result;
    }

    Options o_;
    DictModel& d_;
    CallerModel& c_;
    long fail_nth_;
    long attempts_ = 0;
    int32_t start_ = 0;
};

struct Alphabet {
    uint16_t word;
    uint8_t width;
};
constexpr Alphabet alphabets[] = {{0x100, 9},  {0x100, 8}, {0x100, 12}, {0x110, 9},
                                  {0x300, 10}, {3, 2},     {1, 1},      {40, 6}};

LZencodeOptions header(const Alphabet& a) {
    LZencodeOptions h;
    h.alphabet_word = a.word;
    h.init_width = a.width;
    if (!(a.word & 0x100))
        for (int i = 0; i < a.word; ++i)
            h.alphabet.push_back(static_cast<uint8_t>(0x61 + 7 * i));
    return h;
}

// Codes as a decoder would meet them: mostly valid, with clear codes where the limit needs them,
// a code equal to next_code now and then, and rarely one above it.
Bytes random_codes(const Alphabet& a, std::mt19937& rng) {
    std::vector<uint32_t> codes;
    const int32_t n = a.word;
    int32_t next = n, width = a.width;
    const int count = static_cast<int>(rng() % (rng() % 4 == 0 ? 6000 : 300));
    for (int k = 0; k < count; ++k) {
        const uint32_t r = rng() % 1000;
        int32_t code;
        if (next >= 4093 || width > 12 || r < 15) {
            code = n;
        } else if (r < 18) {
            code = next + 1 + static_cast<int32_t>(rng() % 4);
        } else if (r < 250 && next > n) {
            code = next;
        } else if (r < 600 && next > n) {
            code = next - 1 - static_cast<int32_t>(rng() % std::min(next - n, 32));
        } else {
            code = static_cast<int32_t>(rng() % static_cast<uint32_t>(std::max(next, 1)));
        }
        if (code >> width != 0) code = n >> width ? 0 : n; // 256 is no 8-bit code
        codes.push_back(static_cast<uint32_t>(code));
        if (code == n) {
            next = n;
            width = a.width;
        } else if (++next + 1 >= 1 << width) {
            ++width;
        }
    }
    Bytes block = lz_pack_codes(codes, header(a));
    if (rng() % 8 == 0) block.push_back(static_cast<uint8_t>(rng())); // spare bits for one more
    return block;
}

// An encoded picture or random data, with a few bits flipped or cut short.
Bytes damaged_picture(std::mt19937& rng) {
    Bytes data;
    if (rng() % 2) {
        data = SampleUnits::sprite(static_cast<int>(rng() % 10), static_cast<int>(rng() % 8), 0,
                                   16 + static_cast<int>(rng() % 48), rng);
    } else {
        data = SampleUnits::random_bytes(rng() % 3000, rng());
    }
    Bytes block = lz_encode(data);
    for (uint32_t k = rng() % 3; k > 0; --k)
        block[rng() % block.size()] ^= static_cast<uint8_t>(1 << rng() % 8);
    if (rng() % 3 == 0) block.resize(1 + rng() % block.size());
    return block;
}

Options random_options(std::mt19937& rng) {
    const int32_t sizes[] = {1, 3, 16, 300, 4096, 65536};
    Options o;
    o.flags = static_cast<uint8_t>(rng() % 4);
    o.dict_init_size = rng() % 3 ? 65536 : 256 + static_cast<int32_t>(rng() % 2000);
    o.dict_step = sizes[rng() % 6];
    o.out_step = sizes[rng() % 6];
    return o;
}

TEST(LZplain, RandomStreamsDecodeAsThePlainModelSays) {
    std::mt19937 rng(2024);
    DictModel dict_model;
    lz_free_dictionary();
    uint8_t* out = nullptr;
    int32_t cap = 0, len = 0;
    int results[6] = {};
    for (int round = 0; round < 4000; ++round) {
        const Options o = random_options(rng);
        lz_setup(o.flags, o.dict_init_size, o.dict_step, o.out_step);
        const Bytes block =
            rng() % 3 ? random_codes(alphabets[rng() % 8], rng) : damaged_picture(rng);
        if (rng() % 4 == 0) { // a dictionary left by the decode before is dropped
            lz_free_dictionary();
            dict_model = {};
        }
        // The caller's block: none, 10 bytes and full, or 10 bytes in 64.
        heap_free(out);
        out = nullptr;
        cap = len = 0;
        CallerModel caller;
        if (const uint32_t kind = rng() % 3; kind > 0) {
            cap = kind == 1 ? 10 : 64;
            len = 10;
            out = static_cast<uint8_t*>(heap_alloc(static_cast<size_t>(cap)));
            for (int i = 0; i < len; ++i)
                out[i] = static_cast<uint8_t>(0xC0 + i);
            caller = {true, cap, len, Bytes(out, out + len)};
        }
        const long fail_nth = rng() % 5 == 0 ? 1 + static_cast<long>(rng() % 4) : 0;

        const int32_t expected = PlainDecoder(o, dict_model, caller, fail_nth).decode(block);
        heap_fail_nth(fail_nth);
        const int32_t result =
            lz_decode(block.data(), block.data() + block.size(), &out, &cap, &len);
        heap_fail_nth(0);

        ASSERT_EQ(result, expected) << "round " << round;
        ++results[result];
        ASSERT_EQ(out != nullptr, caller.present) << "round " << round;
        ASSERT_EQ(cap, caller.cap) << "round " << round;
        ASSERT_EQ(len, caller.len) << "round " << round;
        if (out) {
            ASSERT_EQ(Bytes(out, out + len),
                      Bytes(caller.bytes.begin(), caller.bytes.begin() + len))
                << "round " << round;
        }
        const LZdictBuffer& d = lz_dictionary();
        ASSERT_EQ(d.dict_buf != nullptr, dict_model.present) << "round " << round;
        ASSERT_EQ(d.dict_cap, dict_model.cap) << "round " << round;
        ASSERT_EQ(d.dict_len, dict_model.len) << "round " << round;
        // The decoder reads strings from its output: of the buffer's bytes only the alphabet's,
        // which a successful decode has put there, are written.
        if (d.dict_buf && result == 0 && block.size() >= 3) {
            const int32_t alphabet = std::min<int32_t>(d.dict_len, block[0] | block[1] << 8);
            ASSERT_EQ(
                std::memcmp(d.dict_buf, dict_model.bytes.data(), static_cast<size_t>(alphabet)),
                0)
                << "round " << round;
        }
    }
    heap_free(out);
    lz_free_dictionary();
    // The streams reach every result but 3, which needs a string longer than a generation can
    // make.
    for (int r : {0, 2, 4, 5})
        EXPECT_GT(results[r], 20) << "result " << r;
}

} // namespace
