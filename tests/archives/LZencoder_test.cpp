// Round trips through the test encoder and the decoder: data shapes, both alphabet forms, any
// initial width, clear codes where asked and where the width limit needs them, a series of
// decodes as a unit load runs them, and damaged streams.
#include "Exception.h"
#include "Heap.h"
#include "LZWdct.h"
#include "LZencoder.h"
#include "SampleUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using SampleUnits::random_bytes;

// A unit picture of size x size: shaded body, shadow 253, transparent 254 around them.
Bytes sprite(int size, uint32_t seed) {
    std::mt19937 random(seed);
    return SampleUnits::sprite(int(seed), int(seed % 8), int(seed % 3), size, random);
}

Bytes runs(size_t n) {
    Bytes b;
    for (size_t len = 1; b.size() < n; len = len * 3 + 1)
        b.insert(b.end(), len, b.size() % 7);
    b.resize(n);
    return b;
}

// Bytes whose neighbouring pairs never repeat: every byte becomes a code of its own (until the
// dictionary fills), so the k-th byte is the k-th code.
Bytes distinct_pairs(size_t n) {
    Bytes b;
    for (int d = 1; b.size() < n; d += 2)
        for (int i = 0; i < 256; ++i)
            b.push_back(static_cast<uint8_t>(i * d));
    b.resize(n);
    return b;
}

Bytes over(const std::string& letters, size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b)
        v = static_cast<uint8_t>(letters[rng() % letters.size()]);
    return b;
}

class LZround : public ::testing::Test {
protected:
    void SetUp() override {
        lz_free_dictionary();
        lz_setup(1, 1048576, 1048576, 0x40000);
    }
    void TearDown() override {
        heap_free(out);
        lz_free_dictionary();
    }
    int32_t decode(const Bytes& block) {
        len = 0;
        return lz_decode(block.data(), block.data() + block.size(), &out, &cap, &len);
    }
    Bytes output() const { return {out, out + len}; }
    void expect_round_trip(const Bytes& data, const LZencodeOptions& options = {}) {
        ASSERT_EQ(decode(lz_encode(data, options)), 0);
        EXPECT_EQ(output(), data);
    }

    uint8_t* out = nullptr;
    int32_t cap = 0;
    int32_t len = 0;
};

LZencodeOptions listed(std::vector<uint8_t> alphabet, uint8_t width) {
    LZencodeOptions o;
    o.alphabet_word = static_cast<uint16_t>(alphabet.size());
    o.alphabet = std::move(alphabet);
    o.init_width = width;
    return o;
}

LZencodeOptions with_clears(std::vector<size_t> at) {
    LZencodeOptions o;
    o.clear_at = std::move(at);
    return o;
}

LZencodeOptions word(uint16_t alphabet_word, uint8_t width) {
    LZencodeOptions o;
    o.alphabet_word = alphabet_word;
    o.init_width = width;
    return o;
}

Bytes twice_reversed() {
    Bytes a;
    for (int k = 0; k < 2; ++k)
        for (int i = 255; i >= 0; --i)
            a.push_back(static_cast<uint8_t>(i));
    return a;
}

struct Trip {
    const char* name;
    std::function<Bytes()> data;
    std::function<LZencodeOptions()> options;
};

class LZtrip : public LZround, public ::testing::WithParamInterface<Trip> {};

TEST_P(LZtrip, DecodesWhatItEncodes) {
    expect_round_trip(GetParam().data(), GetParam().options());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LZtrip,
    ::testing::Values(
        Trip{"Empty", [] { return Bytes{}; }, [] { return LZencodeOptions{}; }},
        Trip{"OneByte", [] { return Bytes{42}; }, [] { return LZencodeOptions{}; }},
        Trip{"RandomBytes", [] { return random_bytes(70000, 1); },
             [] { return LZencodeOptions{}; }},
        Trip{"Sprite", [] { return sprite(64, 2); }, [] { return LZencodeOptions{}; }},
        Trip{"LargeSprite", [] { return sprite(256, 3); }, [] { return LZencodeOptions{}; }},
        Trip{"LongRuns", [] { return runs(300000); }, [] { return LZencodeOptions{}; }},
        Trip{"OneLongRun", [] { return Bytes(3000000, 9); }, [] { return LZencodeOptions{}; }},
        Trip{"InitialWidth8", [] { return random_bytes(20000, 4); }, [] { return word(0x100, 8); }},
        Trip{"InitialWidth12", [] { return sprite(128, 5); }, [] { return word(0x100, 12); }},
        Trip{"AlphabetWith272Entries", [] { return random_bytes(20000, 6); },
             [] { return word(0x110, 9); }},
        Trip{"Alphabet768EntriesWidth10", [] { return sprite(100, 7); },
             [] { return word(0x300, 10); }},
        Trip{"ListedAlphabetOf3Width2", [] { return over("xyz", 30000, 8); },
             [] {
                 return listed({'x', 'y', 'z'}, 2);
             }},
        Trip{"ListedAlphabetOf1Width1", [] { return Bytes(5000, 'q'); },
             [] { return listed({'q'}, 1); }},
        Trip{"ListedAlphabetOf512", [] { return random_bytes(20000, 9); },
             [] { return listed(twice_reversed(), 10); }},
        Trip{"ClearFirst", [] { return sprite(64, 10); }, [] { return with_clears({0}); }},
        Trip{"ClearLast", [] { return sprite(64, 11); },
             [] {
                 return with_clears({4096, 4096});
             }},
        Trip{"TwoClearsInARow", [] { return sprite(64, 12); },
             [] {
                 return with_clears({1000, 1000});
             }},
        Trip{"ClearsEvery50Bytes", [] { return random_bytes(5000, 13); },
             [] {
                 std::vector<size_t> at;
                 for (size_t i = 50; i < 5000; i += 50)
                     at.push_back(i);
                 return with_clears(at);
             }},
        Trip{"ClearsOnly", [] { return Bytes{}; },
             [] {
                 return with_clears({0, 0, 0});
             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LZround, EveryLengthEndsWithTheLastCodeDelivered) {
    // The stream's end falls on every bit position; with narrow codes the padding needs clear
    // codes to say nothing.
    for (size_t n = 0; n < 120; ++n) {
        expect_round_trip(random_bytes(n, static_cast<uint32_t>(n)));
        expect_round_trip(over("xyz", n, static_cast<uint32_t>(n)), listed({'x', 'y', 'z'}, 2));
        expect_round_trip(over("ab", n, static_cast<uint32_t>(n)), listed({'a', 'b'}, 2));
        if (HasFailure()) FAIL() << "length " << n;
    }
}

TEST_F(LZround, StreamsEndingAroundEachWidthStepAndTheClearLimit) {
    // One code per byte: the stream ends on the 255th to 257th code, and so on.
    for (size_t n : {255, 256, 257, 767, 768, 769, 1791, 1792, 1793, 3838, 3839, 3840, 9000}) {
        expect_round_trip(distinct_pairs(n));
        if (HasFailure()) FAIL() << "length " << n;
    }
}

TEST_F(LZround, EncoderSendsTheClearCodeAtNextCode4094) {
    const Bytes data = distinct_pairs(3840);
    std::vector<uint32_t> codes(data.begin(), data.begin() + 3838);
    codes.push_back(256); // read while next_code is 4094
    codes.push_back(data[3838]);
    codes.push_back(data[3839]);
    EXPECT_EQ(lz_encode(data), lz_pack_codes(codes));
    ASSERT_EQ(decode(lz_pack_codes(codes)), 0);
    EXPECT_EQ(output(), data);
}

TEST_F(LZround, SeriesOfImagesAsAUnitLoadDecodesThem) {
    std::vector<Bytes> images, blocks;
    for (uint32_t i = 0; i < 24; ++i) {
        images.push_back(sprite(32 + 4 * static_cast<int>(i % 9), i));
        blocks.push_back(lz_encode(images.back()));
    }
    lz_setup(3, 65536, 65536, 65536);
    const long before = heap_allocations();
    for (size_t i = 0; i < images.size(); ++i) {
        ASSERT_EQ(decode(blocks[i]), 0);
        EXPECT_EQ(output(), images[i]) << "image " << i;
    }
    // The dictionary and the output block are each allocated by the first image only.
    EXPECT_EQ(heap_allocations() - before, 2);
    EXPECT_NE(lz_dictionary().dict_buf, nullptr);
    lz_free_dictionary();
    EXPECT_EQ(lz_dictionary().dict_buf, nullptr);
}

TEST(LZencoder, RefusesOptionsThatCannotCarryTheData) {
    const Bytes data = {'x', 'y', 'w'};
    EXPECT_THROW(lz_encode(data, listed({'x', 'y'}, 2)), Exception); // 'w' not in the alphabet
    EXPECT_THROW(lz_encode(data, word(4094, 12)), Exception);        // no room for a code
    EXPECT_THROW(lz_encode(data, word(0x100, 13)), Exception);
    EXPECT_THROW(lz_encode(data, word(0x100, 0)), Exception);
    LZencodeOptions short_list = listed({'x', 'y', 'w'}, 2);
    short_list.alphabet_word = 4;
    EXPECT_THROW(lz_encode(data, short_list), Exception);
    LZencodeOptions narrow_clear = word(0x100, 8); // the clear code 256 needs 9 bits
    narrow_clear.clear_at = {0};
    EXPECT_THROW(lz_encode(data, narrow_clear), Exception);
}

TEST_F(LZround, OneEncoderReusedGivesTheStreamsOfFreshOnes) {
    // Short and long inputs in turn use tables of different sizes and fill the dictionary; a
    // refused input leaves entries behind that the next stream must not see.
    LZencoder reused;
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        const size_t n = round % 4 == 0 ? 20000 + rng() % 20000 : rng() % 3000;
        const Bytes data =
            round % 3 == 0 ? random_bytes(n, uint32_t(round)) : sprite(24 + round, uint32_t(round));
        if (round % 5 == 2) {
            Bytes bad = over("xyz", 500, uint32_t(round));
            bad.push_back('w'); // not in the alphabet: refused after 500 bytes of entries
            EXPECT_THROW(reused.encode(bad, listed({'x', 'y', 'z'}, 2)), Exception);
        }
        const Bytes block = reused.encode(data);
        ASSERT_EQ(block, lz_encode(data)) << "round " << round;
        ASSERT_EQ(decode(block), 0);
        ASSERT_EQ(output(), data) << "round " << round;
    }
}

TEST_F(LZround, EveryTruncationDecodesToAPrefix) {
    const Bytes data = sprite(48, 20);
    const Bytes block = lz_encode(data);
    for (size_t cut = 1; cut < block.size(); ++cut) {
        const Bytes part(block.begin(), block.begin() + static_cast<ptrdiff_t>(cut));
        ASSERT_EQ(decode(part), 0) << "cut " << cut;
        ASSERT_LE(len, static_cast<int32_t>(data.size()));
        ASSERT_TRUE(std::equal(out, out + len, data.begin())) << "cut " << cut;
    }
}

TEST_F(LZround, DamagedStreamsEndCleanly) {
    // Bytes changed anywhere, header included: the decoder stops with 0 or 4 and never reads or
    // writes outside its buffers (the sanitizer build watches that).
    std::mt19937 rng(77);
    const Bytes clean = lz_encode(sprite(40, 21));
    for (int round = 0; round < 3000; ++round) {
        Bytes block = round % 3 == 0 ? random_bytes(3 + rng() % 600, rng()) : clean;
        if (round % 3 == 0) {
            block[0] = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 0);
            block[1] = static_cast<uint8_t>(rng() % 17);
            block[2] = static_cast<uint8_t>(rng() % 14);
        }
        for (int k = 0; k < 1 + round % 4; ++k)
            block[rng() % block.size()] ^= rng() % 255 + 1;
        lz_setup(static_cast<uint8_t>(rng() % 4), 256 + static_cast<int32_t>(rng() % 4096),
                 1 + static_cast<int32_t>(rng() % 300), 1 + static_cast<int32_t>(rng() % 300));
        if (rng() % 2) {
            heap_free(out);
            out = nullptr;
            cap = 0;
        }
        const int32_t result = decode(block);
        ASSERT_TRUE(result == 0 || result == 4) << "round " << round << " result " << result;
        ASSERT_LE(len, cap);
    }
}

} // namespace
