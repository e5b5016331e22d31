// The LZ decoder on hand-made streams: worked byte examples, every result code with the caller's
// buffer afterwards, growth steps, the dictionary's life across decodes, the width and table
// limits, the code reader and the dictionary object itself. No encoder is used here.
#include "Exception.h"
#include "Heap.h"
#include "LZWdct.h"
#include "LZencoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Captured before any test runs: the module's state at program start.
const LZdictBuffer start_dict = lz_dictionary();
const LZoptions start_options = lz_options();

std::vector<uint8_t> hex(const std::string& text) {
    std::istringstream in(text);
    std::vector<uint8_t> bytes;
    unsigned v = 0;
    while (in >> std::hex >> v)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

std::vector<uint8_t> text_bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Packs (code, width) pairs most significant bit first after `header`, then zero bits up to the
// next byte boundary, a whole zero byte when the codes end on one.
std::vector<uint8_t> pack(std::vector<uint8_t> block,
                          const std::vector<std::pair<int, int>>& codes) {
    uint64_t acc = 0;
    int pending = 0;
    for (const auto& [code, width] : codes) {
        acc = acc << width | static_cast<uint64_t>(code);
        for (pending += width; pending >= 8; pending -= 8)
            block.push_back(static_cast<uint8_t>(acc >> (pending - 8)));
    }
    block.push_back(static_cast<uint8_t>(acc << (8 - pending)));
    return block;
}

// The width of the k-th code (from 1) of a 256-entry, 9-bit stream without clear codes.
int width_of_code(int k) {
    return k < 256 ? 9 : k < 768 ? 10 : k < 1792 ? 11 : 12;
}

// Alphabet codes only, so each code outputs one byte, and no two neighbours alike.
int nth_code(int k) {
    return (k * 37 + 11) % 256;
}

class LZdecode : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override {
        heap_fail_nth(0);
        heap_free(out);
        restore();
    }
    static void restore() {
        lz_free_dictionary();
        lz_setup(1, 1048576, 1048576, 0x40000);
    }

    int32_t decode(const std::vector<uint8_t>& block) {
        return lz_decode(block.data(), block.data() + block.size(), &out, &cap, &len);
    }
    std::vector<uint8_t> output() const { return {out, out + len}; }
    // The caller's block holds 10 known bytes, with no room to spare.
    void prefill() {
        heap_free(out);
        out = static_cast<uint8_t*>(heap_alloc(10));
        for (int i = 0; i < 10; ++i)
            out[i] = static_cast<uint8_t>(0xC0 + i);
        cap = len = 10;
    }
    bool prefix_intact() const {
        for (int i = 0; i < 10; ++i)
            if (out[i] != 0xC0 + i) return false;
        return true;
    }

    uint8_t* out = nullptr;
    int32_t cap = 0;
    int32_t len = 0;
};

const std::vector<uint8_t> ababab = hex("00 01 09 20 90 A0 30 30"); // 65 66 257 259

struct Worked {
    const char* name;
    const char* block;
    int32_t result;
    std::vector<uint8_t> output;
    int32_t dict_init_size = 1048576;
};

class LZworked : public LZdecode, public ::testing::WithParamInterface<Worked> {};

TEST_P(LZworked, DecodesTheBlockAsGiven) {
    const Worked& w = GetParam();
    lz_setup(1, w.dict_init_size, 0, 0);
    EXPECT_EQ(decode(hex(w.block)), w.result);
    EXPECT_EQ(output(), w.output);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LZworked,
    ::testing::Values(
        Worked{"CodeEqualToNextCodeMakesAndOutputsItsEntry", "00 01 09 20 90 A0 30 30", 0,
               text_bytes("ABABABA")},
        Worked{"CodeEndingOnTheLastBitIsNotDelivered", "00 01 09 20 90 88 64 42 29 18 8E 48", 0,
               text_bytes("ABCDEFG")},
        Worked{"CodeWithSpareBitsAfterItIsDelivered", "00 01 09 20 90 88 64 42 29 18 8E 48 24 80",
               0, text_bytes("ABCDEFGHI")},
        Worked{"ClearCodeStartsANewPlaceholder", "00 01 09 20 C0 08 40", 0, text_bytes("AB")},
        Worked{"TwoClearCodesInARow", "00 01 09 20 C0 20 04 20", 0, text_bytes("AB")},
        // 65 256 257: after the clear, 257 is above next_code again
        Worked{"ClearCodeReturnsNextCodeToTheAlphabet", "00 01 09 20 C0 20 20", 4, {}},
        // 255 256 271 272 16 with 272 entries: 256 to 271 repeat the bytes 0 to 15
        Worked{"AlphabetWordWithBit8SetRepeatsTheByteValues",
               "10 01 09 7F C0 21 F1 00 80",
               0,
               {0xFF, 0x00, 0x0F, 0x10}},
        // alphabet x y z, width 2: 0 2 5 3(clear) 1
        Worked{"ListedAlphabetFromTheHeader", "03 00 02 78 79 7A 15 68", 0, text_bytes("xzzzy")},
        Worked{"HeaderOnly", "00 01 09", 0, {}}, Worked{"EndsInsideTheFixedHeader", "00 01", 0, {}},
        Worked{"EndsInsideTheListedAlphabet", "03 00 02 78 79", 0, {}},
        Worked{"CodeAboveNextCode", "00 01 09 20 CB 00", 4, {}},
        Worked{"AlphabetOf4096Entries", "00 10 09 20 90 A0 30 30", 4, {}},
        Worked{"InitialWidth0", "00 01 00 20 90 A0 30 30", 4, {}},
        Worked{"InitialWidth13", "00 01 0D 20 90 A0 30 30", 4, {}},
        Worked{"AlphabetFillsTheInitialSize", "00 01 09 20 90 A0 30 30", 0, text_bytes("ABABABA"),
               256},
        Worked{"AlphabetLargerThanTheInitialSize", "00 01 09 20 90 A0 30 30", 4, {}, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LZdecode, AppendsAfterTheCallersLength) {
    prefill();
    ASSERT_EQ(decode(ababab), 0);
    ASSERT_EQ(len, 17);
    EXPECT_TRUE(prefix_intact());
    EXPECT_EQ(std::vector<uint8_t>(out + 10, out + 17), text_bytes("ABABABA"));
}

TEST_F(LZdecode, RefusesBadArgumentsAndChangesNothing) {
    lz_setup(3, 0, 0, 0);
    ASSERT_EQ(decode(ababab), 0); // a kept dictionary, which result 1 must not touch
    const uint8_t* dict_block = lz_dictionary().dict_buf;
    ASSERT_NE(dict_block, nullptr);
    uint8_t* block = out;
    const uint8_t* s = ababab.data();
    const uint8_t* e = s + ababab.size();

    EXPECT_EQ(lz_decode(nullptr, e, &out, &cap, &len), 1);
    EXPECT_EQ(lz_decode(s, nullptr, &out, &cap, &len), 1);
    EXPECT_EQ(lz_decode(s, e, nullptr, &cap, &len), 1);
    EXPECT_EQ(lz_decode(s, e, &out, nullptr, &len), 1);
    EXPECT_EQ(lz_decode(s, e, &out, &cap, nullptr), 1);
    EXPECT_EQ(lz_decode(s, s, &out, &cap, &len), 1);
    EXPECT_EQ(lz_decode(e, s, &out, &cap, &len), 1);
    const int32_t real_cap = cap;
    len = cap + 1;
    EXPECT_EQ(lz_decode(s, e, &out, &cap, &len), 1);
    EXPECT_EQ(len, real_cap + 1);
    len = 7;
    EXPECT_EQ(out, block);
    EXPECT_EQ(cap, real_cap);
    EXPECT_EQ(output(), text_bytes("ABABABA"));
    EXPECT_EQ(lz_dictionary().dict_buf, dict_block);
}

// Every failure after the argument checks, with the caller's 10 bytes in a full block. The
// stream 65 66 257 259 with a 257-byte dictionary and steps of 1 allocates in this order:
// 1 the dictionary, 2 the first output growth, 3 the first dictionary growth.
enum class Caller { released, unchanged, at_start };
struct Failure {
    const char* name;
    const char* block;
    long fail_nth;
    bool free_on_error;
    int32_t result;
    Caller caller;
    bool dictionary_kept;
};

class LZfailure : public LZdecode, public ::testing::WithParamInterface<Failure> {};

TEST_P(LZfailure, LeavesTheCallersBufferAsTheRuleSays) {
    const Failure& f = GetParam();
    lz_setup(f.free_on_error ? 1 : 0, 257, 1, 1);
    prefill();
    uint8_t* block = out;
    heap_fail_nth(f.fail_nth);
    EXPECT_EQ(decode(hex(f.block)), f.result);
    heap_fail_nth(0);
    switch (f.caller) {
    case Caller::released:
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(cap, 0);
        EXPECT_EQ(len, 0);
        break;
    case Caller::unchanged:
        EXPECT_EQ(out, block);
        EXPECT_EQ(cap, 10);
        EXPECT_EQ(len, 10);
        EXPECT_TRUE(prefix_intact());
        break;
    case Caller::at_start: // the block may have grown and moved, the bytes decoded are dropped
        ASSERT_NE(out, nullptr);
        EXPECT_GE(cap, 10);
        EXPECT_EQ(len, 10);
        EXPECT_TRUE(prefix_intact());
        break;
    }
    const LZdictBuffer& d = lz_dictionary();
    EXPECT_EQ(d.dict_buf != nullptr, f.dictionary_kept);
    if (!f.dictionary_kept) {
        EXPECT_EQ(d.dict_cap, 0);
        EXPECT_EQ(d.dict_len, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Results, LZfailure,
    ::testing::Values(
        Failure{"SetUpFailsFreeOnError", "00 01 09 20 90 A0 30 30", 1, true, 2, Caller::released,
                false},
        Failure{"SetUpFailsKeep", "00 01 09 20 90 A0 30 30", 1, false, 2, Caller::unchanged, false},
        Failure{"OutputGrowthFailsFreeOnError", "00 01 09 20 90 A0 30 30", 2, true, 5,
                Caller::released, false},
        Failure{"OutputGrowthFailsKeep", "00 01 09 20 90 A0 30 30", 2, false, 5, Caller::released,
                true},
        Failure{"DictionaryGrowthFailsFreeOnError", "00 01 09 20 90 A0 30 30", 3, true, 5,
                Caller::released, false},
        Failure{"DictionaryGrowthFailsKeep", "00 01 09 20 90 A0 30 30", 3, false, 5,
                Caller::at_start, false},
        Failure{"CodeAboveNextCodeFreeOnError", "00 01 09 20 CB 00", 0, true, 4, Caller::released,
                false},
        Failure{"CodeAboveNextCodeKeep", "00 01 09 20 CB 00", 0, false, 4, Caller::at_start, true},
        Failure{"InvalidHeaderFreeOnError", "00 10 09 20 90", 0, true, 4, Caller::released, false},
        Failure{"InvalidHeaderKeep", "00 10 09 20 90", 0, false, 4, Caller::unchanged, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LZdecode, NoFailingAllocationEscapesAsAnythingButResult2Or5) {
    // Sweeps every allocation of a decode that grows both buffers many times.
    std::vector<std::pair<int, int>> codes;
    for (int k = 1; k <= 600; ++k)
        codes.push_back({k < 4 ? 65 : 256 + k - 1, width_of_code(k)});
    const std::vector<uint8_t> block = pack(hex("00 01 09"), codes); // runs of A, ever longer
    for (int flags : {0, 1}) {
        for (long n = 1;; ++n) {
            lz_setup(static_cast<uint8_t>(flags), 300, 4096, 4096);
            heap_free(out);
            out = nullptr;
            cap = len = 0;
            heap_fail_nth(n);
            const int32_t result = decode(block);
            heap_fail_nth(0);
            if (result == 0) {
                EXPECT_GT(len, 100000);
                EXPECT_EQ(output(), std::vector<uint8_t>(len, 'A'));
                break;
            }
            ASSERT_TRUE(result == 2 || result == 5) << "attempt " << n;
            EXPECT_EQ(len, 0);
            if (flags == 1) {
                EXPECT_EQ(out, nullptr);
            }
            lz_free_dictionary();
        }
    }
}

TEST_F(LZdecode, GrowthThatWouldLeave32BitsFailsLikeAnAllocation) {
    // The dictionary: 257 plus a step of 2^31 - 1 does not fit.
    lz_setup(0, 257, 0x7FFFFFFF, 0);
    EXPECT_EQ(decode(ababab), 5);
    EXPECT_EQ(lz_dictionary().dict_buf, nullptr);
    // The output: a caller's block said to be nearly 2^31 bytes long and full.
    lz_setup(0, 1048576, 1048576, 2);
    prefill();
    cap = len = 0x7FFFFFFE;
    EXPECT_EQ(decode(ababab), 5);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(cap, 0);
    EXPECT_EQ(len, 0);
}

struct Growth {
    int32_t out_step;
    int32_t dict_step;
    int32_t out_cap;
    int32_t dict_cap;
};

class LZgrowth : public LZdecode, public ::testing::WithParamInterface<Growth> {};

// 65 66 257 259 outputs strings of 1, 1, 2 and 3 bytes and makes entries of 1, 2, 2 and 3 bytes
// after the 256 alphabet bytes.
TEST_P(LZgrowth, BuffersGrowByTheStringRoundedUpToTheirStep) {
    const Growth& g = GetParam();
    lz_setup(2, 257, g.dict_step, g.out_step);
    ASSERT_EQ(decode(ababab), 0);
    EXPECT_EQ(cap, g.out_cap);
    EXPECT_EQ(len, 7);
    EXPECT_EQ(lz_dictionary().dict_cap, g.dict_cap);
    EXPECT_EQ(lz_dictionary().dict_len, 264);
}

INSTANTIATE_TEST_SUITE_P(Steps, LZgrowth,
                         ::testing::Values(Growth{1, 1, 7, 264}, Growth{4, 10, 8, 267},
                                           Growth{2, 3, 8, 266}, Growth{1000, 1000, 1000, 1257}));

TEST_F(LZdecode, StartValuesOfTheModule) {
    EXPECT_EQ(start_dict.dict_buf, nullptr);
    EXPECT_EQ(start_dict.dict_cap, 0);
    EXPECT_EQ(start_dict.dict_len, 0);
    EXPECT_EQ(start_dict.dict_step, 1048576);
    EXPECT_EQ(start_dict.dict_init_size, 1048576);
    EXPECT_EQ(start_options.out_step, 0x40000);
    EXPECT_TRUE(start_options.free_on_error);
    EXPECT_FALSE(start_options.keep_dictionary);
}

TEST_F(LZdecode, SetupReplacesPositiveSizesAndTakesBothFlagsEveryTime) {
    lz_setup(3, 100, 200, 300);
    EXPECT_EQ(lz_dictionary().dict_init_size, 100);
    EXPECT_EQ(lz_dictionary().dict_step, 200);
    EXPECT_EQ(lz_options().out_step, 300);
    EXPECT_TRUE(lz_options().free_on_error);
    EXPECT_TRUE(lz_options().keep_dictionary);
    lz_setup(0xFC, 0, -1, 0); // no flag bit, sizes kept
    EXPECT_EQ(lz_dictionary().dict_init_size, 100);
    EXPECT_EQ(lz_dictionary().dict_step, 200);
    EXPECT_EQ(lz_options().out_step, 300);
    EXPECT_FALSE(lz_options().free_on_error);
    EXPECT_FALSE(lz_options().keep_dictionary);
    lz_setup(2, 0, 0, 0);
    EXPECT_FALSE(lz_options().free_on_error);
    EXPECT_TRUE(lz_options().keep_dictionary);
}

TEST_F(LZdecode, DictionaryIsReleasedAfterSuccessUnlessKept) {
    lz_setup(1, 4096, 0, 0);
    ASSERT_EQ(decode(ababab), 0);
    EXPECT_EQ(lz_dictionary().dict_buf, nullptr);
    EXPECT_EQ(lz_dictionary().dict_cap, 0);

    lz_setup(3, 0, 0, 0);
    ASSERT_EQ(decode(ababab), 0);
    const uint8_t* kept = lz_dictionary().dict_buf;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(lz_dictionary().dict_cap, 4096);
    len = 0;
    const long before = heap_allocations();
    ASSERT_EQ(decode(ababab), 0); // reuses both blocks: nothing is allocated
    EXPECT_EQ(heap_allocations(), before);
    EXPECT_EQ(lz_dictionary().dict_buf, kept);
    EXPECT_EQ(output(), text_bytes("ABABABA"));

    lz_free_dictionary();
    lz_free_dictionary();
    EXPECT_EQ(lz_dictionary().dict_buf, nullptr);
    EXPECT_EQ(lz_dictionary().dict_init_size, 4096); // the sizes stay
}

TEST_F(LZdecode, ClearCodeGivesTheBufferBackToTheAlphabet) {
    lz_setup(3, 0, 0, 0);
    ASSERT_EQ(decode(hex("00 01 09 20 C0 08 40")), 0); // 65 256 66
    // What is left is the alphabet and the placeholder made after the clear code (A then B),
    // counted but not written: the decoder reads its strings from the output.
    ASSERT_EQ(lz_dictionary().dict_len, 258);
    EXPECT_EQ(lz_dictionary().dict_buf[65], 'A');
    EXPECT_EQ(output(), text_bytes("AB"));
}

TEST_F(LZdecode, KeptBlockStaysWhenLargeEnoughAndIsBroughtUpWhenNot) {
    lz_setup(3, 257, 1000, 0);
    ASSERT_EQ(decode(ababab), 0); // grows to 1257
    ASSERT_EQ(lz_dictionary().dict_cap, 1257);
    lz_setup(3, 1000, 0, 0);
    len = 0;
    ASSERT_EQ(decode(ababab), 0);
    EXPECT_EQ(lz_dictionary().dict_cap, 1257); // larger than needed: kept as it is
    lz_setup(3, 5000, 0, 0);
    len = 0;
    ASSERT_EQ(decode(ababab), 0);
    EXPECT_EQ(lz_dictionary().dict_cap, 5000);
    EXPECT_EQ(output(), text_bytes("ABABABA"));
}

// Without clear codes the width grows at the 256th, 768th and 1792nd code; streams that end just
// before, at and after each step.
class LZwidths : public LZdecode, public ::testing::WithParamInterface<int> {};

TEST_P(LZwidths, CodesAreReadAtTheGrowingWidth) {
    const int count = GetParam();
    std::vector<std::pair<int, int>> codes;
    std::vector<uint8_t> expected;
    for (int k = 1; k <= count; ++k) {
        codes.push_back({nth_code(k), width_of_code(k)});
        expected.push_back(static_cast<uint8_t>(nth_code(k)));
    }
    ASSERT_EQ(decode(pack(hex("00 01 09"), codes)), 0);
    EXPECT_EQ(output(), expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, LZwidths,
                         ::testing::Values(1, 255, 256, 257, 767, 768, 769, 1791, 1792, 1793, 3000,
                                           3839));

// The code read while next_code is 4094 is the 3839th of a 256-entry stream: it makes the last
// entry and raises the width to 13.
struct Limit {
    const char* name;
    int trailing_zero_bytes;
    int32_t result;
};

class LZlimit : public LZdecode, public ::testing::WithParamInterface<Limit> {};

TEST_P(LZlimit, StreamMayEndAfterTheLastEntryButHoldNoFurtherCode) {
    std::vector<std::pair<int, int>> codes;
    std::vector<uint8_t> expected;
    for (int k = 1; k <= 3839; ++k) {
        codes.push_back({nth_code(k), width_of_code(k)});
        expected.push_back(static_cast<uint8_t>(nth_code(k)));
    }
    std::vector<uint8_t> block = pack(hex("00 01 09"), codes); // one spare bit
    block.insert(block.end(), GetParam().trailing_zero_bytes, 0);
    EXPECT_EQ(decode(block), GetParam().result);
    if (GetParam().result == 0) {
        EXPECT_EQ(output(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Trailing, LZlimit,
                         ::testing::Values(Limit{"PaddingOnly", 0, 0}, Limit{"NineSpareBits", 1, 0},
                                           Limit{"RoomForA13BitCode", 2, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LZdecode, ClearCodeAtNextCode4094StartsOver) {
    std::vector<std::pair<int, int>> codes;
    std::vector<uint8_t> expected;
    for (int k = 1; k <= 3838; ++k) {
        codes.push_back({nth_code(k), width_of_code(k)});
        expected.push_back(static_cast<uint8_t>(nth_code(k)));
    }
    codes.push_back({256, 12});
    codes.push_back({66, 9});
    codes.push_back({257, 9}); // KwKwK right after the restart: BB
    expected.insert(expected.end(), {'B', 'B', 'B'});
    ASSERT_EQ(decode(pack(hex("00 01 09"), codes)), 0);
    EXPECT_EQ(output(), expected);
}

TEST_F(LZdecode, NoEntryIsMadePastSlot4095) {
    // 4094 entries (bit 8 set: bytes i mod 256), width 3: the first code fills slot 4094, the
    // second slot 4095, a third would need slot 4096.
    EXPECT_EQ(decode(pack(hex("FE 0F 03"), {{1, 3}, {2, 4}})), 0);
    EXPECT_EQ(output(), (std::vector<uint8_t>{1, 2}));
    len = 0;
    lz_setup(0, 0, 0, 0);
    EXPECT_EQ(decode(pack(hex("FE 0F 03"), {{1, 3}, {2, 4}, {3, 5}})), 4);
    EXPECT_EQ(len, 0);
    // 4095 entries: the placeholder takes slot 4095
    EXPECT_EQ(decode(pack(hex("FF 0F 0C"), {{7, 12}, {7, 13}})), 4);
}

TEST(LZreadCode, ReadsMostSignificantBitFirstAndNeedsABitAfterEachCode) {
    const uint8_t block[] = {0xA5, 0x3C};
    const uint8_t* end = block + 2;
    const uint8_t* pos = block;
    const uint8_t* start = end;
    EXPECT_EQ(lz_read_code(&start, 0), 0);
    EXPECT_EQ(start, end); // starting does not move the variable
    EXPECT_EQ(lz_read_code(&pos, 12), 0xA53);
    EXPECT_EQ(pos, block + 1);
    EXPECT_EQ(lz_read_code(&pos, 3), 0x6); // one bit is left after it
    EXPECT_EQ(lz_read_code(&pos, 1), -1);  // the block's last bit

    pos = block;
    lz_read_code(&start, 0);
    EXPECT_EQ(lz_read_code(&pos, 4), 0xA);
    EXPECT_EQ(lz_read_code(&pos, 8), 0x53);
    EXPECT_EQ(lz_read_code(&pos, 4), -1); // ends exactly on the last bit

    pos = block;
    lz_read_code(&start, 0);
    EXPECT_EQ(lz_read_code(&pos, 13), -1); // wider than any code
    EXPECT_EQ(lz_read_code(&pos, 7), 0x52);

    const uint8_t one = 0xFF; // a one-byte block: the bytes after it read as 0, never past it
    const uint8_t* one_end = &one + 1;
    pos = &one;
    lz_read_code(&one_end, 0);
    EXPECT_EQ(lz_read_code(&pos, 7), 0x7F);
    EXPECT_EQ(lz_read_code(&pos, 1), -1);
}

TEST(LZWdctObject, ConstructorRaisesTheTwoMessages) {
    const std::vector<uint8_t> header = hex("00 01 09");
    const uint8_t* pos = header.data();
    const uint8_t* end = pos + header.size();
    LZdictBuffer strings;
    auto message = [](auto&& make) {
        try {
            make();
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::string("no exception");
    };
    const std::string invalid = "Quillmarsh LZ decoder failed! Invalid parameters!";
    EXPECT_EQ(message([&] { LZWdct d(nullptr, &pos, end); }), invalid);
    EXPECT_EQ(message([&] { LZWdct d(&strings, nullptr, end); }), invalid);
    EXPECT_EQ(message([&] { LZWdct d(&strings, &pos, nullptr); }), invalid);
    EXPECT_EQ(strings.dict_buf, nullptr);

    strings.dict_buf = static_cast<uint8_t*>(heap_alloc(16)); // too small: reallocated
    strings.dict_cap = strings.dict_len = 16;
    heap_fail_nth(1);
    EXPECT_EQ(message([&] { LZWdct d(&strings, &pos, end); }),
              "Quillmarsh LZ decoder failed! Dictionary memory allocation error!");
    EXPECT_EQ(strings.dict_buf, nullptr);
    EXPECT_EQ(strings.dict_cap, 0);
    EXPECT_EQ(strings.dict_len, 0);
    EXPECT_EQ(pos, header.data());
}

TEST(LZWdctObject, BuildsTheAlphabetAndMakesLooksUpAndResetsEntries) {
    const std::vector<uint8_t> block = hex("10 01 05 AA"); // 272 entries, width 5
    const uint8_t* pos = block.data();
    LZdictBuffer strings;
    strings.dict_init_size = 273;
    strings.dict_step = 1;
    auto d = std::make_unique<LZWdct>(&strings, &pos, block.data() + block.size());
    EXPECT_EQ(pos, block.data() + 3);
    EXPECT_EQ(d->alphabet_size, 272);
    EXPECT_EQ(d->next_code, 272);
    EXPECT_EQ(d->width, 5);
    EXPECT_EQ(strings.dict_len, 272);
    EXPECT_EQ(strings.dict_cap, 273);

    LZstring s;
    EXPECT_EQ(d->get_entry(271, nullptr), 1);
    EXPECT_EQ(d->get_entry(272, &s), 2); // the clear code is no entry
    ASSERT_EQ(d->get_entry(271, &s), 0);
    EXPECT_EQ(s.offset, 271);
    EXPECT_EQ(s.length, 1);
    EXPECT_EQ(*s.bytes(strings), 15);

    LZstring empty;
    LZstring a, b;
    d->get_entry(0x41, &a);
    d->get_entry(0x42, &b);
    EXPECT_EQ(d->add_entry(nullptr, &a), 1);
    EXPECT_EQ(d->add_entry(&a, nullptr), 1);
    ASSERT_EQ(d->add_entry(&empty, &a), 0); // placeholder: A
    ASSERT_EQ(d->add_entry(&a, &b), 0);     // slot 273: AB
    LZstring ab;
    ASSERT_EQ(d->get_entry(273, &ab), 0);
    ASSERT_EQ(d->add_entry(&ab, &ab), 0); // slot 274: ABA, a string and its own first byte
    LZstring aba;
    ASSERT_EQ(d->get_entry(274, &aba), 0);
    EXPECT_EQ(std::string(aba.bytes(strings), aba.bytes(strings) + aba.length), "ABA");
    EXPECT_EQ(d->next_code, 275);
    EXPECT_EQ(d->width, 8); // one step per entry, up to the width 275 needs
    EXPECT_EQ(strings.dict_len, 272 + 1 + 2 + 3);
    EXPECT_EQ(strings.dict_cap, 278); // grew by 2 and by 3

    d->reset();
    EXPECT_EQ(d->next_code, 272);
    EXPECT_EQ(d->width, 5);
    EXPECT_EQ(strings.dict_len, 272);
    EXPECT_EQ(d->get_entry(273, &s), 2);
    d.reset();
    heap_free(strings.dict_buf);
}

} // namespace

// lz_decode_within stops before the block would grow past its limit: result 6, the bytes decoded
// so far the full decode's first ones, nothing released; a limit the stream fits gives lz_decode's
// result and bytes.
TEST_F(LZdecode, WithinALimitTheFirstBytesAreTheFullDecodesOwn) {
    std::vector<uint8_t> data(3 << 20, 0);
    for (size_t i = 0; i < data.size(); i += 4099)
        data[i] = uint8_t(i / 4099);
    const std::vector<uint8_t> block = lz_encode(data);
    ASSERT_EQ(decode(block), 0);
    ASSERT_EQ(output(), data);
    for (const int32_t limit : {1, 4096, 100000, 1 << 20}) {
        heap_free(out);
        out = nullptr;
        cap = len = 0;
        EXPECT_EQ(lz_decode_within(block.data(), block.data() + block.size(), &out, &cap, &len,
                                   limit),
                  6)
            << limit;
        EXPECT_LE(cap, std::max(limit, 0x40000)) << limit; // at most the first growth step
        EXPECT_LE(len, cap);
        EXPECT_GT(len, 0) << limit;
        EXPECT_TRUE(std::equal(out, out + len, data.begin())) << limit;
    }
    heap_free(out);
    out = nullptr;
    cap = len = 0;
    EXPECT_EQ(lz_decode_within(block.data(), block.data() + block.size(), &out, &cap, &len,
                               int32_t(data.size())),
              0);
    EXPECT_EQ(output(), data);
}
