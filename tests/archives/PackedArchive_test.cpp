// PackedArchive, the file's tables read in place: a small archive cut at every byte and with one
// byte changed at every position of its header, directory and image tables (and some beyond)
// is refused with a message exactly where a plain reference parser refuses it, and otherwise
// gives the reference's names, counts and packed ranges, each inside the buffer. Under ASan
// this also shows no look-up leaves the buffer.
#include "PackedArchive.h"

#include "Exception.h"
#include "FSUwriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct RefImage {
    std::string name;
    size_t at, size;
};
struct RefItem {
    std::string name;
    std::vector<RefImage> images;
};

uint32_t u32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
int32_t i16(const Bytes& b, size_t at) {
    return int16_t(uint16_t(b[at] | b[at + 1] << 8));
}

// The format read plainly, every field checked against the size in 64 bits; nullopt when any
// field or packed range (which must not be empty) lies outside.
std::optional<std::vector<RefItem>> reference(const Bytes& b) {
    const uint64_t size = b.size();
    if (size < 8) return std::nullopt;
    const int64_t count = std::max<int64_t>(int32_t(u32(b, 4)), 0);
    if (8 + 9 * uint64_t(count) > size) return std::nullopt;
    std::vector<RefItem> items;
    for (int64_t i = 0; i < count; ++i) {
        const size_t e = 8 + 9 * size_t(i);
        RefItem item{std::string(b.begin() + long(e), b.begin() + long(e) + 5), {}};
        const uint64_t table = u32(b, e + 5);
        if (table + 2 > size) return std::nullopt;
        const int32_t n = i16(b, size_t(table));
        if (n < 0 || table + 2 + 9 * uint64_t(n) > size) return std::nullopt;
        for (int32_t k = 0; k < n; ++k) {
            const size_t f = size_t(table) + 2 + 9 * size_t(k);
            const uint64_t at = u32(b, f + 3);
            const int32_t length = i16(b, f + 7);
            if (length <= 0 || at + uint64_t(length) > size) return std::nullopt;
            item.images.push_back({std::string(b.begin() + long(f), b.begin() + long(f) + 3),
                                   size_t(at), size_t(length)});
        }
        items.push_back(item);
    }
    return items;
}

const Bytes& valid() {
    static const Bytes bytes =
        FSUwriter::archive_bytes({7,
                                  {{"TANK_", {{"A0a", Bytes{1, 2, 3}}, {"B0a", Bytes{4, 5}}}},
                                   {"HUT\0_", {}},
                                   {"BOAT\xff", {{"F0a", Bytes{6, 7, 8, 9}}}}}});
    return bytes;
}

void check(const Bytes& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    const auto source = std::make_shared<const Bytes>(bytes);
    const std::optional<std::vector<RefItem>> want = reference(bytes);
    try {
        const PackedArchive got(source, "test");
        ASSERT_TRUE(want.has_value()) << "taken, though the reference refuses it";
        ASSERT_EQ(got.first_word(), u32(bytes, 0));
        ASSERT_EQ(got.size(), want->size());
        for (size_t i = 0; i < got.size(); ++i) {
            const RefItem& item = (*want)[i];
            EXPECT_EQ(got.name(i), item.name);
            ASSERT_EQ(got.image_count(i), item.images.size());
            const FSUwriter::Item record = got.item(i);
            EXPECT_EQ(record.name, item.name);
            for (size_t k = 0; k < item.images.size(); ++k) {
                EXPECT_EQ(got.image_name(i, k), item.images[k].name);
                const std::span<const uint8_t> packed = got.packed(i, k);
                EXPECT_EQ(packed.data(), source->data() + item.images[k].at);
                EXPECT_EQ(packed.size(), item.images[k].size);
                EXPECT_EQ(record.images[k].packed.source(), source.get());
                EXPECT_EQ(record.images[k].packed.offset(), item.images[k].at);
                EXPECT_EQ(record.images[k].name, item.images[k].name);
            }
        }
    } catch (const Exception& e) {
        EXPECT_FALSE(want.has_value()) << "refused: " << e.Message();
        EXPECT_EQ(e.Message().rfind("test: the archive is damaged: ", 0), 0u) << e.Message();
    }
}

} // namespace

TEST(PackedArchive, CutOrChangedFilesAreReadAsAPlainParserReadsThemOrRefused) {
    const Bytes& file = valid();
    ASSERT_TRUE(reference(file).has_value());
    check(file, "whole");
    for (size_t cut = 0; cut < file.size(); ++cut)
        check(Bytes(file.begin(), file.begin() + long(cut)), "cut at " + std::to_string(cut));
    for (size_t at = 0; at < file.size(); ++at)
        for (const uint8_t value : {uint8_t(0), uint8_t(1), uint8_t(0x7f), uint8_t(0x80),
                                    uint8_t(0xff), uint8_t(file[at] + 1)}) {
            Bytes changed = file;
            changed[at] = value;
            check(changed, "byte " + std::to_string(at) + " = " + std::to_string(value));
        }
}
