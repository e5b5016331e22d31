// ArchivePatch and PatchFile: apply(BASE, patch(BASE, MOD)) draws as MOD and holds MOD's items
// byte for byte for every kind of change and on names of every byte; a patch over another mod
// of another unit equals the merge of the two; conflicts are listed and nothing is made unless
// forced; the file reads back as written, and every damaged or hostile file is refused with
// the reader's message.
#include "ArchiveDiff.h"
#include "ArchiveMerge.h"
#include "ArchivePatch.h"
#include "Exception.h"
#include "FSUbuilder.h"
#include "ModFixtures.h"
#include "TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

// An archive in a temporary file, for the functions that take a path. Items go through the writer,
// with `first_word` as the archive's first word; bytes are written as they are, which puts a
// patch's result on disk unchanged. path() refers into `file`, so the object must outlive the use
// of it.
struct OnDisk {
    explicit OnDisk(const Items& items, uint32_t first_word = 0)
        : file(FSUwriter::archive_bytes({first_word, items, {}})) {}
    explicit OnDisk(const Bytes& bytes) : file(bytes) {}
    TempFile file;
    const std::string& path() const { return file.path(); }
};

// `items` is a copy, so the edit leaves the caller's list alone and `base` can serve case after
// case.
Items with(Items items, const std::function<void(Items&)>& edit) {
    edit(items);
    return items;
}

FSUwriter::Archive packed(const Bytes& bytes) {
    return FSUbuilder::read_packed(bytes, "test");
}

// An ASSERT here ends only this helper, not the test that called it; it keeps the loops from
// indexing past a shorter list. Names and packed bytes are compared, not drawings.
void expect_same_items(const Bytes& got, const Items& want) {
    const FSUwriter::Archive a = packed(got);
    ASSERT_EQ(a.items.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(a.items[i].name, want[i].name) << i;
        ASSERT_EQ(a.items[i].images.size(), want[i].images.size()) << i;
        for (size_t k = 0; k < want[i].images.size(); ++k) {
            EXPECT_EQ(a.items[i].images[k].name, want[i].images[k].name);
            EXPECT_EQ(a.items[i].images[k].packed, want[i].images[k].packed);
        }
    }
}

// Every byte value in names: item names of 5 bytes and image names of 3, 0 and '_' included.
Items every_name_byte() {
    Items items;
    // Steps of 5 from 0 to 255 give 52 items whose five bytes follow on from each other. The last
    // one starts at 255 and wraps round by the modulo: 255, 0, 1, 2, 3.
    for (int first = 0; first < 256; first += 5) {
        std::string name(5, '\0');
        for (int k = 0; k < 5; ++k)
            name[size_t(k)] = char((first + k) % 256);
        // The unit is made under a plain name first and then given its odd one, so only the names
        // are unusual and the images are like those of other tests.
        FSUwriter::Item item = unit("XXXXX", {"A0a"}, first % 7);
        item.name = name;
        // The three characters are given as a list, so a 0 among them is kept as a character and
        // does not end the name. For first = 10 they are 10, 245 and 5.
        item.images[0].name = std::string{char(first), char(255 - first), char(first / 2)};
        items.push_back(item);
    }
    return items;
}

// `edit` makes the mod out of a copy of `base`, so a row says only what differs.
struct RoundCase {
    const char* name;
    Items base;
    std::function<void(Items&)> edit;
};

} // namespace

// Each row goes the whole way: the patch is made from two files, turned into bytes, read back from
// them, and only the patch as read is applied. A field lost in writing or in reading therefore
// shows up in the items.
TEST(ArchivePatch, ApplyingAPatchToItsBaseGivesTheModByteForByte) {
    const Items names = every_name_byte();
    const RoundCase cases[] = {
        {"one image changed", base,
         [](Items& m) { m[0].images[2] = FSUwriter::image("A1a", picture(2, 1, 3)); }},
        {"item added in the middle", base,
         [](Items& m) { m.insert(m.begin() + 1, unit("NEW__", {"A0a"}, 5)); }},
        {"item removed", base, [](Items& m) { m.erase(m.begin() + 1); }},
        {"items moved", base, [](Items& m) { std::swap(m[0], m[2]); }},
        {"item renamed", base, [](Items& m) { m[1].name = "SCOU2"; }},
        {"image added and name changed", base,
         [](Items& m) {
             m[2].images.push_back(FSUwriter::image("B0a", picture(4, 3)));
             m[2].images[0].name = "Z9z";
         }},
        {"nothing", base, [](Items&) {}},
        {"every name byte, several changes", names,
         [](Items& m) {
             // Image 0 takes its own name again, so here only the content differs, under a name
             // that is not plain text.
             m[3].images[0] = FSUwriter::image(m[3].images[0].name, picture(0, 2, 4));
             m.erase(m.begin() + 10);
             std::swap(m[20], m[30]);
             // The copy has the same images as item 5 and differs from it by name alone, so the
             // two can't be told apart by content.
             m.push_back(m[5]);
             // The length 5 is needed because the second character is 0, which would otherwise end
             // the string. The underscore also ends the escape before it; an 'a' there would be
             // read as one more hex digit.
             m.back().name = std::string("\xff\0\x01_a", 5);
         }},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Items mod_items = with(c.base, c.edit);
        // The base keeps 0 as its first word and the mod gets another, so the check further down
        // shows that the patch carries this word too.
        const OnDisk base_file(c.base), mod_file(mod_items, 0x12345678);
        const Patch patch = make_patch(base_file.path(), mod_file.path());
        const Bytes file = patch_file_bytes(patch);
        const Patch read = read_patch_file(file, "p");
        const PatchResult result = apply_patch(read_file(base_file.path()), "base", read);
        EXPECT_THAT(result.conflicts, testing::IsEmpty());
        expect_same_items(result.bytes, mod_items);
        EXPECT_EQ(packed(result.bytes).first_word, 0x12345678u);
        const OnDisk out(result.bytes);
        EXPECT_TRUE(diff_archives(mod_file.path(), out.path()).draws_same());
        // Applied once more, the mod stays as it is.
        const PatchResult again = apply_patch(result.bytes, "mod", read);
        EXPECT_THAT(again.conflicts, testing::IsEmpty());
        expect_same_items(again.bytes, mod_items);
    }
}

// Two ways to the same archive: merging both mods into the base, and applying the second mod's
// patch to the first mod. The bytes must be equal, so the order of the items and the layout must
// agree as well, not just the drawings.
TEST(ArchivePatch, OverAnotherModOfAnotherUnitItEqualsTheMerge) {
    // Six units after the base's three, at 3 to 8. Each name is five characters long, such as
    // "U0___".
    const Items units = with(base, [](Items& b) {
        for (int i = 0; i < 6; ++i)
            b.push_back(unit("U" + std::to_string(i) + "___", {"A0a", "B0a"}, 4 + i));
    });
    const struct {
        const char* name;
        std::function<void(Items&)> one, two;
    } cases[] = {
        {"two units changed",
         [](Items& m) { m[0].images[0] = FSUwriter::image("A0a", picture(0, 1, 2)); },
         [](Items& m) { m[2].images[0] = FSUwriter::image("A0a", picture(0, 3, 5)); }},
        {"one removes, the other changes and adds", [](Items& m) { m.erase(m.begin() + 4); },
         [](Items& m) {
             // Item 6 of the base stands at 5 in the other mod, which has lost item 4. Matched by
             // position, the patch would change the wrong unit.
             m[6].images[1] = FSUwriter::image("B0a", picture(1, 8, 1));
             m.push_back(unit("LATE_", {"A0a"}, 9));
         }},
        {"both add at the end", [](Items& m) { m.push_back(unit("FIRST", {"A0a"}, 11)); },
         [](Items& m) {
             m[1].images[1] = FSUwriter::image("A1a", picture(1, 2, 3));
             // Both mods put a new last item after the same unit, so this row also fixes the
             // order: the result must have the two additions in the same order as the merge.
             m.push_back(unit("SECND", {"A0a"}, 12));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OnDisk base_file(units), one(with(units, c.one)), two(with(units, c.two));
        const MergeResult merged = merge_archives(base_file.path(), {one.path(), two.path()});
        ASSERT_THAT(merged.conflicts, testing::IsEmpty());
        const PatchResult applied =
            apply_patch(read_file(one.path()), "one", make_patch(base_file.path(), two.path()));
        ASSERT_THAT(applied.conflicts, testing::IsEmpty());
        EXPECT_EQ(applied.bytes, merged.bytes());
    }
}

TEST(ArchivePatch, ConflictsAreListedAndNothingIsMadeUnlessForced) {
    // Only the seed sets two such changes apart: 6 and 7 give image 1 of the first item two
    // contents, 6 and 6 the same one.
    const auto changed = [](int seed) {
        return [seed](Items& m) { m[0].images[1] = FSUwriter::image("B0a", picture(1, seed, 1)); };
    };
    // `archive` and `mod` are two edits of the same base: the first makes the archive the patch is
    // applied to, the second the mod the patch is made from. `says` is the conflict line without
    // its "conflict: " in front.
    const struct {
        const char* name;
        std::function<void(Items&)> archive, mod;
        const char* says; // empty: no conflict
    } cases[] = {
        {"changed differently", changed(6), changed(7),
         "#1 TANK changed by the patch and otherwise in the archive"},
        {"changed alike", changed(6), changed(6), ""},
        {"removed in the archive", [](Items& m) { m.erase(m.begin()); }, changed(7),
         "#1 TANK changed by the patch, removed in the archive"},
        {"changed in the archive, removed by the patch", changed(6),
         [](Items& m) { m.erase(m.begin()); },
         "#1 TANK removed by the patch, changed in the archive"},
        {"added differently", [](Items& m) { m.push_back(unit("NEW__", {"A0a"}, 1)); },
         [](Items& m) { m.push_back(unit("NEW__", {"A0a"}, 2)); },
         "NEW added by the patch and differently in the archive"},
        {"added alike", [](Items& m) { m.push_back(unit("NEW__", {"A0a"}, 1)); },
         [](Items& m) { m.push_back(unit("NEW__", {"A0a"}, 1)); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Items mod_items = with(base, c.mod);
        const OnDisk base_file(base), mod_file(mod_items);
        const Bytes archive = FSUwriter::archive_bytes({0, with(base, c.archive), {}});
        const Patch patch = make_patch(base_file.path(), mod_file.path());
        const PatchResult result = apply_patch(archive, "a", patch);
        // Both sides made the same edit, so an archive must come out without force.
        if (!*c.says) {
            EXPECT_THAT(result.conflicts, testing::IsEmpty());
            EXPECT_FALSE(result.bytes.empty());
            continue;
        }
        // The list must hold this one line and no other, so a conflict reported twice fails too.
        EXPECT_THAT(result.conflicts, testing::ElementsAre(std::string("conflict: ") + c.says));
        EXPECT_TRUE(result.bytes.empty());
        // The last argument forces the patch through: the same input now gives bytes and lists no
        // conflict.
        const PatchResult forced = apply_patch(archive, "a", patch, true);
        EXPECT_THAT(forced.conflicts, testing::IsEmpty());
        const OnDisk out(forced.bytes);
        // The archive differs from the base only where the patch does, so once the patch wins
        // there, the outcome must draw as the whole mod.
        EXPECT_TRUE(diff_archives(mod_file.path(), out.path()).draws_same());
    }
}

TEST(ArchivePatch, APatchOfOneUnitOfFortyIsWellUnderATenthOfTheArchive) {
    Items forty;
    // Adding 100 and dropping the first digit keeps two digits for each number: 7 becomes "107",
    // then "07", and the name is "U07__", five characters like the others.
    for (int i = 0; i < 40; ++i)
        forty.push_back(unit("U" + std::to_string(100 + i).substr(1) + "__",
                             {"A0a", "B0a", "C0a", "A1a", "B1a", "C1a", "F0a", "F1a"}, i % 9));
    const OnDisk base_file(forty), mod_file(with(forty, [](Items&m) {
        // One image of the 320 changes; index 3 is "A1a" in the list above, so its name stays the
        // same.
        m[17].images[3] = FSUwriter::image("A1a", picture(3, 4, 2));
    }));
    const Bytes patch = patch_file_bytes(make_patch(base_file.path(), mod_file.path()));
    // Multiplying the patch's size avoids the rounding of a division. The limit has to leave room
    // for the names record, which takes 13 bytes for each base item, 520 for forty, however small
    // the change is.
    EXPECT_LT(patch.size() * 10, read_file(base_file.path()).size());
}

namespace {

// Lowest byte first: 0x12345678 is written as 78 56 34 12. The cast keeps the low eight bits of
// each shifted value.
void put32(Bytes& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8)
        out.push_back(uint8_t(v >> s));
}

// A patch file around `body` with a header that is right for it (its size and checksum), so
// the record checks themselves are reached.
Bytes framed(const Bytes& body, uint32_t records, uint32_t base_count, uint16_t version = 1) {
    // The header takes 32 bytes: 8 of signature, 2 of version, 2 of header size, then five words
    // of 4 bytes, namely body size, checksum, record count, base item count and a 0. `records` and
    // `base_count` are written as given and not checked against the body, so a case can state
    // false ones.
    Bytes out = {'F', 'S', 'U', 'P', 'A', 'T', 'C', 'H', uint8_t(version), uint8_t(version >> 8),
                 32,  0};
    put32(out, uint32_t(body.size()));
    // The checksum is taken over the last three header words and the body together, so these are
    // gathered first and written after it. The 20 bytes in front, the checksum itself among them,
    // are not covered.
    Bytes covered;
    put32(covered, records);
    put32(covered, base_count);
    put32(covered, 0);
    covered.insert(covered.end(), body.begin(), body.end());
    put32(out, uint32_t(crc32(0, covered.data(), uInt(covered.size()))));
    out.insert(out.end(), covered.begin(), covered.end());
    return out;
}

// One type byte, the payload's length in 4 bytes, then the payload. record(2, u32s({0, 2})) is 02,
// 08 00 00 00, 00 00 00 00, 02 00 00 00. The length is right here; a case that needs a false one
// spells out its bytes.
Bytes record(uint8_t type, const Bytes& payload) {
    Bytes out{type};
    put32(out, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Joins the parts in the order given with nothing between them, so the order of the records in a
// file is the order of the arguments.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes u32s(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (uint32_t v : values)
        put32(out, v);
    return out;
}

// Two BASE items: each its name and its images' hash.
const Bytes two_names = record(1, {'A', 'B', 'C', 'D', 'E', 1, 2, 3, 4, 5, 6, 7, 8,
                                   'F', 'G', 'H', 'I', 'J', 8, 7, 6, 5, 4, 3, 2, 1});

} // namespace

TEST(PatchFile, DamagedAndHostileFilesAreRefused) {
    // One image is changed and one item added, so the valid file holds more than kept items when
    // it is cut and altered below.
    const OnDisk base_file(base), mod_file(with(base, [](Items&m) {
        m[1].images[0] = FSUwriter::image("A0a", picture(0, 2, 1));
        m.push_back(unit("NEW__", {"A0a"}, 4));
    }));
    const Bytes good = patch_file_bytes(make_patch(base_file.path(), mod_file.path()));
    // Cut anywhere, or any byte changed: refused, never read past the end.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_THROW(read_patch_file(Bytes(good.begin(), good.begin() + ptrdiff_t(cut)), "p"),
                     Exception)
            << cut;
    // The xor flips two bits, so the byte is sure to differ from what it was. In the header's
    // first 20 bytes the checksum does not cover the change, so there the checks of the fields
    // themselves have to refuse it.
    for (size_t at = 0; at < good.size(); ++at) {
        Bytes flipped = good;
        flipped[at] ^= 0x41;
        EXPECT_THROW(read_patch_file(flipped, "p"), Exception) << at;
    }
    // A kept run is the first item and a count: from 0, two items, which names both base items
    // once. With `two_names` before it this is a complete body, and most cases below spoil just
    // one thing in it.
    const Bytes keep_both = record(2, u32s({0, 2}));
    // `says` is a part of the message that only the intended check should give, so a file refused
    // for another reason fails its case. Some numbers sit at an edge: the run {1, 0xFFFFFFFF} ends
    // at 0 if its end is added up in 32 bits, and would then look as if it fitted. The removal {1,
    // 0, 0} after `keep_both` names item 1 a second time, while the run {0, 1} leaves item 1
    // unnamed.
    const struct {
        const char* name;
        Bytes file;
        const char* says;
    } cases[] = {
        {"an archive", read_file(base_file.path()), "no patch file"},
        {"appended to", cat({good, {0}}), "appended to"},
        {"a later version", framed(cat({two_names, keep_both}), 2, 2, 2), "version 2"},
        {"header size",
         [&] {
             Bytes b = framed(cat({two_names, keep_both}), 2, 2);
             // Byte 10 is the low byte of the header size, so 32 becomes 40. It lies before the
             // part under the checksum, which therefore still matches, and the size check itself
             // is reached.
             b[10] = 40;
             return b;
         }(),
         "header size"},
        {"record count past the file", framed(cat({two_names, keep_both}), 1000000, 2),
         "record count"},
        {"item count past the file", framed(cat({two_names, keep_both}), 2, 100000), "item count"},
        {"names not first", framed(cat({keep_both, two_names}), 2, 2), "not its first record"},
        {"names twice", framed(cat({two_names, two_names}), 2, 2), "not its first record"},
        {"names of the wrong length", framed(cat({two_names, keep_both}), 2, 3), "item names take"},
        {"kept run past the end", framed(cat({two_names, record(2, u32s({1, 0xFFFFFFFF}))}), 2, 2),
         "kept run"},
        {"kept run empty", framed(cat({two_names, record(2, u32s({0, 0})), keep_both}), 3, 2),
         "kept run of 0"},
        {"an item named twice",
         framed(cat({two_names, keep_both, record(5, u32s({1, 0, 0}))}), 3, 2), "named by two"},
        {"an item named by none", framed(cat({two_names, record(2, u32s({0, 1}))}), 2, 2),
         "named by no record"},
        {"a removal out of range",
         framed(cat({two_names, keep_both, record(5, u32s({7, 0, 0}))}), 3, 2), "names item 7"},
        {"unknown record", framed(cat({two_names, keep_both, record(9, {})}), 3, 2),
         "unknown type 9"},
        {"a record longer than its fields",
         framed(cat({two_names, record(2, u32s({0, 2, 5}))}), 2, 2), "bytes more"},
        {"a record past the body", framed(cat({two_names, Bytes{2, 0xFF, 0xFF, 0, 0}}), 2, 2),
         "ends inside a record"},
        {"bytes after the last record", framed(cat({two_names, keep_both, Bytes{0}}), 2, 2),
         "after its last record"},
        {"image count past the record",
         framed(cat({two_names, keep_both,
                     record(4, cat({Bytes{'N', 'E', 'W', '_', '_'}, u32s({0x7FFF})}))}),
                3, 2),
         "more than it holds"},
        {"image of length 0",
         framed(cat({two_names, keep_both,
                     record(4, cat({Bytes{'N', 'E', 'W', '_', '_'}, u32s({1}), Bytes{'A', '0', 'a'},
                                    u32s({0}), Bytes{1}}))}),
                3, 2),
         "packed length 0"},
        {"image past the record",
         framed(cat({two_names, keep_both,
                     record(4, cat({Bytes{'N', 'E', 'W', '_', '_'}, u32s({1}), Bytes{'A', '0', 'a'},
                                    u32s({100}), Bytes{1, 2}}))}),
                3, 2),
         "ends inside an image's packed bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The name passed in has to appear in the message, which is how a user learns which
            // file was refused. Coming past this call means the file was accepted, and that fails
            // the case.
            read_patch_file(c.file, "hostile.fsupatch");
            ADD_FAILURE() << "read";
        } catch (const Exception& error) {
            EXPECT_THAT(error.Message(),
                        testing::StartsWith("Cannot read patch \"hostile.fsupatch\": "));
            EXPECT_THAT(error.Message(), testing::HasSubstr(c.says));
        }
    }
}
