// FSUwriter::write_archive, the writer that hands the file on in pieces (and write_made_archive,
// the same for items made when asked for): on random archives
// (ranges of shared buffers, overlapping or named again, buffers of their own, bytes placed at
// given offsets, given counts and table offsets) its pieces are byte for byte the file a plain
// reference builds in one buffer and patches, one piece for the header and directory and then
// one per item, starting where the directory says; a fault stops it with the same words. And
// ByteWriter::flush, which it rests on.
#include "ByteWriter.h"
#include "Exception.h"
#include "FSUwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

using namespace FSUwriter;
using Bytes = std::vector<uint8_t>;

// The whole file in one buffer, every offset patched in once its bytes are placed: a range of a
// shared buffer is written once, as the union of the ranges that overlap it, where the first
// entry naming it stands.
Bytes patched_reference(const Archive& archive) {
    struct Joined {
        size_t begin, end;
        int64_t written = -1;
    };
    std::map<const void*, std::vector<Joined>> joined;
    for (const Item& item : archive.items)
        for (const Image& image : item.images)
            if (!image.offset && !image.packed.empty())
                joined[image.packed.source()].push_back(
                    {image.packed.offset(), image.packed.offset() + image.packed.size()});
    for (auto& [source, ranges] : joined) {
        std::sort(ranges.begin(), ranges.end(),
                  [](const Joined& a, const Joined& b) { return a.begin < b.begin; });
        std::vector<Joined> merged;
        for (const Joined& r : ranges)
            if (!merged.empty() && r.begin < merged.back().end)
                merged.back().end = std::max(merged.back().end, r.end);
            else
                merged.push_back(r);
        ranges = merged;
    }
    Bytes out;
    const auto le = [&out](uint32_t v, int width) {
        for (int k = 0; k < width; ++k)
            out.push_back(uint8_t(v >> (8 * k)));
    };
    const auto text = [&out](const std::string& t, size_t width) {
        for (size_t i = 0; i < width; ++i)
            out.push_back(i < t.size() ? uint8_t(t[i]) : 0);
    };
    const auto patch = [&out](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    le(archive.first_word, 4);
    le(uint32_t(archive.item_count.value_or(int32_t(archive.items.size()))), 4);
    for (const Item& item : archive.items) {
        text(item.name, 5);
        le(0, 4);
    }
    for (size_t i = 0; i < archive.items.size(); ++i) {
        const Item& item = archive.items[i];
        patch(8 + 9 * i + 5, item.table_offset.value_or(uint32_t(out.size())));
        le(uint32_t(item.image_count.value_or(int32_t(item.images.size()))), 2);
        const size_t table = out.size();
        for (const Image& image : item.images) {
            text(image.name, 3);
            le(0, 4);
            le(uint32_t(image.packed_length.value_or(int32_t(image.packed.size()))), 2);
        }
        for (size_t k = 0; k < item.images.size(); ++k) {
            const Image& image = item.images[k];
            uint32_t at = uint32_t(out.size());
            if (image.offset) {
                at = *image.offset;
                out.insert(out.end(), image.packed.begin(), image.packed.end());
            } else if (!image.packed.empty()) {
                std::vector<Joined>& ranges = joined[image.packed.source()];
                Joined* range = nullptr;
                for (Joined& r : ranges)
                    if (r.begin <= image.packed.offset()) range = &r;
                if (range->written < 0) {
                    range->written = int64_t(out.size());
                    const uint8_t* from =
                        image.packed.data() - (image.packed.offset() - range->begin);
                    out.insert(out.end(), from, from + (range->end - range->begin));
                }
                at = uint32_t(range->written + int64_t(image.packed.offset() - range->begin));
            }
            patch(table + 9 * k + 3, at);
        }
    }
    return out;
}

Archive random_archive(std::mt19937& random) {
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const auto bytes = [&](int n) {
        Bytes b(static_cast<size_t>(n));
        for (uint8_t& v : b)
            v = uint8_t(pick(0, 255));
        return b;
    };
    const auto name = [&](int most) {
        std::string s(size_t(pick(0, most)), '\0');
        for (char& c : s)
            c = char(pick(0, 3) == 0 ? 0 : pick(1, 255));
        return s;
    };
    std::vector<PackedBytes::Source> shared;
    for (int s = pick(1, 3); s > 0; --s)
        shared.push_back(std::make_shared<const Bytes>(bytes(pick(40, 300))));
    Archive archive;
    archive.first_word = uint32_t(random());
    if (pick(0, 5) == 0) archive.item_count = pick(-2, 20);
    std::vector<PackedBytes> named; // earlier images' bytes, named again
    for (int i = pick(0, 12); i > 0; --i) {
        Item item{name(6), {}};
        if (pick(0, 6) == 0) item.table_offset = uint32_t(random());
        if (pick(0, 6) == 0) item.image_count = pick(-1, 9);
        for (int k = pick(0, 6); k > 0; --k) {
            Image image{name(4), {}};
            switch (pick(0, 4)) {
            case 0:
                image.packed = bytes(pick(0, 30));
                break;
            case 1:
            case 2: {
                const PackedBytes::Source& s = shared[size_t(pick(0, int(shared.size()) - 1))];
                const size_t at = size_t(pick(0, int(s->size()) - 1));
                image.packed = PackedBytes(s, at, size_t(pick(0, int(s->size() - at))));
                break;
            }
            default:
                if (!named.empty()) image.packed = named[size_t(pick(0, int(named.size()) - 1))];
            }
            if (pick(0, 7) == 0) image.offset = uint32_t(random());
            if (pick(0, 7) == 0) image.packed_length = pick(-5, 40000);
            named.push_back(image.packed);
            item.images.push_back(image);
        }
        archive.items.push_back(item);
    }
    return archive;
}

std::vector<Bytes> pieces_of(const Archive& archive) {
    std::vector<Bytes> pieces;
    write_archive(archive, [&pieces](std::span<const uint8_t> piece) {
        pieces.emplace_back(piece.begin(), piece.end());
    });
    return pieces;
}

uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

TEST(FSUwriterStream, PiecesAreTheReferenceFileOnePerItemWhereTheDirectorySays) {
    std::mt19937 random(20270105);
    for (int round = 0; round < 400; ++round) {
        const Archive archive = random_archive(random);
        const Bytes expected = patched_reference(archive);
        const std::vector<Bytes> pieces = pieces_of(archive);
        Bytes joined;
        for (const Bytes& piece : pieces)
            joined.insert(joined.end(), piece.begin(), piece.end());
        ASSERT_EQ(joined, expected) << "round " << round;
        ASSERT_EQ(archive_bytes(archive), expected) << "round " << round;
        // The same items made only when the writer asks for them, a fresh copy each time.
        if (!archive.item_count) {
            const MadeArchive made{archive.first_word, archive.items.size(),
                                   [&archive](size_t i) { return archive.items[i]; }};
            std::vector<Bytes> made_pieces;
            write_made_archive(made, [&made_pieces](std::span<const uint8_t> piece) {
                made_pieces.emplace_back(piece.begin(), piece.end());
            });
            ASSERT_EQ(made_pieces, pieces) << "round " << round;
            ASSERT_EQ(made_archive_bytes(made), expected) << "round " << round;
        }

        // The header and directory, then each item's table and the bytes it places.
        const size_t n = archive.items.size();
        ASSERT_EQ(pieces.size(), n + 1);
        ASSERT_EQ(pieces[0].size(), 8 + 9 * n);
        size_t at = pieces[0].size();
        for (size_t i = 0; i < n; ++i) {
            if (!archive.items[i].table_offset) {
                EXPECT_EQ(le32(pieces[0], 8 + 9 * i + 5), at);
            }
            EXPECT_GE(pieces[i + 1].size(), 2 + 9 * archive.items[i].images.size());
            at += pieces[i + 1].size();
        }
    }
}

TEST(FSUwriterStream, AFaultStopsItAfterTheItemsBeforeWithTheSameWords) {
    const Archive archive{
        0,
        {Item{"ONE__", {Image{"A0a", Bytes(20, 1)}}},
         Item{"TWO__", {Image{"A0a", Bytes(20, 2)}, Image{"A1a", Bytes(40000, 3)}}},
         Item{"THREE", {Image{"A0a", Bytes(20, 4)}}}},
        {}};
    std::vector<Bytes> pieces;
    try {
        write_archive(archive,
                      [&](std::span<const uint8_t> p) { pieces.emplace_back(p.begin(), p.end()); });
        ADD_FAILURE() << "no fault";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Packed image A1a exceeds 32767 bytes.");
    }
    EXPECT_EQ(pieces.size(), 2u); // the directory and the first item
    EXPECT_THROW(archive_bytes(archive), Exception);
}

// A flushed writer goes on counting what it handed on: positions, the limit and its words.
TEST(ByteWriterFlush, HandsOnWhatItHoldsAndKeepsCounting) {
    ByteWriter w(10, "test file");
    Bytes sunk;
    const auto sink = [&sunk](std::span<const uint8_t> p) {
        sunk.insert(sunk.end(), p.begin(), p.end());
    };
    w.u32(0x04030201);
    w.flush(sink);
    EXPECT_EQ(sunk, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(w.size(), 4u);
    EXPECT_TRUE(w.bytes().empty());
    w.u32(0);
    w.patch_u32(4, 0x08070605);
    try {
        w.patch_u16(2, 9);
        ADD_FAILURE() << "a patch of bytes handed on";
    } catch (const Exception& e) {
        EXPECT_EQ(
            e.Message(),
            "Cannot write test file: a field at byte 2 lies in the 4 bytes already handed on.");
    }
    w.i16(0x0a09);
    w.flush(sink);
    EXPECT_EQ(sunk, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    try {
        w.u8(11);
        ADD_FAILURE() << "past the limit";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot write test file: 1 more bytes would pass its limit of 10 "
                               "bytes after 10.");
    }
    EXPECT_THROW(w.patch_u32(8, 0), Exception);
}

} // namespace
