// Inputs that fuzzing found mishandled by the platform stand-ins, each with what must happen now.
#include "TIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct CutIniCase {
    const char* name;
    const char* text;
    const char* section; // of the key written
    const char* key;
    const char* after; // the whole file after the write
};

// A CRLF file cut between the CR and the LF of its last line: a write that adds a line after it
// must complete that break, not add a second one, which left the CR in the cut line's value.
const CutIniCase cut_ini_cases[] = {
    {"NewSection", "[PATH]\r\nlast_path=a\r", "SETUP", "zoom",
     "[PATH]\r\nlast_path=a\r\n\r\n[SETUP]\r\nzoom=1\r\n"},
    {"NewKeyInTheCutSection", "[PATH]\r\nlast_path=a\r", "PATH", "zoom",
     "[PATH]\r\nlast_path=a\r\nzoom=1\r\n"},
};

void PrintTo(const CutIniCase& c, std::ostream* os) {
    *os << c.name;
}

class CutIni : public ::testing::TestWithParam<CutIniCase> {};

TEST_P(CutIni, AWriteAfterALastLineCutAfterItsCrKeepsThatLinesValue) {
    const CutIniCase& c = GetParam();
    const fs::path path = fs::temp_directory_path() /
                          ("findings-" + std::to_string(getpid()) + "-" + c.name + ".ini");
    std::ofstream(path, std::ios::binary) << c.text;
    TIniFile ini(path.string());
    ini.WriteString(c.section, c.key, "1");
    std::ifstream in(path, std::ios::binary);
    const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(ini.ReadString("PATH", "last_path", "-"), "a");
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Findings, CutIni, ::testing::ValuesIn(cut_ini_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
