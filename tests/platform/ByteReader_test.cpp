// ByteReader: little-endian fields, and every read past the end failing without moving.
#include "ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

TEST(ByteReader, ReadsLittleEndianFieldsInOrder) {
    // The fields start at offsets 0, 1, 3, 7 and 11, so the wider ones are unaligned. FE FF read
    // as a signed 16-bit value is -2, widened to 32 bits.
    const std::vector<uint8_t> bytes = {0x01, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12,
                                        0xFF, 0xFF, 0xFF, 0xFF, 'a',  'b'};
    ByteReader r(bytes.data(), bytes.size());
    uint8_t u8 = 0;
    int32_t i16 = 0, i32 = 0;
    uint32_t u32 = 0;
    const uint8_t* tail = nullptr;
    ASSERT_TRUE(r.u8(u8));
    ASSERT_TRUE(r.i16(i16));
    ASSERT_TRUE(r.u32(u32));
    ASSERT_TRUE(r.i32(i32));
    ASSERT_TRUE(r.bytes(2, tail));
    EXPECT_EQ(u8, 1);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(i32, -1);
    EXPECT_EQ(tail, bytes.data() + 11);
    EXPECT_EQ(r.remaining(), 0u);
    // The plain loader is unsigned: the same two bytes give 65534, not -2.
    EXPECT_EQ(load_le16(bytes.data() + 1), 0xFFFE);
    EXPECT_EQ(load_le32(bytes.data() + 3), 0x12345678u);
}

TEST(ByteReader, APastTheEndFailsAndStays) {
    const std::vector<uint8_t> bytes = {1, 2, 3};
    ByteReader r(bytes.data(), bytes.size());
    uint32_t u32 = 7;
    int32_t i16 = 7;
    const uint8_t* p = nullptr;
    EXPECT_FALSE(r.u32(u32));
    EXPECT_EQ(u32, 7u);
    EXPECT_TRUE(r.skip(2));
    EXPECT_FALSE(r.i16(i16));
    EXPECT_FALSE(r.bytes(2, p));
    // From position 2, adding the largest size_t wraps to 1, which a check on the sum would take
    // as in range.
    EXPECT_FALSE(r.skip(std::numeric_limits<size_t>::max())); // cannot wrap
    EXPECT_EQ(r.position(), 2u);
    // The end itself, 3, is a valid position; one past it is not.
    EXPECT_FALSE(r.seek(4));
    EXPECT_TRUE(r.seek(3));
    EXPECT_EQ(r.remaining(), 0u);
    ByteReader none(nullptr, 0);
    uint8_t u8 = 0;
    EXPECT_FALSE(none.u8(u8));
}
