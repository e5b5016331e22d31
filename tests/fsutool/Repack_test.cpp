// fsutool replace and pack as a modder runs them: export --all, then pack the files back, and
// export again gives the same BMP and PNG files byte for byte; replace with the files just
// exported (PNG, BMP, zoomed) gives an archive whose every item draws as before at both zooms;
// an edited pixel arrives; images without a file are kept, stray files named; --in-place keeps
// a .bak; nothing existing is replaced without --force; usage errors exit 1, data errors 2.
#include "BmpReader.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "FixtureItems.h"
#include "PngReader.h"
#include "PngWriter.h"
#include "SampleUnits.h"
#include "TBitmap.h"
#include "TestFiles.h"
#include "Text.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

FSUwriter::Item item(const std::string& name, const std::vector<std::string>& images, int seed) {
    return fixture_item(name, images, seed, -1);
}

// An item 230 columns wide, with a blank first row and a blank row inside.
FSUwriter::Item wide_item() {
    // The two sprites cover columns 200 to 239 and 10 to 49, so together they run from 10 to 239,
    // which makes the 230 columns. Their rows overlap too: 0 to 5 for A0a and 3 to 8 for F0a.
    FSUwriter::Item out{"WIDE_", {}};
    // The picture starts out filled with 254, the index the drawings below use for background, so
    // what the loop skips stays transparent.
    Bytes px(40 * 6, 254);
    // The loop starts at pixel 80, so rows 0 and 1 stay blank, and the test on p / 40 leaves row 4
    // blank. The other pixels get 253 where p divides by 7, as at p = 84, and otherwise 1 to 200,
    // as 81 at p = 80. The second formula can't reach 253 or 254, so shadow and background come
    // only from where they are meant to.
    for (size_t p = 40 * 2; p < px.size(); ++p)
        if (p / 40 != 4) px[p] = uint8_t(p % 7 == 0 ? 253 : 1 + p % 200);
    out.images.push_back(FSUwriter::image("A0a", FSUwriter::sprite(200, 0, 40, 6, px)));
    out.images.push_back(FSUwriter::image("F0a", FSUwriter::sprite(10, 3, 40, 6, px)));
    return out;
}

// Eight items whose order the tests below rely on: SCOUT is #2 (index 1) and EMPTY is #4 (index
// 3), and the count 8 is checked. The rest are awkward on purpose: TANK_ stands twice, so a name
// alone doesn't pick an item; some names hold slashes, dots, a quote, a backslash and a control
// character; TWINS has A0a twice, and a/b beside a_b, which would meet if a slash became an
// underscore in a file name. Inserting an item before #4 breaks the numbers in the expected
// messages.
Bytes fixture_archive() {
    return FSUwriter::archive_bytes(
        {0,
         {item("TANK_", {"A0a", "B0a", "A1a", "B1a", "F0a", "F1a"}, 1),
          item("SCOUT", {"A0a", "A1a", "A2a"}, 2),
          item("TANK_", {"A0a", "B0a", "A1a", "B1a", "F0a", "F1a"}, 3), item("EMPTY", {}, 4),
          item("A/B..", {"../", "a/b"}, 5), item("Q\"\\\x01Z", {"F0a"}, 6),
          item("TWINS", {"A0a", "a/b", "A0a", "a_b"}, 7), wide_item()}});
}

Bytes sample_archive() {
    return FSUwriter::archive_bytes(SampleUnits::archive(3, 8, 2, 11).archive);
}

// The input files that the tests share, written once and then only read. A test that wants to
// change an archive copies it first, as the --in-place test does, or writes its result to its own
// folder.
struct Files {
    TempDir dir{"repack"};
    std::string common;
    std::map<std::string, std::string> archives; // by test name

    Files() {
        common = dir / "common.fs";
        write_file(common, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 5)},
                                     {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 77)}}));
        // Only the first element names std::pair: the element type of the list is deduced from it,
        // and the braces after it are converted to that type.
        for (const auto& [name, bytes] :
             {std::pair{"Fixture", fixture_archive()}, {"SampleUnits", sample_archive()}}) {
            archives[name] = dir / (std::string(name) + ".fsu");
            write_file(archives[name], bytes);
        }
    }
};

// The static is built at the first call, so the archives are written when a test first needs them
// and not while the test cases are being registered. The references handed out stay valid for the
// rest of the run.
const Files& files() {
    static const Files f;
    return f;
}

// Runs a command that has to succeed. A non-zero status marks the test as failed but doesn't stop
// it, since ASSERT can't be used in a function that returns a value; the caller still gets the
// output to check. `args` must not be empty, because the failure message shows args[0].
ToolRun must_run(const std::vector<std::string>& args) {
    ToolRun r = run_fsutool(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    return r;
}

// Every file below `root` by its path relative to it, with its bytes.
std::map<std::string, Bytes> tree(const fs::path& root) {
    // Relative paths as keys let two exports in different folders be compared name by name.
    // Folders have no entry of their own, so an empty folder doesn't show up in the result.
    std::map<std::string, Bytes> out;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            out[fs::relative(entry.path(), root).string()] = read_file(entry.path());
    return out;
}

// Every image of every item of the archive at `path` drawn at both zooms, with the reserved
// indices as background and shadow, so that transparent and shadow pixels stay apart.
std::vector<Bytes> drawings(const std::string& path) {
    // The result is one flat list in the order item, image, zoom, so two archives draw alike
    // exactly when their lists are equal. An item without images adds nothing to it.
    FSUarchive fsu(widen(path).c_str());
    std::vector<Bytes> out;
    for (int32_t item = 0; item < fsu.item_count; ++item) {
        // The item has to be loaded before image_count is read and render is called, as both work
        // on the loaded item.
        EXPECT_EQ(fsu.load_item(item), 0) << item;
        for (int32_t i = 0; i < fsu.image_count; ++i)
            for (int32_t zoom : {0, 1}) {
                TBitmap bitmap;
                bitmap.SetPixelFormat(pf8bit);
                EXPECT_EQ(fsu.render(i, &bitmap, zoom, 254, 253), 0);
                // Four bytes go before the pixels: item, image, width and height. They tie a
                // drawing to its place and tell pictures apart that have the same pixels in
                // another shape, such as 2 x 3 and 3 x 2. Only the low byte is kept, so a width of
                // 460 is stored as 204; the number of pixels that follow still differs.
                // ItemsWithoutSheetsAreLeftOutWithAWarning relies on the item being byte 0.
                Bytes pixels = {uint8_t(item), uint8_t(i), uint8_t(bitmap.Width()),
                                uint8_t(bitmap.Height())};
                // Rows are fetched one at a time and cut to Width() bytes, so whatever may lie
                // between the end of one row and the start of the next stays out of the
                // comparison.
                for (int32_t r = 0; r < bitmap.Height(); ++r)
                    pixels.insert(pixels.end(), bitmap.ScanLine(r),
                                  bitmap.ScanLine(r) + bitmap.Width());
                out.push_back(std::move(pixels));
            }
    }
    return out;
}

int32_t item_count(const std::string& path) {
    return FSUarchive(widen(path).c_str()).item_count;
}

// The parameter is a key of Files::archives, and at() throws if a suite is instantiated with a
// name that isn't there. Input comes from the shared files, while results go to `out`, which
// belongs to a single test.
class Repack : public testing::TestWithParam<std::string> {
protected:
    const std::string& archive() const { return files().archives.at(GetParam()); }
    const std::string& common() const { return files().common; }
    TempDir out{"repack_out"};
};

} // namespace

// export --all, pack, export --all: the same files, byte for byte, in both formats and zooms.
TEST_P(Repack, PackOfTheExportExportsTheSameFiles) {
    // First the round trip itself: export to PNG, add the JSON description, pack. Then both
    // archives are exported in four ways and the resulting folders compared, so a difference that
    // one format or zoom hides can show in another.
    const std::string png = out / "png";
    must_run({"export", archive(), "-c", common(), "-a", "-o", png, "--format", "png", "-q"});
    // pack needs info.json beside the item folders, and the export with -a isn't relied on to
    // write it, so it is made from `info --json`. The lambda keeps the text in one string, because
    // begin and end must come from the same object.
    write_file(png + "/info.json", [&] {
        const std::string json = must_run({"info", archive(), "--json"}).out;
        return Bytes(json.begin(), json.end());
    }());
    const std::string packed = out / "packed.fsu";
    const ToolRun p = must_run({"pack", png, "-o", packed});
    EXPECT_NE(p.out.find("packed into"), std::string::npos) << p.out;
    // The lines below open this file, so the test stops here if pack wrote none.
    ASSERT_TRUE(fs::exists(packed));
    EXPECT_EQ(item_count(packed), item_count(archive()));
    // Item names, bounds, grouping and image names as before.
    EXPECT_EQ(must_run({"info", packed}).out, must_run({"info", archive()}).out);

    // An empty string stands for no zoom. The folder names join format and zoom, as in
    // before-png--zoom, so the four rounds don't write into each other's folders.
    for (const auto& [format, zoom] :
         {std::pair{"png", ""}, {"bmp", ""}, {"png", "--zoom"}, {"bmp", "--zoom"}}) {
        SCOPED_TRACE(std::string(format) + " " + zoom);
        const std::string before = out / (std::string("before-") + format + zoom);
        const std::string after = out / (std::string("after-") + format + zoom);
        for (const auto& [from, to] : {std::pair{archive(), before}, {packed, after}}) {
            std::vector<std::string> args = {"export", from, "-c",       common(), "-a",
                                             "-o",     to,   "--format", format,   "-q"};
            // This looks at the first character of the option. An empty string must not be pushed,
            // since the tool would receive it as an argument of its own.
            if (*zoom) args.push_back(zoom);
            must_run(args);
        }
        const auto a = tree(before), b = tree(after);
        // Two empty folders would be equal as well, so an export that wrote nothing must not pass.
        ASSERT_FALSE(a.empty());
        // Equal sizes, together with finding each name of `a` in `b`, mean that both folders hold
        // the same set of files; without this line an extra file in `after` would go unnoticed.
        EXPECT_EQ(a.size(), b.size());
        for (const auto& [name, bytes] : a) {
            ASSERT_TRUE(b.count(name)) << name;
            // EXPECT_TRUE on the comparison reports just the file name on a failure, where
            // EXPECT_EQ would print the contents of both files.
            EXPECT_TRUE(b.at(name) == bytes) << name;
        }
    }
}

// Every item replaced in turn with its own exported files, PNG, BMP and zoomed by turns: every
// image of every item still draws exactly as before.
TEST_P(Repack, ReplaceWithTheExportedFilesDrawsEveryItemAsBefore) {
    // The drawings of the untouched archive are the measure for the whole chain. Each round
    // exports from and replaces into the archive of the round before, giving r0.fsu, r1.fsu and so
    // on, so a small loss in one round can't be covered up by starting afresh.
    const std::vector<Bytes> original = drawings(archive());
    std::string current = archive();
    const int32_t count = item_count(archive());
    for (int32_t k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        // Items are chosen by number, counted from 1, because two items of the fixture are both
        // named TANK_. For k = 2 this gives "#3", the second of them.
        const std::string item = "#" + std::to_string(k + 1);
        const std::string dir = out / ("item" + std::to_string(k));
        // PNG and BMP (drawn with the reserved indices) by turns, zoomed every second pair.
        const bool bmp = k % 2 == 1, zoom = k / 2 % 2 == 1;
        std::vector<std::string> args = {"export", current, "-c", common(), "--item",
                                         item,     "-o",    dir,  "-q"};
        args.insert(args.end(), {"--format", bmp ? "bmp" : "png"});
        // A BMP has to mark holes and shadow by index. With 254 and 253, the indices the drawings
        // use too, these can't be mistaken for ordinary colours of the fixture, which go no higher
        // than 200 in the wide item.
        if (bmp) args.insert(args.end(), {"--background", "254", "--shadow", "253"});
        if (zoom) args.push_back("--zoom");
        must_run(args);
        fs::create_directories(dir); // an item without images gets no folder
        const std::string next = out / ("r" + std::to_string(k) + ".fsu");
        std::vector<std::string> replace = {"replace", current,  "-c", common(), "--item",
                                            item,      "--from", dir,  "-o",     next};
        // The reader must be told the same two indices as the export, or it would take holes and
        // shadow for plain colours. PNG files need no such options here.
        if (bmp) replace.insert(replace.end(), {"--background", "254", "--shadow", "253"});
        const ToolRun r = must_run(replace);
        // A warning leaves the exit status at 0, so must_run alone wouldn't notice a file that
        // matched no image or a BMP read with the default indices.
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        current = next;
        // All items are compared after each round, not just item k, so damage to a neighbour is
        // found in the round that caused it.
        EXPECT_EQ(drawings(current), original);
    }
}

// sheet --all, pack, sheet --all: the same sheets and JSON files, byte for byte.
TEST(RepackSheets, PackOfTheSheetsGivesTheSameSheets) {
    const std::string& archive = files().archives.at("SampleUnits");
    const std::string& common = files().common;
    // The second set changes size, spacing and shadow colour of the sheets. pack is given none of
    // these options, so it has to find what it needs in the folder.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--zoom", "--padding", "3", "--shadow-alpha", "100"}}) {
        TempDir out("sheets");
        // Both calls go through this lambda so that the options before and after can't drift
        // apart; the byte comparison means something only if they are the same.
        const auto sheets = [&](const std::string& from, const std::string& to) {
            std::vector<std::string> args = {"sheet", from, "-c", common, "-a", "-o", to, "-q"};
            args.insert(args.end(), options.begin(), options.end());
            must_run(args);
        };
        sheets(archive, out / "before");
        must_run({"pack", out / "before", "-o", out / "packed.fsu"});
        sheets(out / "packed.fsu", out / "after");
        const auto a = tree(out / "before"), b = tree(out / "after");
        // The exact count keeps an empty or partial export from passing the loop below, which
        // checks only the files it finds in `a`.
        ASSERT_EQ(a.size(), 6u);
        for (const auto& [name, bytes] : a) {
            ASSERT_TRUE(b.count(name)) << name;
            EXPECT_TRUE(b.at(name) == bytes) << name;
        }
    }
}

// sheet --sheet-palette used, then pack: every drawing as before, the sheets smaller.
TEST(RepackSheets, CompactSheetsPackToTheSameDrawings) {
    const std::string& archive = files().archives.at("SampleUnits");
    TempDir out("sheets");
    // The same sheets are written twice, differing only in the palette option, so the sizes can be
    // compared file by file under the same names.
    must_run({"sheet", archive, "-c", files().common, "-a", "-o", out / "used", "-q",
              "--sheet-palette", "used"});
    must_run({"sheet", archive, "-c", files().common, "-a", "-o", out / "full", "-q"});
    const auto full = tree(out / "full");
    for (const auto& [name, bytes] : tree(out / "used")) {
        // Only the pictures carry a colour table, so the JSON files are left out of the size
        // check.
        if (name.ends_with(".png")) {
            EXPECT_LT(bytes.size(), full.at(name).size()) << name;
        }
    }
    // Unlike the other sheet tests, this pack is given the common file: a compact table holds its
    // colours in places of its own, and the palette is needed to find the indices they stand for.
    must_run({"pack", out / "used", "-c", files().common, "-o", out / "packed.fsu"});
    EXPECT_EQ(drawings(out / "packed.fsu"), drawings(archive));
}

// An item without images has no sheet: pack leaves it out and says so; every other item draws
// as before.
TEST(RepackSheets, ItemsWithoutSheetsAreLeftOutWithAWarning) {
    const std::string& archive = files().archives.at("Fixture");
    TempDir out("sheets");
    must_run({"sheet", archive, "-c", files().common, "-a", "-o", out / "s", "-q"});
    const ToolRun r = must_run({"pack", out / "s", "-o", out / "packed.fsu"});
    // The whole of stderr is compared, so this is the one warning, and must_run has already
    // checked that it doesn't turn into a failure.
    EXPECT_EQ(r.err, "fsutool: warning: no sprite sheet for item #4 (an item without images has "
                     "none); the new archive leaves it out\n");
    EXPECT_EQ(item_count(out / "packed.fsu"), item_count(archive) - 1);
    std::vector<Bytes> expected = drawings(archive);
    // Byte 0 of a drawing is its item counted from 0, and #4 is index 3. With that item gone the
    // later ones move down by one: 4 becomes 3 and 7 becomes 6, while 0 to 2 stay. The pixels must
    // not change at all.
    for (Bytes& d : expected)
        if (d[0] > 3) --d[0]; // item #4 held no image, so no drawing
    EXPECT_EQ(drawings(out / "packed.fsu"), expected);
}

// --palette used: the PNG files hold only their colours (the shadow's, which entry 136 shares
// when it is opaque, named in the file), yet pack and replace read them back to every drawing,
// with the shadow opaque and at an alpha; the sprite sheets the same; each file smaller.
TEST_P(Repack, CompactPalettesReadBackToTheSameDrawings) {
    // For three shadow alphas the archive is exported with the compact and with the full palette,
    // and the compact files are packed again. After that the files of the first alpha are also
    // used for replace.
    const std::vector<Bytes> original = drawings(archive());
    for (const char* alpha : {"255", "0", "120"}) {
        SCOPED_TRACE(alpha);
        const std::string used = out / (std::string("used") + alpha);
        const std::string full = out / (std::string("full") + alpha);
        for (const auto& [to, palette] : {std::pair{used, "used"}, {full, "full"}})
            must_run({"export", archive(), "-c", common(), "-a", "-o", to, "--format", "png",
                      "--shadow-alpha", alpha, "--palette", palette, "-q"});
        // Both folders are listed before info.json is added to `used` below. Listed later, `small`
        // would have one file more than `large` and the comparison of the counts would fail.
        const auto small = tree(used), large = tree(full);
        ASSERT_EQ(small.size(), large.size());
        for (const auto& [name, bytes] : small)
            EXPECT_LT(bytes.size(), large.at(name).size()) << name;
        const std::string json = must_run({"info", archive(), "--json"}).out;
        write_file(used + "/info.json", Bytes(json.begin(), json.end()));
        const std::string packed = out / (std::string("packed") + alpha + ".fsu");
        // pack gets the alpha the files were exported with, since the colour of the shadow in them
        // depends on it.
        must_run({"pack", used, "-c", common(), "--shadow-alpha", alpha, "-o", packed});
        EXPECT_EQ(drawings(packed), original);
        // Without the palette a compact table cannot be read by its indices.
        const ToolRun bare = run_fsutool({"pack", used, "-o", out / "bare.fsu"});
        EXPECT_EQ(bare.status, 2);
        EXPECT_NE(bare.err.find("needs the palette (--common COMMON.FS)"), std::string::npos);
    }
    // replace, item by item, from the compact files of the first export.
    std::string current = archive();
    const std::string used = out / "used255";
    // The folders come in no particular order. That doesn't matter, as each one goes to the item
    // its own name gives, whatever was replaced before it.
    for (const auto& entry : fs::directory_iterator(used)) {
        // Skips info.json, which was written next to the item folders.
        if (!entry.is_directory()) continue;
        const std::string label = entry.path().filename().string();
        // stoi reads the digits at the start and stops at the dash, so the folder 2-SCOUT gives
        // item "#2". The name after the dash isn't used, which avoids trouble with the two TANK_
        // items.
        const std::string item = "#" + std::to_string(std::stoi(label));
        const std::string next = out / ("r" + label + ".fsu");
        must_run({"replace", current, "-c", common(), "--item", item, "--from",
                  entry.path().string(), "-o", next});
        current = next;
    }
    // One comparison at the end is enough to cover the chain. EMPTY had no folder and so was never
    // replaced; it must have come through the other rounds as it was.
    EXPECT_EQ(drawings(current), original);
}

// The values are the keys Files uses for its archives, and they also serve as test names, which is
// why they consist of letters only.
INSTANTIATE_TEST_SUITE_P(Archives, Repack, testing::Values("Fixture", "SampleUnits"),
                         [](const auto& info) { return info.param; });

namespace {

// A test's folder with item SCOUT of the fixture archive exported to scout/ (PNG) and
// scout-bmp/ (BMP with the reserved indices), and the whole archive to png/ with its info.json.
class Replace : public testing::Test {
protected:
    // Everything the tests and the error cases start from is made anew for each test, so a case
    // may delete or damage any of it. The item is exported in both formats because some tests swap
    // a PNG for its BMP or pass one off as the other.
    void SetUp() override {
        must_run({"export", archive, "-c", common, "--item", "SCOUT", "-o", out / "scout",
                  "--format", "png", "-q"});
        // No --format is given, and the files come out as BMP, the default; the tests refer to
        // them by that extension.
        must_run({"export", archive, "-c", common, "--item", "SCOUT", "-o", out / "scout-bmp",
                  "--background", "254", "--shadow", "253", "-q"});
        must_run(
            {"export", archive, "-c", common, "-a", "-o", out / "png", "--format", "png", "-q"});
        const std::string json = must_run({"info", archive, "--json"}).out;
        // Completes png/ to a folder that pack accepts. Most of the pack error cases then break
        // this one file.
        write_file(out / "png/info.json", Bytes(json.begin(), json.end()));
        must_run({"sheet", archive, "-c", common, "-a", "-o", out / "sheets", "-q"});
    }

    // `text` with {A}, {C} and {O} (the test's folder) filled in.
    std::string fill(std::string text) const {
        // The search starts again from the front after each replacement, until the key is gone, so
        // a value must not contain its own key or the loop wouldn't end. The same function fills
        // in arguments and expected messages, which keeps the paths in both alike.
        for (const auto& [key, value] :
             {std::pair{"{A}", archive}, {"{C}", common}, {"{O}", out.str()}})
            for (size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, std::string(key).size(), value);
        return text;
    }

    // The members are set before SetUp runs, which already needs all three.
    const std::string archive = files().archives.at("Fixture");
    const std::string common = files().common;
    TempDir out{"replace"};
};

// `path`'s picture through `edit`, saved again as the format of its extension with the colour
// table it had, as an editor that keeps the palette saves it.
void edit_picture(const std::string& path, const std::function<void(TBitmap&)>& edit) {
    // The extension decides both how the file is read and how it is saved. It is compared as
    // written, so a file ending in .PNG would be treated as a BMP.
    const bool png = path.ends_with(".png");
    const Bytes bytes = read_file(path);
    const FilePicture image =
        png ? PngReader::read_picture(bytes, path) : BmpReader::read_picture(bytes, path);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetWidth(image.width);
    bitmap.SetHeight(image.height);
    // The picture's pixels lie row after row without gaps, so row r starts at r * width; the
    // bitmap's rows are addressed through ScanLine instead.
    for (int32_t r = 0; r < image.height; ++r)
        std::copy_n(image.pixels.begin() + r * image.width, image.width, bitmap.ScanLine(r));
    // The braces set all entries to zero, so those beyond the end of a shorter table are black and
    // not random. The table read must not have more than entry_count colours.
    std::array<PALETTEENTRY, ColorPalette::entry_count> table{};
    for (size_t n = 0; n < image.table.size(); ++n)
        table[n] = {image.table[n][0], image.table[n][1], image.table[n][2], 0};
    // The bitmap takes over the palette here, before it is saved: SaveToFile is handed no table,
    // while the PNG branch passes the same one to PngWriter.
    auto palette = std::make_unique<ColorPalette>();
    palette->entries = table;
    bitmap.SetPalette(std::move(palette));
    edit(bitmap);
    if (png)
        PngWriter(table, png_shadow_index).save(bitmap, path); // entry 253 stays the shadow's
    else
        bitmap.SaveToFile(path);
}

// Image `index` of item `item` drawn at zoom 0 with the reserved indices, row by row.
std::vector<Bytes> drawing(const std::string& path, int32_t item, int32_t index) {
    // `item` counts from 0 here, unlike the tool's "#2", so SCOUT is item 1. The rows are kept
    // apart so that a test can name a pixel as [row][column].
    FSUarchive fsu(widen(path).c_str());
    EXPECT_EQ(fsu.load_item(item), 0);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    EXPECT_EQ(fsu.render(index, &bitmap, 0, 254, 253), 0);
    std::vector<Bytes> rows;
    for (int32_t r = 0; r < bitmap.Height(); ++r)
        rows.emplace_back(bitmap.ScanLine(r), bitmap.ScanLine(r) + bitmap.Width());
    return rows;
}

} // namespace

TEST_F(Replace, EditedPixelsArriveAndNothingElseChanges) {
    edit_picture(out / "scout/A0a.png", [](TBitmap& b) { b.ScanLine(0)[0] = 7; });
    // The second edit goes through a BMP and sets the two special indices themselves, to show that
    // a drawn shadow or hole is stored as such and not as a colour.
    edit_picture(out / "scout-bmp/A1a.bmp", [](TBitmap& b) {
        b.ScanLine(1)[2] = 253; // a shadow pixel
        b.ScanLine(2)[1] = 254; // a hole
    });
    // A1a now comes as a BMP while A0a and A2a stay PNG, so one folder mixes the formats. The PNG
    // of A1a has to go, or there would be two files for the same image.
    fs::copy_file(out / "scout-bmp/A1a.bmp", out / "scout/A1a.bmp");
    fs::remove(out / "scout/A1a.png");
    // The two index options are there for the BMP; with the defaults the 253 and 254 just drawn
    // would not be read as shadow and hole.
    const ToolRun r =
        must_run({"replace", archive, "-c", common, "--item", "SCOUT", "--from", out / "scout",
                  "-o", out / "new.fsu", "--background", "254", "--shadow", "253"});
    EXPECT_EQ(r.out, "3 images of item #2 \"SCOUT\" replaced, 0 kept; written to " +
                         out / "new.fsu" + "\n");
    EXPECT_EQ(r.err, "");

    // The expected pictures are the old drawings with the same three pixels changed by hand, so
    // any other pixel that moved or changed makes the comparison fail.
    std::vector<Bytes> a0 = drawing(archive, 1, 0), a1 = drawing(archive, 1, 1);
    a0[0][0] = 7;
    a1[1][2] = 253;
    a1[2][1] = 254;
    EXPECT_EQ(drawing(out / "new.fsu", 1, 0), a0);
    EXPECT_EQ(drawing(out / "new.fsu", 1, 1), a1);
    // An image of the same item that wasn't edited, and then an image of another item, to show
    // that the change stays where it was made.
    EXPECT_EQ(drawing(out / "new.fsu", 1, 2), drawing(archive, 1, 2));
    EXPECT_EQ(drawing(out / "new.fsu", 0, 0), drawing(archive, 0, 0));
}

TEST_F(Replace, MissingImagesAreKeptAndStrayFilesNamed) {
    // Each of the three images meets a different fate: A0a loses its file, A1a keeps its file
    // unchanged, and A2a is edited. That gives the 2 replaced and 1 kept in the message.
    edit_picture(out / "scout/A2a.png", [](TBitmap& b) { b.ScanLine(0)[0] = 9; });
    fs::remove(out / "scout/A0a.png");
    fs::copy_file(out / "scout/A1a.png", out / "scout/ZZZ.png");
    // A file that is no picture is passed over in silence; the exact comparison of stderr below
    // would fail if it were named as well.
    write_file(out / "scout/notes.txt", Bytes{'x'});
    const ToolRun r = must_run({"replace", archive, "-c", common, "--item", "#2", "--from",
                                out / "scout", "-o", out / "new.fsu"});
    EXPECT_NE(r.out.find("2 images of item #2 \"SCOUT\" replaced, 1 kept"), std::string::npos)
        << r.out;
    // The warning calls the item by number and name even though it was asked for as "#2".
    EXPECT_EQ(r.err, "fsutool: warning: \"" + out / "scout/ZZZ.png" +
                         "\" matches no image of item #2 \"SCOUT\"; it is not used\n");
    EXPECT_EQ(drawing(out / "new.fsu", 1, 0), drawing(archive, 1, 0));
    EXPECT_EQ(drawing(out / "new.fsu", 1, 1), drawing(archive, 1, 1));
    EXPECT_EQ(drawing(out / "new.fsu", 1, 2)[0][0], 9);
}

TEST_F(Replace, PackNamesStrayFiles) {
    // SCOUT has no image A9a, so the copy is a stray. Its extension is in capitals, which shows
    // that such files are looked at too.
    fs::copy_file(out / "png/2-SCOUT/A0a.png", out / "png/2-SCOUT/A9a.PNG");
    const ToolRun r = must_run({"pack", out / "png", "-o", out / "new.fsu"});
    EXPECT_EQ(r.err, "fsutool: warning: \"" + out / "png/2-SCOUT/A9a.PNG" +
                         "\" matches no image of item #2 \"SCOUT\"; it is not used\n");
}

TEST_F(Replace, BmpWithTheDefaultIndicesIsWarnedAbout) {
    // Exported without the two index options, so background and shadow have the default indices,
    // which ordinary pixels may use as well. The replacement still succeeds, and the test asks
    // only for the warning.
    must_run({"export", archive, "-c", common, "--item", "SCOUT", "-o", out / "plain", "-q"});
    const ToolRun r = must_run({"replace", archive, "-c", common, "--item", "SCOUT", "--from",
                                out / "plain", "-o", out / "new.fsu"});
    EXPECT_NE(r.err.find("fsutool: warning: BMP files are read with background 144 and shadow "
                         "136; a BMP is exact only when exported with --background 254 --shadow "
                         "253"),
              std::string::npos)
        << r.err;
}

TEST_F(Replace, InPlaceKeepsTheOriginalAsBak) {
    // The command overwrites the file it is given, so it works on a copy; the fixture archive is
    // shared with the other tests.
    const std::string copy = out / "units.fsu";
    fs::copy_file(archive, copy);
    // Read and write for the owner and read for the group is a mode that a newly created file
    // seldom gets, so finding it on both files afterwards shows that it was carried over.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    edit_picture(out / "scout/A0a.png", [](TBitmap& b) { b.ScanLine(0)[0] = 7; });
    const std::vector<std::string> args = {
        "replace", copy, "-c", common, "--item", "SCOUT", "--from", out / "scout", "--in-place"};
    const ToolRun r = must_run(args);
    EXPECT_NE(r.out.find("(the original is " + copy + ".bak)"), std::string::npos) << r.out;
    EXPECT_TRUE(read_file(copy + ".bak") == read_file(archive));
    // The path the user named now holds the edited archive, while the .bak above it is byte for
    // byte the old one.
    EXPECT_EQ(drawing(copy, 1, 0)[0][0], 7);
    EXPECT_EQ(names_in(out.path()).count("units.fsu.bak"), 1u);
    for (const std::string& file : {copy, copy + ".bak"})
        EXPECT_EQ(fs::status(file).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
            << file;

    // A second time the .bak of the first would go: only with --force.
    const Bytes first = read_file(copy);
    const ToolRun again = run_fsutool(args);
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err, "fsutool: \"" + copy + ".bak\" already exists; --force replaces it\n");
    EXPECT_TRUE(read_file(copy) == first);
    std::vector<std::string> forced = args;
    forced.push_back("--force");
    must_run(forced);
    // After the forced run the .bak holds the result of the first run. The archive from before
    // both runs is no longer there.
    EXPECT_TRUE(read_file(copy + ".bak") == first);
}

TEST_F(Replace, AnExistingTargetIsReplacedOnlyWithForce) {
    const std::vector<std::string> targets = {out / "new.fsu", out / "packed.fsu"};
    // Four bytes that are no archive: if they are still there after the refusal, the target wasn't
    // touched, and the forced run can't have depended on what they say.
    for (const std::string& target : targets)
        write_file(target, Bytes{'k', 'e', 'e', 'p'});
    const std::vector<std::vector<std::string>> commands = {
        {"replace", archive, "-c", common, "--item", "SCOUT", "--from", out / "scout", "-o",
         targets[0]},
        {"pack", out / "png", "-o", targets[1]}};
    // commands[k] writes to targets[k]; the two lists have to stay in the same order.
    for (size_t k = 0; k < commands.size(); ++k) {
        const ToolRun r = run_fsutool(commands[k]);
        EXPECT_EQ(r.status, 2) << commands[k][0];
        EXPECT_EQ(r.err, "fsutool: \"" + targets[k] + "\" already exists; --force replaces it\n");
        EXPECT_EQ(read_file(targets[k]), (Bytes{'k', 'e', 'e', 'p'}));
        std::vector<std::string> forced = commands[k];
        // The short form is used here, where the --in-place test uses --force, so both spellings
        // are tried.
        forced.push_back("-f");
        must_run(forced);
        // Both ways give all 8 items. pack keeps EMPTY as well, because info.json lists it; packed
        // from sprite sheets the same archive would have 7.
        EXPECT_EQ(item_count(targets[k]), 8);
    }
}

// One failing command. The cases are put together before any test has its folder, so arguments and
// message contain {A}, {C} and {O}, which the test replaces through fill().
struct RepackError {
    // Also becomes the name of the test, so it must be unique and made of letters, digits or
    // underscores.
    const char* what;
    std::vector<std::string> args;
    std::function<void(const std::string& dir)> setup; // may damage the test's folder
    int status;
    const char* message; // a part of stderr
};

// Replace already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in testing::Test a second time.
class RepackErrors : public Replace, public testing::WithParamInterface<RepackError> {};

TEST_P(RepackErrors, ExitWithTheirStatusAndOneLine) {
    // SetUp has prepared a complete folder by now, and the setup function breaks one thing in it.
    // Cases whose fault lies in the arguments have an empty function, which tests as false.
    if (GetParam().setup) GetParam().setup(out.str());
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args)
        args.push_back(fill(a));
    const ToolRun r = run_fsutool(args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    // The message goes through fill() too, since many of the expected texts quote a path in the
    // test's folder.
    EXPECT_NE(r.err.find(fill(GetParam().message)), std::string::npos) << r.err;
    // One line of error, after any warnings.
    std::istringstream lines(r.err);
    size_t errors = 0;
    // Adds 1 for each line that isn't a warning, so a second error line, or a usage text after the
    // error, would make the count wrong.
    for (std::string line; std::getline(lines, line);)
        errors += !line.starts_with("fsutool: warning:");
    EXPECT_EQ(errors, 1u) << r.err;
    // A command that fails must not leave a partly written archive behind.
    EXPECT_FALSE(fs::exists(out / "new.fsu"));
}

// A 1 x 1 picture where image A0a's file goes.
void small_picture(const std::string& path) {
    // The pixel is never set, because the case that uses this picture is refused for its size
    // alone.
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetWidth(1);
    b.SetHeight(1);
    PngWriter(b.ColorTable(), 136).save(b, path);
}

void put_json(const std::string& dir, const std::string& text) {
    write_file(dir + "/png/info.json", Bytes(text.begin(), text.end()));
}

// The commands for cases where the arguments are right and only the folder is damaged. Both write
// to new.fsu, the file whose absence the test checks at the end.
const std::vector<std::string> replace_args = {
    "replace", "{A}", "-c", "{C}", "--item", "SCOUT", "--from", "{O}/scout", "-o", "{O}/new.fsu"};
const std::vector<std::string> pack_args = {"pack", "{O}/png", "-o", "{O}/new.fsu"};
const std::vector<std::string> sheets_args = {"pack", "{O}/sheets", "-o", "{O}/new.fsu"};

// The JSON file at `path` through `edit`.
void edit_json(const std::string& path, const std::function<void(nlohmann::json&)>& edit) {
    // The file must be valid JSON before the edit, or parse throws; for text that isn't valid
    // there is put_json. Writing it back may change the layout but not the values, so only the
    // edit can cause the refusal.
    const Bytes bytes = read_file(path);
    nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end());
    edit(j);
    const std::string text = j.dump();
    write_file(path, Bytes(text.begin(), text.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepackErrors,
    testing::Values(
        RepackError{"ReplaceWithoutFrom",
                    {"replace", "{A}", "-c", "{C}", "--item", "SCOUT", "-o", "{O}/new.fsu"},
                    {},
                    1,
                    "missing --from DIR"},
        RepackError{"ReplaceWithoutItem",
                    {"replace", "{A}", "-c", "{C}", "--from", "{O}/scout", "-o", "{O}/new.fsu"},
                    {},
                    1,
                    "missing --item ITEM"},
        RepackError{
            "ReplaceWithoutCommon",
            {"replace", "{A}", "--item", "SCOUT", "--from", "{O}/scout", "-o", "{O}/new.fsu"},
            {},
            1,
            "missing --common COMMON.FS"},
        RepackError{"ReplaceWithoutTarget",
                    {"replace", "{A}", "-c", "{C}", "--item", "SCOUT", "--from", "{O}/scout"},
                    {},
                    1,
                    "give either --out NEW.FSU or --in-place"},
        RepackError{"ReplaceWithTwoTargets",
                    {"replace", "{A}", "-c", "{C}", "--item", "SCOUT", "--from", "{O}/scout", "-o",
                     "{O}/new.fsu", "--in-place"},
                    {},
                    1,
                    "give either --out NEW.FSU or --in-place"},
        RepackError{"ReplaceOntoItself",
                    {"replace", "{A}", "-c", "{C}", "--item", "SCOUT", "--from", "{O}/scout", "-o",
                     "{A}", "-f"},
                    {},
                    1,
                    "--out names ARCHIVE itself"},
        RepackError{"ReplaceUnknownItem",
                    {"replace", "{A}", "-c", "{C}", "--item", "NOPE", "--from", "{O}/scout", "-o",
                     "{O}/new.fsu"},
                    {},
                    1,
                    "no item named \"NOPE\""},
        RepackError{"ReplaceBadBackground",
                    {"replace", "{A}", "-c", "{C}", "--item", "SCOUT", "--from", "{O}/scout", "-o",
                     "{O}/new.fsu", "--background", "256"},
                    {},
                    1,
                    "--background"},
        RepackError{"PackWithoutOut", {"pack", "{O}/png"}, {}, 1, "missing --out UNITS.FSU"},
        RepackError{"PackWithoutDir", {"pack", "-o", "{O}/new.fsu"}, {}, 1, "DIR"},
        RepackError{"ReplaceMissingArchive",
                    {"replace", "{O}/none.fsu", "-c", "{C}", "--item", "SCOUT", "--from",
                     "{O}/scout", "-o", "{O}/new.fsu"},
                    {},
                    2,
                    "not found"},
        RepackError{"ReplaceBadCommon",
                    {"replace", "{A}", "-c", "{O}/none.fs", "--item", "SCOUT", "--from",
                     "{O}/scout", "-o", "{O}/new.fsu"},
                    {},
                    2,
                    "none.fs"},
        RepackError{"ReplaceMissingFolder",
                    {"replace", "{A}", "-c", "{C}", "--item", "SCOUT", "--from", "{O}/none", "-o",
                     "{O}/new.fsu"},
                    {},
                    2,
                    "Cannot open folder \"{O}/none\""},
        RepackError{"ReplaceWrongSize", replace_args,
                    [](const std::string& d) { small_picture(d + "/scout/A1a.png"); }, 2,
                    "\"{O}/scout/A1a.png\" is 1 x 1 pixels; image \"A1a\" of item #2 \"SCOUT\" "
                    "needs"},
        RepackError{"ReplaceBmpNamedPng", replace_args,
                    [](const std::string& d) {
                        // copy_file refuses to write over an existing file, so the real PNG has to
                        // go first.
                        fs::remove(d + "/scout/A0a.png");
                        fs::copy_file(d + "/scout-bmp/A0a.bmp", d + "/scout/A0a.png");
                    },
                    2, "Cannot read \"{O}/scout/A0a.png\". It is not a PNG file."},
        RepackError{
            "ReplaceNotADoubledPicture", replace_args,
            [](const std::string& d) {
                // SCOUT is exported again at double size over the files SetUp made, which is why
                // -f is needed.
                must_run({"export", files().archives.at("Fixture"), "-c", files().common, "--item",
                          "SCOUT", "-o", d + "/scout", "-f", "--format", "png", "--zoom", "-q"});
                // At double size a pixel becomes a block of 2 x 2. Row 3, column 5 lies in the
                // block of row 1, column 2, which covers rows 2 and 3 and columns 4 and 5.
                // Changing one of the four makes the block uneven, so there is no single pixel to
                // shrink it to.
                edit_picture(d + "/scout/A2a.png", [](TBitmap& b) { b.ScanLine(3)[5] ^= 1; });
            },
            2, "\"{O}/scout/A2a.png\" is twice the size of image \"A2a\""},
        RepackError{"PackWithoutJson", pack_args,
                    [](const std::string& d) { fs::remove(d + "/png/info.json"); }, 2,
                    "\"{O}/png/info.json\" is missing, and \"{O}/png/\" holds no sprite sheet"},
        RepackError{"PackSheetCellOutside",
                    {"pack", "{O}/sheets", "-o", "{O}/new.fsu"},
                    [](const std::string& d) {
                        const std::string path = d + "/sheets/2-SCOUT.json";
                        const Bytes bytes = read_file(path);
                        nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end());
                        // The array counts from 0, so entry 1 is A1a, the image the message names.
                        // Only the position is changed; the picture itself stays as it was.
                        j["images"][1]["rect"]["x"] = 1000;
                        const std::string text = j.dump();
                        write_file(path, Bytes(text.begin(), text.end()));
                    },
                    2,
                    "the cell of image \"A1a\" of item #2 \"SCOUT\" lies outside "
                    "\"{O}/sheets/2-SCOUT.png\""},
        // A JSON file whose version is no number is not a sheet's, and is passed over.
        RepackError{"PackSheetVersionNotANumber",
                    {"pack", "{O}/sheets", "-o", "{O}/new.fsu"},
                    [](const std::string& d) {
                        // All the JSON files are changed. If one were left, the folder would still
                        // hold a sprite sheet and the expected message wouldn't come.
                        for (const auto& entry : fs::directory_iterator(d + "/sheets")) {
                            if (entry.path().extension() != ".json") continue;
                            const Bytes bytes = read_file(entry.path());
                            nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end());
                            // A string in place of the number: the value looks right but has the
                            // wrong type. The file must then be skipped, not end the program with
                            // an exception from the JSON library.
                            j["version"] = "1";
                            const std::string text = j.dump();
                            write_file(entry.path().string(), Bytes(text.begin(), text.end()));
                        }
                    },
                    2,
                    "\"{O}/sheets/info.json\" is missing, and \"{O}/sheets/\" holds no sprite "
                    "sheet"},
        RepackError{"PackNotJson", pack_args,
                    [](const std::string& d) { put_json(d, "[{\"index\": 1,"); }, 2,
                    "\"{O}/png/info.json\" is not JSON"},
        RepackError{"PackFieldMissing", pack_args,
                    [](const std::string& d) {
                        // All fields but y_max are given, so the message can name just that one.
                        put_json(d, "[{\"index\": 1, \"name\": \"A\", \"x_min\": 0, "
                                    "\"y_min\": 0, \"x_max\": 1, \"images\": []}]");
                    },
                    2, "has no whole number \"y_max\""},
        RepackError{"PackNumberingGap", pack_args,
                    [](const std::string& d) {
                        // Two items have to be numbered 1 and 2. Here they are 1 and 3, so 3 is
                        // too high and 2 is missing, and the message reports the missing one.
                        put_json(d, "[{\"index\": 1, \"name\": \"A\", \"x_min\": 0, \"y_min\": "
                                    "0, \"x_max\": 1, \"y_max\": 1, \"images\": []},"
                                    "{\"index\": 3, \"name\": \"B\", \"x_min\": 0, \"y_min\": "
                                    "0, \"x_max\": 1, \"y_max\": 1, \"images\": []}]");
                    },
                    2, "must number its items 1 to 2, each once (no item 2)"},
        RepackError{"PackNameTooLong", pack_args,
                    [](const std::string& d) {
                        // Seven characters, where the item names of the fixture archive have five.
                        put_json(d, "[{\"index\": 1, \"name\": \"TOOLONG\", \"x_min\": 0, "
                                    "\"y_min\": 0, \"x_max\": 1, \"y_max\": 1, \"images\": []}]");
                    },
                    2, "the name \"TOOLONG\" is not one an archive can hold"},
        RepackError{"PackMissingFolder",
                    {"pack", "{O}/none", "-o", "{O}/new.fsu"},
                    {},
                    2,
                    "Cannot open folder \"{O}/none\". No such file or directory."},
        // Reversed bounds made a cell of negative size; far apart, a huge one.
        RepackError{"PackSheetReversedBounds", sheets_args,
                    [](const std::string& d) {
                        edit_json(d + "/sheets/2-SCOUT.json", [](nlohmann::json& j) {
                            // Taken from x_min, so the bounds are reversed whatever numbers the
                            // export wrote. The expected message stops before the numbers for the
                            // same reason.
                            j["bounds"]["x_max"] = j["bounds"]["x_min"].get<int>() - 10;
                        });
                    },
                    2, "\"{O}/sheets/2-SCOUT.json\": bounds \"x_max\" "},
        RepackError{
            "PackSheetFarReversedBounds", sheets_args,
            [](const std::string& d) {
                edit_json(d + "/sheets/2-SCOUT.json", [](nlohmann::json& j) {
                    // The list of pairs becomes a JSON object, because each pair starts with a
                    // string, and it replaces the old bounds entirely. With fixed values the
                    // message can be checked including its numbers.
                    j["bounds"] = {{"x_min", 16384}, {"x_max", 0}, {"y_min", 16384}, {"y_max", 0}};
                });
            },
            2, "\"{O}/sheets/2-SCOUT.json\": bounds \"x_max\" 0 is not above \"x_min\" 16384"},
        RepackError{"PackSheetItemIndexOutOfRange", sheets_args,
                    [](const std::string& d) {
                        // A negative number is still a whole number, so it passes a check of the
                        // type and has to be caught by its range.
                        edit_json(d + "/sheets/2-SCOUT.json",
                                  [](nlohmann::json& j) { j["item"]["index"] = -2; });
                    },
                    2, "\"{O}/sheets/2-SCOUT.json\": the item index -2 is out of range"},
        // An item with images whose box holds nothing: packed, it could not be drawn. The box
        // of an item without pixels is taken only where the export wrote no file for it.
        RepackError{"PackReversedBox", pack_args,
                    [](const std::string& d) {
                        edit_json(d + "/png/info.json", [](nlohmann::json& j) {
                            // Entry 1 of the array is item #2. The box from 10 to 5 is reversed,
                            // but it isn't the pair 256 and 0 of the next case, so it is refused
                            // as a wrong box. The y values come from the export, and the expected
                            // text ends before them.
                            j[1]["x_min"] = 10;
                            j[1]["x_max"] = 5;
                        });
                    },
                    2, "the bounding box of item #2 \"SCOUT\" (x 10 to 5, y "},
        RepackError{"PackEmptyBoxWithPictures", pack_args,
                    [](const std::string& d) {
                        edit_json(d + "/png/info.json", [](nlohmann::json& j) {
                            // 256 and 0 are what an item without pixels has as its box. Here
                            // SCOUT's pictures are still in the folder, and the contradiction is
                            // what gets reported.
                            j[1]["x_min"] = 256;
                            j[1]["x_max"] = 0;
                        });
                    },
                    2,
                    "\"{O}/png/2-SCOUT/A0a.png\" is there, but item #2 \"SCOUT\" has the empty "
                    "bounding box of an item without pixels"},
        RepackError{"PackJsonNestedTooDeep", pack_args,
                    [](const std::string& d) {
                        // The brackets are balanced, so the text is valid JSON, and with 200000
                        // bytes it is far below the 32 MiB of the next case. The depth is all that
                        // is left to refuse.
                        put_json(d, std::string(100000, '[') + std::string(100000, ']'));
                    },
                    2, "\"{O}/png/info.json\" nests deeper than the 16 levels"},
        RepackError{"PackJsonTooLarge", pack_args,
                    [](const std::string&
                           d) { put_json(d, "[" + std::string(size_t(33) << 20, ' ') + "]"); },
                    2, "\"{O}/png/info.json\" is larger than the 32 MiB"},
        RepackError{"PackImageMissing", pack_args,
                    [](const std::string& d) { fs::remove(d + "/png/2-SCOUT/A1a.png"); }, 2,
                    "\"{O}/png/2-SCOUT/A1a.png\" is missing; image \"A1a\" of item #2 "
                    "\"SCOUT\" needs it"}),
    [](const auto& info) { return std::string(info.param.what); });
