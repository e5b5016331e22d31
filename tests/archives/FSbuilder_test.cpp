// FSbuilder: random members of every name byte the field holds, written and read back by
// FSarchive (each found by its name in any case, with its bytes), and equal byte for byte to the
// test writer's file, a plain reference; names it cannot store are refused.
#include "Exception.h"
#include "FSarchive.h"
#include "FSbuilder.h"
#include "FSwriter.h"
#include "TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

// Fills two member lists in step, one for FSbuilder::archive_bytes and one for fs_write, and
// compares the two files before FSarchive opens the bytes from a temporary file. Building again
// from the members read back must give the same file, so order, name case and contents have to
// survive the round trip. The fixed seed repeats the same members on each run. The second test
// matches part of the message thrown for each refused list.
TEST(FSbuilder, RandomArchivesReadBackAndEqualThePlainWriters) {
    std::mt19937 random(38);
    for (int round = 0; round < 60; ++round) {
        std::vector<FSbuilder::Member> members;
        std::vector<FSmember> reference;
        std::set<std::string> folded;
        const int count = int(random() % 12);
        while (int(members.size()) < count) {
            // Lengths run from 0 to 12. No byte is 0, so c_str() below passes the whole name to
            // find.
            std::string name(random() % 13, ' ');
            for (char& c : name)
                c = char(1 + random() % 255);
            std::string key = name;
            for (char& c : key)
                if (c >= 'a' && c <= 'z') c = char(c - 32);
            // Names differing only in ASCII case, such as "ab" and "AB", share a key; the later
            // one is dropped and the loop draws again until count is reached.
            if (!folded.insert(key).second) continue;
            std::vector<uint8_t> bytes(random() % 40);
            for (uint8_t& b : bytes)
                b = uint8_t(random());
            members.push_back({name, bytes});
            reference.push_back({name, bytes});
        }
        const std::vector<uint8_t> file = FSbuilder::archive_bytes(members);
        EXPECT_EQ(file, fs_write(reference));
        const TempFile on_disk(file);
        const FSarchive archive(on_disk.c_path());
        ASSERT_EQ(archive.entry_count, count);
        for (const FSbuilder::Member& m : members) {
            std::string other_case = m.name;
            for (char& c : other_case)
                if (c >= 'A' && c <= 'Z') c = char(c + 32);
            const FSentry* e = archive.find(other_case.c_str());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(std::string(e->full_name), m.name);
            EXPECT_EQ(std::vector<uint8_t>(e->data, e->data + e->size), m.bytes);
        }
        EXPECT_EQ(FSbuilder::archive_bytes(FSbuilder::members_of(archive)), file);
    }
}

TEST(FSbuilder, RefusesNamesItCannotStore) {
    // The first name has 13 bytes, one over the longest used above. The second needs its explicit
    // length of 3, or the string would end at the zero byte as plain "A".
    const struct {
        std::vector<FSbuilder::Member> members;
        const char* says;
    } cases[] = {
        {{{"THIRTEEN.BYTE", {}}}, "does not fit"},
        {{{std::string("A\0B", 3), {}}}, "does not fit"},
        {{{"units.pal", {}}, {"UNITS.PAL", {1}}}, "one name to the look-up"},
    };
    for (const auto& c : cases) {
        try {
            FSbuilder::archive_bytes(c.members);
            ADD_FAILURE() << c.says;
        } catch (const Exception& error) {
            EXPECT_THAT(error.Message(), testing::HasSubstr(c.says));
        }
    }
}
