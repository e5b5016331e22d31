// Names are 8-bit bytes, not UTF-8: every JSON the project writes holds each byte as the code
// point of its value, pack reads exactly that form back and finds each image's file by the same
// safe name of the same bytes, so both routes of the round trip give the archive's names byte for
// byte. Sheets count their item from 1, as the command line and info --json do; sheets of
// version 1 (from 0, names as UTF-8 or Latin-1 text) are read as they were written.
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "FixtureItems.h"
#include "SampleUnits.h"
#include "TestFiles.h"
#include "Text.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Items named with bytes that are Latin-1 only (E9 54), valid UTF-8 (C3 A9) and a lone lead byte
// (C3), with images named alike.
const std::vector<std::pair<std::string, std::vector<std::string>>> named = {
    {"\xE9T___", {"\xC3", "A0a", "\xC3\xA9"}},
    {"\xC3\xA9___", {"\xE9", "\xFF\x01"}},
    {"PLAIN", {"A0a", "B0a"}},
};

struct Files {
    TempDir dir{"names"};
    std::string common = dir / "common.fs", archive = dir / "units.fsu";
    Files() {
        write_file(common, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 5)},
                                     {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 77)}}));
        FSUwriter::Archive a;
        int seed = 1;
        for (const auto& [item, images] : named)
            a.items.push_back(fixture_item(item, images, seed++));
        write_file(archive, FSUwriter::archive_bytes(a));
    }
};

const Files& files() {
    static const Files f;
    return f;
}

// Every item's name and its images' names as the archive holds them.
std::vector<std::vector<std::string>> names_of(const std::string& path) {
    FSUarchive fsu(widen(path).c_str());
    std::vector<std::vector<std::string>> out;
    for (int32_t i = 0; i < fsu.item_count; ++i) {
        EXPECT_EQ(fsu.load_item(i), 0);
        std::vector<std::string> names = {fsu.item_name(i)};
        for (int32_t k = 0; k < fsu.image_count; ++k)
            names.emplace_back(fsu.images[k].name, strnlen(fsu.images[k].name, 3));
        out.push_back(std::move(names));
    }
    return out;
}

ToolRun must_run(const std::vector<std::string>& args) {
    ToolRun r = run_fsutool(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    return r;
}

nlohmann::json parse(const std::string& text) {
    return nlohmann::json::parse(text);
}

void write_text(const std::string& path, const std::string& text) {
    write_file(path, Bytes(text.begin(), text.end()));
}

} // namespace

TEST(NameBytes, JsonHoldsEachByteAsItsCodePoint) {
    const nlohmann::json info = parse(must_run({"info", files().archive, "--json"}).out);
    EXPECT_EQ(info[0]["name"], "\xC3\xA9T");             // é T
    EXPECT_EQ(info[1]["name"], "\xC3\x83\xC2\xA9");      // Ã ©: the two bytes, not one é
    EXPECT_EQ(info[0]["images"][0]["name"], "\xC3\x83"); // Ã
    EXPECT_EQ(info[1]["images"][1]["name"], "\xC3\xBF\x01");
    const nlohmann::json list = parse(must_run({"list", files().archive, "--json"}).out);
    EXPECT_EQ(list[1]["name"], info[1]["name"]);
}

TEST(NameBytes, BothRoutesOfTheRoundTripKeepEveryNamesBytes) {
    const Files& f = files();
    TempDir out("names_out");
    must_run(
        {"export", f.archive, "-c", f.common, "-a", "-o", out / "png", "--format", "png", "-q"});
    write_text(out / "png/info.json", must_run({"info", f.archive, "--json"}).out);
    must_run({"pack", out / "png", "-o", out / "from-png.fsu"});
    EXPECT_EQ(names_of(out / "from-png.fsu"), names_of(f.archive));

    must_run({"sheet", f.archive, "-c", f.common, "-a", "-o", out / "sheets", "-q"});
    must_run({"pack", out / "sheets", "-o", out / "from-sheets.fsu"});
    EXPECT_EQ(names_of(out / "from-sheets.fsu"), names_of(f.archive));
}

// A sheet's item index is the one the command line and info --json give; a version 1 sheet
// (index from 0, names as text) still packs as it did.
TEST(NameBytes, SheetsCountItemsFromOneAndVersionOneIsReadAsWritten) {
    const Files& f = files();
    TempDir out("names_sheets");
    must_run({"sheet", f.archive, "-c", f.common, "-a", "-o", out / "s", "-q"});
    const nlohmann::json info = parse(must_run({"info", f.archive, "--json"}).out);
    for (const auto& entry : fs::directory_iterator(out / "s")) {
        if (entry.path().extension() != ".json") continue;
        const Bytes bytes = read_file(entry.path());
        nlohmann::json sheet = nlohmann::json::parse(bytes.begin(), bytes.end());
        EXPECT_EQ(sheet["version"], 2);
        const int index = sheet["item"]["index"];
        EXPECT_EQ(entry.path().filename().string().substr(0, 2), std::to_string(index) + "-");
        EXPECT_EQ(sheet["item"]["name"], info[size_t(index - 1)]["name"]);
        // As version 1 wrote it: from 0, this ASCII-only item's names the same text.
        if (index == 3) {
            sheet["version"] = 1;
            sheet["item"]["index"] = index - 1;
            write_text(entry.path().string(), sheet.dump());
        }
    }
    must_run({"pack", out / "s", "-o", out / "p.fsu"});
    EXPECT_EQ(names_of(out / "p.fsu"), names_of(f.archive));
}

// A name that no bytes can be (a code point past U+00FF, a zero) is refused, naming the item.
TEST(NameBytes, ANameThatCannotBeBytesIsRefusedNamingTheItem) {
    TempDir out("names_refused");
    for (const auto& [name, field] : {std::pair{"\xE2\x82\xAC", "name"}, {"A\\u0000", "name"}}) {
        write_text(out / "info.json", std::string(R"([{"index": 1, ")") + field + R"(": ")" + name +
                                          R"(", "x_min": 0, "y_min": 0, "x_max": 1, "y_max": 1,
                                          "images": []}])");
        const ToolRun r = run_fsutool({"pack", out.str(), "-o", out / "p.fsu"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("fsutool: item 1 of \"" + out / "info.json" + "\": the name \""),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("is not one an archive can hold"), std::string::npos) << r.err;
    }
}
