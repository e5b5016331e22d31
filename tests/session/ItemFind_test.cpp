// Finding items by a typed query: "#N" within the list, any other text as a substring of the
// names with ASCII letters of either case alike, compared on random names with a plain search.
#include "ItemFind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

struct FindCase {
    const char* query;
    std::vector<int32_t> found;
};

TEST(ItemFind, QueriesFindTheirItems) {
    const std::vector<std::string> names = {"TANK", "tanker", "HAWK", "#2", "Caf\xc3\xa9", "T"};
    for (const FindCase& c :
         std::vector<FindCase>{{"", {0, 1, 2, 3, 4, 5}},
                               {"tank", {0, 1}},
                               {"AnK", {0, 1}},
                               {"k", {0, 1, 2}},
                               {"#2", {1}},   // a number, not the name "#2"
                               {" #6 ", {5}}, // spaces around it
                               {"#7", {}},    // past the list: no name holds it either
                               {"#0", {}},
                               {"#", {3}}, // not a number: the name holding it
                               {"#2x", {}},
                               {"#99999999999999999999", {}},
                               {"\xc3\xa9", {4}}, // other bytes as they are
                               {"tanker!", {}}}) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(found_items(names, c.query), c.found);
    }
}

TEST(ItemFind, NameSearchIsAPlainCaseBlindSubstringSearch) {
    std::mt19937 random(7);
    const std::string letters = "aAbB#1";
    auto word = [&](size_t most) {
        std::string s(random() % (most + 1), ' ');
        for (char& c : s)
            c = letters[random() % letters.size()];
        return s;
    };
    for (int round = 0; round < 2000; ++round) {
        const std::string name = word(6), query = word(3);
        std::string lower_name = name, lower_query = query;
        for (std::string* s : {&lower_name, &lower_query})
            std::transform(s->begin(), s->end(), s->begin(), [](char c) {
                return char(std::tolower(static_cast<unsigned char>(c)));
            });
        EXPECT_EQ(name_holds(name, query), lower_name.find(lower_query) != std::string::npos)
            << name << " / " << query;
    }
}

} // namespace
