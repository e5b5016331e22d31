// The round trip on the items it once refused or stopped at: a row drawn at its x modulo 256, an
// item taller than one image holds, a standing row wider than the PNG reader takes (so its
// sheet wraps), and an item with an empty bounding box (which a PNG export and the sheets pass
// over, exit 2, and pack gives back from info.json). export --all -> pack -> export --all and
// sheet --all -> pack -> sheet --all give the same files.
#include "FSUwriter.h"
#include "FSwriter.h"
#include "SampleUnits.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

FSUwriter::Row row_at(int32_t x, uint8_t colour) {
    return {x, {{colour, 253, uint8_t(colour + 1), 254}, {uint8_t(colour + 2), 5, 6, 7}}, {}};
}

Bytes odd_archive() {
    using FSUwriter::image;
    // Its first image's only row lies at x 250, the second's at -200: drawn at column 194.
    FSUwriter::Item wide{"WRAP_",
                         {image("A0a", FSUwriter::Unpacked{1, 0, {row_at(250, 10)}}),
                          image("A1a", FSUwriter::Unpacked{1, 0, {row_at(-200, 20)}})}};
    // 64769 rows from top to bottom.
    FSUwriter::Item tall{"TALL_",
                         {image("A0a", FSUwriter::Unpacked{1, -32768, {row_at(0, 30)}}),
                          image("A1a", FSUwriter::Unpacked{1, 32000, {row_at(4, 40)}})}};
    // 300 standing images in a box of 228 columns: a sheet row of 68400 pixels.
    FSUwriter::Item stands{"STAND", {}};
    for (int i = 0; i < 300; ++i) {
        const std::string name = {'F', char('0' + i / 30), char('a' + i % 30 % 26)};
        stands.images.push_back(image(
            name, FSUwriter::Unpacked{2, i % 3, {row_at(i % 2 ? -20 : 200, uint8_t(i % 200))}}));
    }
    // Its only image has no row: x_min 256, x_max 0.
    FSUwriter::Item empty{"EMPTY", {image("A0a", FSUwriter::Unpacked{0, 3, {}})}};
    return FSUwriter::archive_bytes({0, {wide, tall, stands, empty}});
}

struct Files {
    TempDir dir{"repack_odd"};
    std::string common = dir / "common.fs";
    std::string archive = dir / "odd.fsu";
    Files() {
        write_file(common, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 5)},
                                     {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 77)}}));
        write_file(archive, odd_archive());
    }
};

std::map<std::string, Bytes> tree(const fs::path& root) {
    std::map<std::string, Bytes> out;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            out[fs::relative(entry.path(), root).string()] = read_file(entry.path());
    return out;
}

void expect_same_tree(const std::string& a, const std::string& b) {
    const auto before = tree(a), after = tree(b);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.size(), after.size());
    for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_TRUE(after.at(name) == bytes) << name;
    }
}

std::vector<std::vector<int>> bounds(const std::string& info) {
    std::vector<std::vector<int>> out;
    for (const nlohmann::json& item : nlohmann::json::parse(info))
        out.push_back({item["x_min"], item["x_max"], item["y_min"], item["y_max"]});
    return out;
}

const char* const empty_warning =
    "fsutool: warning: item #4 \"EMPTY\" has an empty bounding box, which a PNG cannot hold; "
    "its images are not written: A0a\n";

} // namespace

TEST(RepackOdd, ExportPackExportGivesTheSameFiles) {
    const Files f;
    const std::string png = f.dir / "png";
    const ToolRun first = run_fsutool(
        {"export", f.archive, "-c", f.common, "-a", "-o", png, "--format", "png", "-q"});
    // The empty item is passed over, named, and the run says it did not write everything.
    EXPECT_EQ(first.status, 2) << first.err;
    EXPECT_EQ(first.err, empty_warning);
    EXPECT_EQ(first.out, "304 images of 4 items written to " + png +
                             ", 1 image not written (empty bounding box)\n");
    EXPECT_FALSE(fs::exists(png + "/4-EMPTY"));
    const std::string info = run_fsutool({"info", f.archive, "--json"}).out;
    write_file(png + "/info.json", Bytes(info.begin(), info.end()));

    const std::string packed = f.dir / "packed.fsu";
    const ToolRun p = run_fsutool({"pack", png, "-o", packed, "-q"});
    ASSERT_EQ(p.status, 0) << p.err;
    // Every item's bounds as before (an image may now be stored over less of them).
    EXPECT_EQ(bounds(run_fsutool({"info", packed, "--json"}).out), bounds(info));

    for (const auto& [format, zoom] :
         {std::pair{"png", ""}, {"bmp", ""}, {"png", "--zoom"}, {"bmp", "--zoom"}}) {
        SCOPED_TRACE(std::string(format) + " " + zoom);
        const std::string tag = std::string(format) + zoom;
        for (const auto& [from, to] :
             {std::pair{f.archive, "before-" + tag}, {packed, "after-" + tag}}) {
            std::vector<std::string> args = {"export", from,       "-c",       f.common, "-a",
                                             "-o",     f.dir / to, "--format", format,   "-q"};
            if (*zoom) args.push_back(zoom);
            const ToolRun r = run_fsutool(args);
            EXPECT_EQ(r.status, std::string(format) == "png" ? 2 : 0) << r.err;
        }
        expect_same_tree(f.dir / ("before-" + tag), f.dir / ("after-" + tag));
    }
}

TEST(RepackOdd, SheetPackSheetGivesTheSameFiles) {
    const Files f;
    const std::string before = f.dir / "before", after = f.dir / "after";
    const ToolRun first =
        run_fsutool({"sheet", f.archive, "-c", f.common, "-a", "-o", before, "-q"});
    EXPECT_EQ(first.status, 2) << first.err;
    EXPECT_NE(first.err.find("item #4 \"EMPTY\" has an empty bounding box, which a sheet cannot "
                             "hold; its images are not written: A0a"),
              std::string::npos)
        << first.err;
    EXPECT_EQ(first.out,
              "3 sheets written to " + before + ", 1 image not written (empty bounding box)\n");

    // The standing row goes on below where it passes the 65536 pixels the reader takes.
    const Bytes text = read_file(before + "/3-STAND.json");
    const nlohmann::json sheet = nlohmann::json::parse(text.begin(), text.end());
    EXPECT_EQ(sheet["sheet"]["wrapped"], true);
    EXPECT_EQ(sheet["sheet"]["columns"], 65536 / 228);
    EXPECT_EQ(sheet["images"][287]["row"], 1);
    EXPECT_EQ(sheet["images"][287]["column"], 0);

    const ToolRun p = run_fsutool({"pack", before, "-o", f.dir / "packed.fsu", "-q"});
    ASSERT_EQ(p.status, 0) << p.err;
    const ToolRun again =
        run_fsutool({"sheet", f.dir / "packed.fsu", "-c", f.common, "-a", "-o", after, "-q"});
    EXPECT_EQ(again.status, 0) << again.err;
    expect_same_tree(before, after);
}
