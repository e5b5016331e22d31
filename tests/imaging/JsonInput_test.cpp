// The JSON form of a name's bytes goes there and back for every byte; text past U+00FF or not
// UTF-8 is no name; version 1 sheets' names are read as they were written; the parse caps.
#include "Exception.h"
#include "JsonInput.h"
#include "SheetJson.h"

#include <gtest/gtest.h>

#include <random>

TEST(JsonInput, EveryByteStringComesBackFromItsJsonForm) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(size_t(random() % 6), '\0');
        for (char& b : bytes)
            b = char(random());
        const std::string text = json_name(bytes);
        // Valid UTF-8 that the JSON library writes and reads unchanged.
        EXPECT_EQ(nlohmann::json::parse(nlohmann::json(text).dump()).get<std::string>(), text);
        EXPECT_EQ(name_bytes(text), bytes);
    }
    EXPECT_EQ(json_name("\xE9T"), "\xC3\xA9T");
    EXPECT_EQ(name_bytes("\xE2\x82\xAC"), std::nullopt); // U+20AC
    EXPECT_EQ(name_bytes("\xC3"), std::nullopt);         // cut short
}

TEST(JsonInput, VersionOneNamesAreTheirTextWhenItFitsElseLatin1) {
    EXPECT_EQ(version1_name_bytes("A0a", 3), "A0a");
    EXPECT_EQ(version1_name_bytes("\xC3\xA9", 3), "\xC3\xA9");         // stored as UTF-8
    EXPECT_EQ(version1_name_bytes("\xC3\xA9\xC3\xA9", 3), "\xE9\xE9"); // written as Latin-1
    EXPECT_EQ(version1_name_bytes("\xE2\x82\xAC\xE2\x82\xAC", 3), std::nullopt);
}

TEST(JsonInput, ParseCapsSizeAndDepth) {
    const auto parse = [](const std::string& text) {
        return parse_json({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, "f.json");
    };
    EXPECT_EQ(parse(std::string(16, '[') + std::string(16, ']')).size(), 1u);
    for (const std::string& bad :
         {std::string(17, '[') + std::string(17, ']'), std::string("{\"a\": ") + "[1,"}) {
        EXPECT_THROW(parse(bad), Exception) << bad;
    }
    EXPECT_THROW(parse("[" + std::string(max_json_bytes, ' ') + "]"), Exception);
}
