/*
 * Checks TIniFile against real files on disk: how keys are found, how numbers are parsed and
 * formatted, and which bytes a write may change. Fixture tests get a folder of their own and
 * usually put raw bytes at `path`, act through a TIniFile, then compare both the values read back
 * and the raw bytes of the file. Steps that might block, need a memory limit or depend on not
 * being root run in a child process, whose exit code the parent checks. The concurrency and lock
 * tests fork real processes too, because what they check is the file lock held between processes.
 * Those tests rely on pipes for their order: nobody proceeds until the other side has written a
 * byte or closed its end.
 */
#include "TIniFile.h"

#include "ChildProcess.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and LF as given. The stream is a temporary, so the file is flushed and
// closed when the statement ends and a TIniFile opened next sees all of it. An existing file is
// truncated rather than replaced, so its mode and links stay.
void put_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads raw bytes, line breaks included. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string get_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when `write` raises Exception with a message holding `reason`.
template <class Write> bool write_fails(Write&& write, const std::string& reason) {
    try {
        write();
    } catch (const Exception& e) {
        if (e.Message().find(reason) != std::string::npos) return true;
        // Shows the message that did not match: a caller in a child process passes on just an exit
        // code, so the text would otherwise be lost.
        std::fprintf(stderr, "message: %s\n", e.Message().c_str());
    }
    // Reached when nothing was raised as well as when the reason was missing from the message. An
    // exception of another type is not caught here and goes on to the caller.
    return false;
}

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string;
        // `dir` is taken from it after the call, when it holds the real name.
        std::string pattern = (fs::temp_directory_path() / "ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = (dir / "config.ini").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    void put(const std::string& text) { put_file(path, text); }
    std::string get() const { return get_file(path); }

    fs::path dir;
    std::string path;
};

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutCaseAndTheFirstSectionHoldingTheKeyCounts) {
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
    // The key line has blanks around its name and value, and neither side keeps them. The later
    // last_path=second in the same section loses to the first.
    EXPECT_EQ(ini.ReadString("PATH", "last_path", "d"), "/games/UNITS.FSU");
    EXPECT_EQ(ini.ReadString("path", "LAST_PATH", "d"), "/games/UNITS.FSU");
    // The first [Path] has no common_path, so the search goes on past [OTHER] to the second
    // [path]. Stopping at the first section of that name would give "d".
    EXPECT_EQ(ini.ReadString("PATH", "common_path", "d"), "nor this one");
    // A key above the first header belongs to no section, and a line starting with a semicolon is
    // no key even though it holds an equals sign. Both give the default.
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
    // In a new file the header is the first line. The blank line that sets off an added section
    // appears only when there is text before it.
    EXPECT_EQ(get(), "[SETUP]\nzoom=1\n");
}

struct IntegerCase {
    const char* text;
    bool parses;
    // Compared only when `parses` is true; the failing rows carry 0 as a filler.
    int32_t value;
};

// gtest finds this by argument type, so it has to stand in the same namespace as IntegerCase.
// Without it a failure would list the struct's raw bytes.
void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class IniInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniInteger, ParsesDecimalAndHexOrGivesNothing) {
    const IntegerCase& c = GetParam();
    const auto value = TIniFile::parse_integer(c.text);
    // An assertion that ends the test here, because the dereference below needs a value to be
    // present.
    ASSERT_EQ(value.has_value(), c.parses) << c.text;
    if (c.parses) {
        EXPECT_EQ(*value, c.value) << c.text;
    }
}

// Decimal must fit a signed 32-bit integer, so 2147483648 gives nothing, while hex may fill all 32
// bits: 0xFFFFFFFF becomes -1 and 0x100000000, which needs a 33rd bit, gives nothing. A single
// sign may stand before the prefix (-0x10 is -16) but not after it, and text left over after the
// digits, as in 12abc or 1.0, makes the whole value fail.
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
    // The path is just a name here: the text to parse is handed over directly, so no such file has
    // to exist.
    TIniFile ini("unused", c.separator);
    const auto value = ini.parse_real(c.text);
    ASSERT_EQ(value.has_value(), c.parses) << c.text;
    if (c.parses) {
        EXPECT_DOUBLE_EQ(*value, c.value) << c.text;
    }
}

// Digits may be missing on one side of the separator ("+.5", "3.") but not on both, and an
// exponent needs digits of its own. The forms strtod would take beyond plain decimals, inf, nan
// and 0x1p3, are refused. 1e999 is too large for a double and gives nothing rather than infinity.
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
    // The sum is stored as 0.30000000000000004; that tail shows only at 17 significant digits, so
    // rounding to 15 gives 0.3. One third has no short form and keeps all 15 digits.
    EXPECT_EQ(point.format_real(0.1 + 0.2), "0.3");
    EXPECT_EQ(point.format_real(1.0 / 3), "0.333333333333333");
    // Every gamma the bar can give reads back as the same bar position.
    for (int position = 0; position <= 20; ++position) {
        // Positions 0 to 20 give 1.0 to 2.0 in steps of 0.05.
        const double gamma = position * 0.05 + 1;
        for (const TIniFile* ini : {&point, &comma}) {
            const auto back = ini->parse_real(ini->format_real(gamma));
            ASSERT_TRUE(back.has_value());
            // Rounding absorbs the small error of the subtraction and multiplication: position 6
            // is written as 1.3, and (1.3 - 1) * 20 comes out near 6, where a plain cast could
            // drop to the number below.
            EXPECT_EQ(std::lround((*back - 1) * 20), position);
        }
    }
}

TEST_F(IniFileTest, TypedReadsFallBackToTheDefaultOnlyWhenTheValueDoesNotParse) {
    put("[SETUP]\ngamma=1,2\nzoom=2x\n[COLORS]\nbackground=0x90\n");
    TIniFile point(path, '.');
    TIniFile comma(path, ',');
    // The same text "1,2" is read by two objects. With '.' as separator it does not parse as a
    // whole, so the default 1.3 comes back instead of a 1 cut off at the comma; with ',' it is
    // 1.2.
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
    // The 17 characters are the whole old line without its CRLF. All up to and including the
    // equals sign stays, with the indent and the file's own spelling of the key; what follows it
    // is replaced, so the blank after the sign goes too.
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
    // export_path goes directly below common_path, ahead of the blank line and the comment that
    // introduce [SETUP]. The file ended without a line break after gamma=1.3, so one is added
    // before zoom, or the two would run together. [COLORS] did not exist and is appended after a
    // blank line.
    EXPECT_EQ(get(), "[PATH]\ncommon_path=/c\nexport_path=/e\n\n; display\n[SETUP]\ngamma=1.3\n"
                     "zoom=0\n\n[COLORS]\nbackground=144\n");
    EXPECT_EQ(ini.ReadInteger("SETUP", "zoom", 5), 0);
    EXPECT_EQ(ini.ReadInteger("COLORS", "background", 5), 144);
}

TEST_F(IniFileTest, RoundTripOfEveryTypeInBothLocales) {
    for (char separator : {'.', ','}) {
        // Empties the file, so the comma round does not find the keys the point round wrote.
        put("");
        TIniFile ini(path, separator);
        ini.WriteString("PATH", "last_path", "/x/y z/UNITS.FSU");
        ini.WriteInteger("COLORS", "shadow", -136);
        ini.WriteFloat("SETUP", "gamma", 1.05);
        EXPECT_EQ(ini.ReadString("PATH", "last_path", ""), "/x/y z/UNITS.FSU");
        EXPECT_EQ(ini.ReadInteger("COLORS", "shadow", 0), -136);
        // Exact equality is meant: the text written for 1.05 has to parse back to the same double,
        // whichever separator is used.
        EXPECT_EQ(ini.ReadFloat("SETUP", "gamma", 0), 1.05);
        EXPECT_NE(get().find(separator == '.' ? "gamma=1.05" : "gamma=1,05"), std::string::npos);
    }
}

TEST_F(IniFileTest, AReplacedFileKeepsItsModeAndLinkAndLeavesNoTemporaryFile) {
    put("[A]\nk=1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string link = (dir / "link.ini").string();
    fs::create_symlink(path, link);
    // The write goes through the link. Renaming a new file over the link's own name would turn the
    // link into a regular file and leave config.ini with the old value.
    TIniFile(link).WriteInteger("A", "k", 2);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(get(), "[A]\nk=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // A newly created file gets its mode from the creating call and the umask, so the old 0640 has
    // to be carried over to the replacement.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The two entries are config.ini and link.ini; a temporary file left behind would be a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(IniFileTest, AWriteThatCannotHappenRaisesAndChangesNothing) {
    put("[A]\nk=1\n");
    TIniFile ini(path);
    // A break inside a value would end its line, and the rest would be read as a line of its own.
    // CR is refused as well as LF because either one ends a line.
    EXPECT_THROW(ini.WriteString("A", "k", "two\nlines"), Exception);
    EXPECT_THROW(ini.WriteString("A", "k", "cr\r"), Exception);
    EXPECT_EQ(get(), "[A]\nk=1\n");

    // The folder is absent too, so the file cannot be created, unlike a missing file in an
    // existing folder. The message has to name the path.
    TIniFile nowhere((dir / "missing" / "config.ini").string());
    try {
        nowhere.WriteInteger("A", "k", 1);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("missing/config.ini"), std::string::npos) << e.Message();
    }
}

struct LineEndCase {
    const char* name;
    const char* before;
    const char* section; // of the key written and read back
    const char* key;
    const char* after;         // the whole file after writing the key as "b"
    const char* other_section; // a key that must read as before
    const char* other_key;
    const char* other_value;
};

void PrintTo(const LineEndCase& c, std::ostream* out) {
    *out << c.name;
}

// CR, LF and CRLF all end a line; a line added takes the file's first line break.
const LineEndCase line_end_cases[] = {
    {"CrReplacesAKey", "[PATH]\rlast_path=a\rcommon_path=/c\r", "PATH", "last_path",
     "[PATH]\rlast_path=b\rcommon_path=/c\r", "PATH", "common_path", "/c"},
    {"CrAddsAKeyToItsSection", "[PATH]\rcommon_path=/c\r[SETUP]\rgamma=1.3\r", "PATH", "last_path",
     "[PATH]\rcommon_path=/c\rlast_path=b\r[SETUP]\rgamma=1.3\r", "SETUP", "gamma", "1.3"},
    {"CrAddsASection", "[PATH]\rcommon_path=/c", "SETUP", "zoom",
     "[PATH]\rcommon_path=/c\r\r[SETUP]\rzoom=b\r", "PATH", "common_path", "/c"},
    {"CrLastKeyWithoutBreak", "[A]\rk=1", "A", "k", "[A]\rk=b", "A", "none", ""},
    {"LfAddsASection", "[PATH]\ncommon_path=/c\n", "SETUP", "zoom",
     "[PATH]\ncommon_path=/c\n\n[SETUP]\nzoom=b\n", "PATH", "common_path", "/c"},
    {"CrlfAddsAKey", "[PATH]\r\ncommon_path=/c\r\n", "PATH", "last_path",
     "[PATH]\r\ncommon_path=/c\r\nlast_path=b\r\n", "PATH", "common_path", "/c"},
    {"MixedTakesTheFirstBreak", "[PATH]\r\ncommon_path=/c\nx=1\r", "SETUP", "zoom",
     "[PATH]\r\ncommon_path=/c\nx=1\r\n\r\n[SETUP]\r\nzoom=b\r\n", "PATH", "x", "1"},
    {"LfThenCrIsTwoBreaks", "[A]\n\rk=1\n", "A", "k", "[A]\n\rk=b\n", "A", "k", "b"},
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class IniLineEnds : public IniFileTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(IniLineEnds, EveryKindOfBreakEndsALineAndAWriteKeepsTheFilesStyle) {
    const LineEndCase& c = GetParam();
    put(c.before);
    TIniFile ini(path);
    ini.WriteString(c.section, c.key, "b");
    // Replacing a value leaves the end of the file alone: "[A]\rk=1" becomes "[A]\rk=b", still
    // without a final break. Adding a line or a section does end the file with one.
    EXPECT_EQ(get(), c.after);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "-"), "b");
    // An empty other_value means the row has no second key to check.
    if (*c.other_value != 0) {
        EXPECT_EQ(ini.ReadString(c.other_section, c.other_key, "-"), c.other_value);
    }
}

// The case name becomes part of the test's name, where gtest accepts only letters, digits and
// underscores, so names in the table hold no blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Table, IniLineEnds, ::testing::ValuesIn(line_end_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, ASectionTwiceIsSearchedInBothAndWrittenWhereTheKeyStands) {
    put("[PATH]\nlast_path=a\n[SETUP]\ngamma=1.3\n[path]\ncommon_path=/c\nlast_path=hidden\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("PATH", "common_path", ""), "/c");
    EXPECT_EQ(ini.ReadString("PATH", "last_path", ""), "a");
    ini.WriteString("PATH", "common_path", "/d");
    ini.WriteString("PATH", "export_path", "/e"); // held by neither: into the first
    ini.WriteString("PATH", "last_path", "b");
    // common_path changed in the second [path], where it stands, while last_path changed in the
    // first, the one a read returns. The shadowed last_path=hidden is left as it was.
    EXPECT_EQ(get(), "[PATH]\nlast_path=b\nexport_path=/e\n[SETUP]\ngamma=1.3\n[path]\n"
                     "common_path=/d\nlast_path=hidden\n");
}

TEST_F(IniFileTest, PathsAndValuesAreBytesThatSurviveAReadAndAWrite) {
    // A lone 0xE9 is not valid UTF-8. Decoding the path or a value as UTF-8 and encoding it again
    // would change the byte, and the file would not be found or its value would be altered.
    const fs::path latin1 = dir / "caf\xe9";
    ASSERT_EQ(::mkdir(latin1.c_str(), 0755), 0);
    const std::string file = latin1.string() + "/config.ini";
    const std::string value = "/x/\xfc/u.fsu";
    put_file(file, "[PATH]\nlast_path=" + value + "\n");
    TIniFile ini(file);
    EXPECT_TRUE(ini.readable());
    EXPECT_EQ(ini.ReadString("PATH", "last_path", ""), value);
    ini.WriteString("PATH", "export_path", "/e/\xe9t\xe9");
    ini.WriteString("PATH", "last_path", value + "\xff");
    // export_path was added first but stands second: a new key goes below the section's last one,
    // and last_path is then changed where it already is.
    EXPECT_EQ(get_file(file), "[PATH]\nlast_path=" + value + "\xff\nexport_path=/e/\xe9t\xe9\n");
    EXPECT_EQ(ini.FileName(), file);
}

// A folder or a FIFO named config.ini exists but cannot be read: the reads say so and give
// their defaults, and a write changes nothing. A FIFO must not block the open.
TEST_F(IniFileTest, AFileThatExistsButCannotBeReadIsReportedAndNeverWritten) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    {
        TIniFile ini(path);
        EXPECT_FALSE(ini.readable());
        EXPECT_EQ(ini.read_failure(), "Is a directory");
        EXPECT_EQ(ini.ReadString("PATH", "common_path", "d"), "d");
        // Replacing or creating the file is out of the question here, so the reason given has to
        // be the read failure itself, within the full message.
        EXPECT_TRUE(write_fails([&] { ini.WriteString("PATH", "last_path", "x"); },
                                "Can't write \"" + path + "\": Is a directory."));
        EXPECT_TRUE(fs::is_directory(path));
    }
    ASSERT_EQ(::rmdir(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // Opening a FIFO for reading normally blocks until a writer opens it, and none ever does here.
    // In a child with a time limit such a block ends as an empty result and a failed test rather
    // than a hung run.
    const auto code = run_in_child(
        [&] {
            TIniFile ini(path);
            CHILD_CHECK(!ini.readable());
            CHILD_CHECK(ini.read_failure() == "not a regular file");
            CHILD_CHECK(ini.ReadInteger("SETUP", "zoom", 7) == 7);
            CHILD_CHECK(write_fails([&] { ini.WriteInteger("SETUP", "zoom", 1); }, "Can't write"));
            return 0;
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(code.has_value()) << "blocked on the FIFO";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(fs::is_fifo(path));
    // A missing file counts as readable: it has nothing to lose, so defaults and a later write are
    // in order. Only a file that exists and cannot be read is a failure.
    EXPECT_TRUE(TIniFile((dir / "absent.ini").string()).readable());
}

TEST(IniFilePermissions, AFileWithoutReadPermissionIsReportedAndNeverWritten) {
    std::string why_not;
    // Root passes permission checks regardless of the mode bits, so the body has to run as another
    // user. When that cannot be arranged the result is empty and the test is skipped with the
    // reason in why_not.
    const auto code = run_as_non_root(why_not, [](const std::string& dir) {
        const std::string path = dir + "/config.ini";
        const std::string text = "[PATH]\ncommon_path=/c\n[COLORS]\nbackground=1\n";
        // Mode 0200 is the telling one: the file could be opened for writing, but its other keys
        // cannot be read, so a write would lose them and has to be refused.
        for (mode_t mode : {0000, 0200}) {
            put_file(path, text);
            CHILD_CHECK(::chmod(path.c_str(), mode) == 0);
            TIniFile ini(path);
            CHILD_CHECK(!ini.readable());
            CHILD_CHECK(ini.read_failure() == "Permission denied");
            CHILD_CHECK(ini.ReadString("PATH", "common_path", "") == "");
            CHILD_CHECK(write_fails([&] { ini.WriteString("PATH", "last_path", ""); },
                                    "Can't write \"" + path + "\": Permission denied."));
            // Gives the owner access again, both for the comparison below and for put_file in the
            // next round, which has to open this same file for writing.
            CHILD_CHECK(::chmod(path.c_str(), 0600) == 0);
            CHILD_CHECK(get_file(path) == text);
        }
        return 0;
    });
    if (!code) GTEST_SKIP() << why_not;
    EXPECT_EQ(*code, 0);
}

TEST_F(IniFileTest, AReadOnlyFileIsNotReplacedEvenByRoot) {
    put("[A]\nk=1\n");
    // Root could open a 0444 file for writing, and a rename over it needs rights to the folder,
    // not the file. The refusal therefore has to come from looking at the mode bits, not from a
    // failing system call.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TIniFile ini(path);
    EXPECT_TRUE(ini.readable());
    EXPECT_TRUE(write_fails([&] { ini.WriteInteger("A", "k", 2); },
                            "Can't write \"" + path + "\": Permission denied."));
    EXPECT_EQ(get(), "[A]\nk=1\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    // One entry, config.ini: the refused write left no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, AFileWithASecondLinkOrAnotherOwnerIsWrittenInPlace) {
    const std::string link = (dir / "link.ini").string();
    for (const bool hard_link : {true, false}) {
        SCOPED_TRACE(hard_link ? "hard link" : "other owner");
        // Drops the link of the first round, so the file is back to one name and the second round
        // tests the owner alone.
        fs::remove(link);
        put("[A]\nk=1\n; a longer tail than the new content leaves behind\n");
        if (hard_link) {
            ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
        } else if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        } else {
            continue; // only root can give a file away
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        TIniFile ini(path);
        // The long value is written first so that the second write makes the file six bytes
        // shorter. Written in place without truncating, the last six bytes of the old text would
        // remain at the end.
        ini.WriteInteger("A", "k", 1234567);
        ini.WriteString("A", "k", "2");
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // The same inode shows that the file was rewritten, not replaced. A replacement would
        // belong to the writer and would leave the second link pointing at the old content.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(get(), "[A]\nk=2\n; a longer tail than the new content leaves behind\n");
        if (hard_link) {
            EXPECT_EQ(get_file(link), get());
        }
    }
}

TEST(IniFilePermissions, AFolderThatRefusesNewFilesIsWrittenInPlace) {
    std::string why_not;
    const auto code = run_as_non_root(why_not, [](const std::string& dir) {
        const std::string path = dir + "/config.ini";
        put_file(path, "[PATH]\nlast_path=a very long old path that is longer than the new\n");
        // Without write permission on the folder no temporary file can be created in it, yet the
        // file itself stays writable. That leaves writing in place as the one way to save.
        CHILD_CHECK(::chmod(dir.c_str(), 0555) == 0);
        TIniFile ini(path);
        ini.WriteString("PATH", "last_path", "/b");
        ini.WriteInteger("SETUP", "zoom", 1);
        // The new path is much shorter than the old, so leftover bytes of the old line would show
        // here if the file were not cut to its new length.
        CHILD_CHECK(get_file(path) == "[PATH]\nlast_path=/b\n\n[SETUP]\nzoom=1\n");
        CHILD_CHECK(std::distance(fs::directory_iterator(dir), fs::directory_iterator()) == 1);
        // Without the file there is nothing to write in place.
        TIniFile absent(dir + "/absent.ini");
        CHILD_CHECK(write_fails([&] { absent.WriteInteger("A", "k", 1); }, "Permission denied"));
        return 0;
    });
    if (!code) GTEST_SKIP() << why_not;
    EXPECT_EQ(*code, 0);
}

// A process killed during a write leaves its temporary file; the next write removes it, and only
// what is ours: the pattern for this file, from a process that no longer runs.
TEST_F(IniFileTest, AStaleTemporaryOfAKilledWriteIsRemovedAtTheNextWrite) {
    // Yields a PID that belonged to a real process which has ended, for use in the name of the
    // stale file.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    // The child has to be reaped: until then it is a zombie whose PID still exists, and a check by
    // PID would take it for running.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string removed = "config.ini.tmp" + dead + "-3";
    // Each kept name misses one condition: its process still runs, its last part is not a number,
    // or it belongs to another file.
    const std::vector<std::string> kept = {"config.ini.tmp1-1", // PID 1 runs
                                           "config.ini.tmp" + dead + "-x",
                                           "other.ini.tmp" + dead + "-1", "config.ini"};
    put("[A]\nk=1\n");
    // Creates the stale file and the three lookalikes. The fourth kept name, config.ini, already
    // has its content from put.
    for (const std::string& name : {removed, kept[0], kept[1], kept[2]})
        put_file((dir / name).string(), std::string(1000, 'x'));
    TIniFile(path).WriteInteger("A", "k", 2);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename());
    // Directory order is unspecified, so both lists are sorted before they are compared.
    std::sort(names.begin(), names.end());
    std::vector<std::string> want = kept;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);
}

// Looks for the address sanitizer alone. The __has_feature test is nested because a preprocessor
// that lacks it could not parse the call, even behind a defined() in the same condition.
bool running_under_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Gives the address space this process has mapped now, taken from the word after "VmSize:" in
// /proc, which is in KiB. Returns -1 when the file or the entry is missing.
long virtual_size_bytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmSize:") {
            long kib = 0;
            status >> kib;
            return kib * 1024;
        }
    return -1;
}

// 16 MB of blank lines, then keys: read and written in a child that may take only a few times
// the file's size of memory, which a file kept as one record per line would far exceed.
TEST_F(IniFileTest, AHugeFileOfBlankLinesIsReadAndWrittenInMemoryLinearInItsSize) {
    constexpr size_t blank_lines = size_t(16) << 20;
    for (const char* line_break : {"\n", "\r"}) {
        SCOPED_TRACE(line_break[0] == '\n' ? "LF" : "CR");
        std::string text(blank_lines, line_break[0]);
        text += std::string("[PATH]") + line_break + "common_path=/c" + line_break;
        put(text);
        // clear alone keeps the capacity; the shrink request lets the 16 MiB buffer go before the
        // fork, so the child does not start out with it.
        text.clear();
        text.shrink_to_fit();
        const auto code = run_in_child([&] {
            if (!running_under_sanitizer()) { // the sanitizers' own maps would not fit
                // Measured inside the child, because RLIMIT_AS counts what is already mapped,
                // including all that was inherited at the fork. The limit then applies to the
                // child and not to the test process.
                const long now = virtual_size_bytes();
                CHILD_CHECK(now > 0);
                // The allowance is 8 * 16 MiB = 128 MiB on top of the present size. With
                // 16,777,216 blank lines, even one 8-byte pointer per line would use all of it.
                const rlimit limit{rlim_t(now) + 8 * blank_lines, rlim_t(now) + 8 * blank_lines};
                CHILD_CHECK(::setrlimit(RLIMIT_AS, &limit) == 0);
            }
            TIniFile ini(path);
            CHILD_CHECK(ini.readable());
            CHILD_CHECK(ini.ReadString("PATH", "common_path", "") == "/c");
            ini.WriteString("PATH", "last_path", "/l");
            ini.WriteInteger("SETUP", "zoom", 1);
            CHILD_CHECK(ini.ReadString("PATH", "last_path", "") == "/l");
            CHILD_CHECK(ini.ReadInteger("SETUP", "zoom", 0) == 1);
            return 0;
        // Each write reads the 16 MiB file again under its lock: slow under the sanitizers on a
        // loaded machine, and the test is about memory, not time.
        }, std::chrono::seconds(running_under_sanitizer() ? 600 : 60));
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0);
        const std::string after = get();
        const std::string lb = line_break;
        EXPECT_EQ(after.substr(blank_lines), "[PATH]" + lb + "common_path=/c" + lb +
                                                 "last_path=/l" + lb + lb + "[SETUP]" + lb +
                                                 "zoom=1" + lb);
        // The first byte that is not a line break stands exactly where the blank lines ended, so
        // none of them was dropped, added or changed to another kind.
        EXPECT_EQ(after.find_first_not_of(line_break[0]), blank_lines);
    }
}

} // namespace

// Two processes writing their own keys at the same moment, as two viewers closing together do:
// every key of both is in the file afterwards, each once, in one section. Without the lock each
// write's read-modify-write could start from a file the other was about to replace.
struct ConcurrentCase {
    const char* name;
    const char* start; // the file before, or nullptr for none
    bool second_link;  // a second hard link: written in place
};

std::ostream& operator<<(std::ostream& os, const ConcurrentCase& c) {
    return os << c.name;
}

class IniFileConcurrent : public IniFileTest,
                          public ::testing::WithParamInterface<ConcurrentCase> {};

TEST_P(IniFileConcurrent, TwoWritersLoseNoneOfEachOthersKeys) {
    const ConcurrentCase& c = GetParam();
    if (c.start != nullptr) put(c.start);
    if (c.second_link) {
        ASSERT_EQ(::link(path.c_str(), (dir / "link.ini").c_str()), 0);
    }
    constexpr int keys = 40;
    // A starting gate: nothing is ever written to this pipe, and its closing is the signal.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> writers;
    for (const char* who : {"a", "b"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            // A read reports end of file only when no process holds the write end, which is why
            // each child closes its own copy first. The parent keeps its copy open until both
            // children exist.
            char byte;
            (void)!::read(go[0], &byte, 1); // returns at the parent's close: both start together
            const int code = child_body_code([&] {
                TIniFile ini(path);
                for (int i = 0; i < keys; ++i)
                    ini.WriteInteger("VIEW", std::string(who) + std::to_string(i), i);
                return 0;
            });
            // Ends the forked copy here, without exit handlers or static destructors. Otherwise
            // the child would go on through the parent's loop and the rest of the test.
            std::_Exit(code);
        }
        writers.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t pid : writers)
        EXPECT_EQ(wait_for_child(pid, std::chrono::seconds(60)), 0);

    // A new object in the parent, which wrote none of the keys, so the values can only come from
    // the file.
    const TIniFile ini(path);
    for (const char* who : {"a", "b"})
        for (int i = 0; i < keys; ++i)
            EXPECT_EQ(ini.ReadInteger("VIEW", std::string(who) + std::to_string(i), -1), i)
                << who << i;
    const std::string text = get();
    size_t sections = 0;
    for (size_t at = 0; (at = text.find("[VIEW]", at)) != std::string::npos; ++at)
        ++sections;
    // Both writers may find no [VIEW] at first. The one that gets the lock second has to see the
    // header the other added instead of adding its own.
    EXPECT_EQ(sections, 1u) << text;
    // A missing file counts as an empty start. The line breaks expected below are 2 + 1 + 1 + 80 =
    // 84 for the two-line start and 0 + 0 + 1 + 80 = 81 for the missing file.
    const std::string start = c.start != nullptr ? c.start : "";
    EXPECT_EQ(text.substr(0, start.size()), start);
    // The start's lines, a blank line after them, the section's header and the keys: nothing
    // doubled or mixed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              std::count(start.begin(), start.end(), '\n') + (start.empty() ? 0 : 1) + 1 + 2 * keys)
        << text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, IniFileConcurrent,
    ::testing::Values(ConcurrentCase{"Replaced", "[PATH]\nlast_path=x\n", false},
                      ConcurrentCase{"Missing", nullptr, false},
                      ConcurrentCase{"InPlace", "[PATH]\nlast_path=x\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Another process holding config.ini's lock until `release`: a slow writer or a second viewer.
class LockHolder {
public:
    // Returns once the child has the lock: the child sends its byte on `ready` after flock
    // succeeds, and the parent waits for that byte. The file has to exist already, since the child
    // opens it without creating it.
    explicit LockHolder(const std::string& path) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(release_[1]);
            // The lock belongs to this open file, not to the path, and an exclusive flock works on
            // a read-only descriptor. It goes when the child exits and the descriptor closes.
            const int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) std::_Exit(1);
            (void)!::write(ready[1], "x", 1);
            char byte;
            (void)!::read(release_[0], &byte, 1); // returns when the parent closes its end
            std::_Exit(0);
        }
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(release_[0]);
    }
    // Closing the pipe ends the child's read, and waiting for its exit means the lock is free when
    // this returns. The pid_ check makes a second call do nothing, so an explicit release followed
    // by the destructor does not close the pipe twice.
    void release() {
        if (pid_ <= 0) return;
        ::close(release_[1]);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    ~LockHolder() { release(); }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
};

// Uses the steady clock, so a change of the system time during the work cannot distort the result.
double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// While another process holds the lock, a start-up's many reads share one wait: eight reads take
// about as long as one (before, each waited the whole limit, so eight took eight times one).
TEST_F(IniFileTest, ReadsWhileTheLockIsHeldShareOneWait) {
    put("[PATH]\nlast_path=/a\n[SETUP]\nzoom=1\ngamma=1.3\n");
    LockHolder holder(path);
    constexpr std::chrono::milliseconds budget{300};
    const double one = seconds_of([&] {
        TIniFile ini(path);
        ini.wait_budget(budget);
        EXPECT_EQ(ini.ReadString("PATH", "last_path", ""), "/a"); // read as it is, unlocked
    });
    const double eight = seconds_of([&] {
        TIniFile ini(path);
        ini.wait_budget(budget);
        // Four rounds of two reads make the eight. If each waited out the 300 ms budget they would
        // take 2.4 s, eight times one read.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(ini.ReadInteger("SETUP", "zoom", 0), 1);
            EXPECT_EQ(ini.ReadFloat("SETUP", "gamma", 0), 1.3);
        }
    });
    // Shows that the single read really waited for its budget; if neither run had waited, the
    // ratio below would prove nothing. The bound of 3 lies well under 8 and still leaves room for
    // a busy machine.
    EXPECT_GE(one, 0.3);
    EXPECT_LT(eight / one, 3.0) << eight << " s against " << one << " s";
}

// A write that cannot have the lock never writes: the holder's file stays as it is, the key is
// kept and said to be, and the next write once the lock is free writes it with its own.
TEST_F(IniFileTest, AWriteThatCannotHaveTheLockKeepsItsKeyForTheNext) {
    put("[VIEW]\nscale=2\n");
    TIniFile ini(path);
    {
        // Scoped to this block: the destructor ends the holder, so the lock is free before the
        // write that follows.
        LockHolder holder(path);
        ini.wait_budget(std::chrono::milliseconds(100));
        EXPECT_TRUE(write_fails([&] { ini.WriteInteger("SETUP", "zoom", 1); }, "keeps it locked"));
        EXPECT_TRUE(write_fails([&] { ini.WriteFloat("SETUP", "gamma", 1.5); }, "keeps it locked"));
        EXPECT_EQ(ini.kept_keys(), 2u);
        EXPECT_EQ(get(), "[VIEW]\nscale=2\n");
        // The holder replaces the file meanwhile, as a slow writer does.
        put_file((dir / "config.ini.new").string(), "[VIEW]\nscale=3\n");
        // The rename puts a different file at the path, so keys kept from the failed writes must
        // be applied to what is there later, not to the text seen when they failed.
        fs::rename(dir / "config.ini.new", path);
    }
    ini.wait_budget(std::chrono::milliseconds(100));
    ini.WriteString("PATH", "last_path", "/b");
    EXPECT_EQ(ini.kept_keys(), 0u);
    // scale=3 shows that the write started from the holder's new file. The kept keys come first,
    // in the order they were set, each section after a blank line, and the key of the current
    // write follows them.
    EXPECT_EQ(get(), "[VIEW]\nscale=3\n\n[SETUP]\nzoom=1\ngamma=1.5\n\n[PATH]\nlast_path=/b\n");
}
