#include "Exception.h"
#include "Text.h"

#include <gtest/gtest.h>

TEST(Text, WidenDecodesUtf8AndKeepsOtherBytesAsLatin1) {
    EXPECT_EQ(widen("units.fsu"), L"units.fsu");
    EXPECT_EQ(widen("/home/jos\xC3\xA9/UNITS.FSU"), L"/home/jos\u00E9/UNITS.FSU");
    // 0xE9 alone is not UTF-8: a Latin-1 name from a game file keeps its letter.
    EXPECT_EQ(widen("ARM\xE9"), L"ARM\u00E9");
    // Overlong forms and surrogates are not UTF-8 either.
    EXPECT_EQ(widen("\xC0\xAF"), L"\u00C0\u00AF");
    EXPECT_EQ(widen("\xED\xA0\x80"), L"\u00ED\u00A0\u0080");
    EXPECT_EQ(widen(std::string_view("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(Text, NarrowGivesUtf8ThatWidensBack) {
    const std::wstring path = L"/tmp/\u00E9t\u00E9/\u4E2D/\U0001F600.fsu";
    EXPECT_EQ(narrow(path), "/tmp/\xC3\xA9t\xC3\xA9/\xE4\xB8\xAD/\xF0\x9F\x98\x80.fsu");
    EXPECT_EQ(widen(narrow(path)), path);
}

TEST(Text, ExceptionCarriesNarrowAndWideMessage) {
    try {
        throw Exception("Can't load!\n File \"caf\xC3\xA9\" not found.");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can't load!\n File \"caf\xC3\xA9\" not found.");
        EXPECT_STREQ(e.what(), e.Message().c_str());
        EXPECT_EQ(e.wide_message(), L"Can't load!\n File \"caf\u00E9\" not found.");
    }
}
