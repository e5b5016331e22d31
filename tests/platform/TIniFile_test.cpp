#include "TIniFile.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = (dir / "config.ini").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    void put(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string get() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir;
    std::string path;
};

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutCaseAndTheFirstMatchCounts) {
    put("; comment=1\n"
        "orphan=before any section\n"
        "[Path]\n"
        "  Last_Path =  /games/UNITS.FSU  \n"
        "last_path=second\n"
        "no equals sign here\n"
        "[OTHER]\n"
        "common_path=not this one\n"
        "[path]\n"
        "common_path=nor this one\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("PATH", "last_path", "d"), "/games/UNITS.FSU");
    EXPECT_EQ(ini.ReadString("path", "LAST_PATH", "d"), "/games/UNITS.FSU");
    EXPECT_EQ(ini.ReadString("PATH", "common_path", "d"), "d");
    EXPECT_EQ(ini.ReadString("PATH", "orphan", "d"), "d");
    EXPECT_EQ(ini.ReadString("PATH", "; comment", "d"), "d");
    EXPECT_EQ(ini.ReadString("NONE", "last_path", "d"), "d");
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndIsCreatedByAWrite) {
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("PATH", "x", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("PATH", "x", 7), 7);
    EXPECT_EQ(ini.ReadFloat("PATH", "x", 1.5), 1.5);
    ini.WriteInteger("SETUP", "zoom", 1);
    EXPECT_EQ(get(), "[SETUP]\nzoom=1\n");
}

struct IntegerCase {
    const char* text;
    bool parses;
    int32_t value;
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class IniInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniInteger, ParsesDecimalAndHexOrGivesNothing) {
    const IntegerCase& c = GetParam();
    const auto value = TIniFile::parse_integer(c.text);
    ASSERT_EQ(value.has_value(), c.parses) << c.text;
    if (c.parses) {
        EXPECT_EQ(*value, c.value) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniInteger,
    ::testing::Values(IntegerCase{"144", true, 144}, IntegerCase{"-1", true, -1},
                      IntegerCase{"+7", true, 7}, IntegerCase{" 400 ", true, 400},
                      IntegerCase{"0x1F", true, 31}, IntegerCase{"0XfF", true, 255},
                      IntegerCase{"0xFFFFFFFF", true, -1}, IntegerCase{"-0x10", true, -16},
                      IntegerCase{"2147483647", true, 2147483647},
                      IntegerCase{"-2147483648", true, INT32_MIN},
                      IntegerCase{"2147483648", false, 0}, IntegerCase{"0x100000000", false, 0},
                      IntegerCase{"", false, 0}, IntegerCase{"0x", false, 0},
                      IntegerCase{"12abc", false, 0}, IntegerCase{"1.0", false, 0},
                      IntegerCase{"--1", false, 0}, IntegerCase{"+-1", false, 0},
                      IntegerCase{"0x-1", false, 0}, IntegerCase{"abc", false, 0}));

struct RealCase {
    char separator;
    const char* text;
    bool parses;
    double value;
};

void PrintTo(const RealCase& c, std::ostream* out) {
    *out << '"' << c.text << "\" with '" << c.separator << "'";
}

class IniReal : public ::testing::TestWithParam<RealCase> {};

TEST_P(IniReal, ParsesOnlyWithTheUsersSeparator) {
    const RealCase& c = GetParam();
    TIniFile ini("unused", c.separator);
    const auto value = ini.parse_real(c.text);
    ASSERT_EQ(value.has_value(), c.parses) << c.text;
    if (c.parses) {
        EXPECT_DOUBLE_EQ(*value, c.value) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniReal,
    ::testing::Values(RealCase{'.', "1.3", true, 1.3}, RealCase{'.', "2", true, 2},
                      RealCase{'.', "-0.5", true, -0.5}, RealCase{'.', "+.5", true, 0.5},
                      RealCase{'.', "3.", true, 3}, RealCase{'.', "1.5E2", true, 150},
                      RealCase{'.', "1e-3", true, 0.001}, RealCase{'.', " 1.2 ", true, 1.2},
                      RealCase{'.', "1,3", false, 0}, RealCase{',', "1,3", true, 1.3},
                      RealCase{',', "1.3", false, 0}, RealCase{'.', "", false, 0},
                      RealCase{'.', ".", false, 0}, RealCase{'.', "1e", false, 0},
                      RealCase{'.', "1.3x", false, 0}, RealCase{'.', "inf", false, 0},
                      RealCase{'.', "nan", false, 0}, RealCase{'.', "0x1p3", false, 0},
                      RealCase{'.', "1e999", false, 0}));

TEST(IniRealFormat, ShortestFormWithUpTo15DigitsAndTheUsersSeparator) {
    TIniFile point("unused", '.');
    TIniFile comma("unused", ',');
    EXPECT_EQ(point.format_real(6 * 0.05 + 1), "1.3");
    EXPECT_EQ(comma.format_real(6 * 0.05 + 1), "1,3");
    EXPECT_EQ(point.format_real(20 * 0.05 + 1), "2");
    EXPECT_EQ(point.format_real(0.1 + 0.2), "0.3");
    EXPECT_EQ(point.format_real(1.0 / 3), "0.333333333333333");
    // Every gamma the bar can give reads back as the same bar position.
    for (int position = 0; position <= 20; ++position) {
        const double gamma = position * 0.05 + 1;
        for (const TIniFile* ini : {&point, &comma}) {
            const auto back = ini->parse_real(ini->format_real(gamma));
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(std::lround((*back - 1) * 20), position);
        }
    }
}

TEST_F(IniFileTest, TypedReadsFallBackToTheDefaultOnlyWhenTheValueDoesNotParse) {
    put("[SETUP]\ngamma=1,2\nzoom=2x\n[COLORS]\nbackground=0x90\n");
    TIniFile point(path, '.');
    TIniFile comma(path, ',');
    EXPECT_EQ(point.ReadFloat("SETUP", "gamma", 1.3), 1.3);
    EXPECT_DOUBLE_EQ(comma.ReadFloat("SETUP", "gamma", 1.3), 1.2);
    EXPECT_EQ(point.ReadInteger("SETUP", "zoom", 0), 0);
    EXPECT_EQ(point.ReadInteger("COLORS", "background", 144), 0x90);
}

TEST_F(IniFileTest, WritingOneKeyLeavesEveryOtherByteAsItWas) {
    const std::string before = "\xEF\xBB\xBF; settings of the viewer\r\n"
                               "[PATH]\r\n"
                               "  Last_Path = old\r\n"
                               "common_path=/c/COMMON.FS\r\n"
                               "\r\n"
                               "; the display\r\n"
                               "[SETUP]\r\n"
                               "gamma=1.3\r\n"
                               "[MINE]\r\n"
                               "anything = goes\r\n";
    put(before);
    TIniFile ini(path);
    ini.WriteString("path", "last_path", "/new/UNITS.FSU");
    std::string expected = before;
    expected.replace(expected.find("  Last_Path = old"), 17, "  Last_Path =/new/UNITS.FSU");
    EXPECT_EQ(get(), expected);
    EXPECT_EQ(ini.ReadString("PATH", "last_path", ""), "/new/UNITS.FSU");
}

TEST_F(IniFileTest, NewKeysGoAfterTheLastKeyOfTheirSectionOrIntoANewSection) {
    put("[PATH]\ncommon_path=/c\n\n; display\n[SETUP]\ngamma=1.3");
    TIniFile ini(path);
    ini.WriteString("PATH", "export_path", "/e");
    ini.WriteInteger("SETUP", "zoom", 0);
    ini.WriteInteger("COLORS", "background", 144);
    EXPECT_EQ(get(), "[PATH]\ncommon_path=/c\nexport_path=/e\n\n; display\n[SETUP]\ngamma=1.3\n"
                     "zoom=0\n\n[COLORS]\nbackground=144\n");
    EXPECT_EQ(ini.ReadInteger("SETUP", "zoom", 5), 0);
    EXPECT_EQ(ini.ReadInteger("COLORS", "background", 5), 144);
}

TEST_F(IniFileTest, RoundTripOfEveryTypeInBothLocales) {
    for (char separator : {'.', ','}) {
        put("");
        TIniFile ini(path, separator);
        ini.WriteString("PATH", "last_path", "/x/y z/UNITS.FSU");
        ini.WriteInteger("COLORS", "shadow", -136);
        ini.WriteFloat("SETUP", "gamma", 1.05);
        EXPECT_EQ(ini.ReadString("PATH", "last_path", ""), "/x/y z/UNITS.FSU");
        EXPECT_EQ(ini.ReadInteger("COLORS", "shadow", 0), -136);
        EXPECT_EQ(ini.ReadFloat("SETUP", "gamma", 0), 1.05);
        EXPECT_NE(get().find(separator == '.' ? "gamma=1.05" : "gamma=1,05"), std::string::npos);
    }
}

TEST_F(IniFileTest, AReplacedFileKeepsItsModeAndLinkAndLeavesNoTemporaryFile) {
    put("[A]\nk=1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string link = (dir / "link.ini").string();
    fs::create_symlink(path, link);
    TIniFile(link).WriteInteger("A", "k", 2);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(get(), "[A]\nk=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(IniFileTest, AWriteThatCannotHappenRaisesAndChangesNothing) {
    put("[A]\nk=1\n");
    TIniFile ini(path);
    EXPECT_THROW(ini.WriteString("A", "k", "two\nlines"), Exception);
    EXPECT_THROW(ini.WriteString("A", "k", "cr\r"), Exception);
    EXPECT_EQ(get(), "[A]\nk=1\n");

    TIniFile nowhere((dir / "missing" / "config.ini").string());
    try {
        nowhere.WriteInteger("A", "k", 1);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("missing/config.ini"), std::string::npos) << e.Message();
    }
}

} // namespace
