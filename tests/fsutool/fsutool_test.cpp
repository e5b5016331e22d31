// fsutool as a user runs it: list and info (text, and JSON read back), export byte for byte as
// the session writes it with the same settings, the --all folder layout, refusing to overwrite,
// and every usage error (exit 1) and file or data error (exit 2) on one line of stderr.
#include "ArchiveDiff.h"
#include "ArchiveMerge.h"
#include "DiffJson.h"
#include "DiffPicture.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FSarchive.h"
#include "FSwriter.h"
#include "FixtureItems.h"
#include "Grouping.h"
#include "PngRead.h"
#include "SampleUnits.h"
#include "Session.h"
#include "TestFiles.h"
#include "Text.h"
#include "ToolRun.h"
#include "UnitsPal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The seed tells apart items that share a name and image list: the two TANK_ items in the main
// archive get seeds 1 and 3, and the layout test expects their A0a.bmp files to differ.
FSUwriter::Item item(const std::string& name, const std::vector<std::string>& images, int seed) {
    return fixture_item(name, images, seed);
}

// The good palettes, shared by the good COMMON.FS and by its damaged variants. They are set up
// during static initialisation, before a test can make the first call of files(), whose
// constructor reads them.
const Bytes units_pal = SampleUnits::palette_bytes(288, 5);
const Bytes system_pal = SampleUnits::palette_bytes(96, 77);
// The hex escape ends before Z because Z is no hex digit; a letter from A to F in that place would
// be read as part of the escape. The name is five characters long, so no underscore is needed to
// fill it up as in TANK_.
const char hostile_name[] = "Q\"\\\x01Z"; // a quote, a backslash and a control character

// The fixture files, made once in a folder of their own.
struct Files {
    fs::path dir;
    std::string archive, common;

    // Clears what an earlier process with the same id may have left, then creates the folder
    // before the first put(), which writes into it. The process id in the name keeps test
    // processes that run at the same time out of each other's files.
    Files() {
        dir = fs::temp_directory_path() / ("fsutool_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The main archive, {A} in the arguments. Its six items have 6, 3, 6, 0, 2 and 1 images,
        // 18 together. They cover a name used twice (#1 and #3), an item without images (#4),
        // names that cannot serve as paths (#5, with image names to match) and a name that needs
        // escaping (#6). Many expected texts hold these names, counts and positions, so a new item
        // here changes the results of list, info and export --all.
        archive = put(
            "units.fsu",
            FSUwriter::archive_bytes({0,
                                      {item("TANK_", {"A0a", "B0a", "A1a", "B1a", "F0a", "F1a"}, 1),
                                       item("SCOUT", {"A0a", "A1a", "A2a"}, 2),
                                       item("TANK_", {"A0a", "B0a", "A1a", "B1a", "F0a", "F1a"}, 3),
                                       item("EMPTY", {}, 4), item("A/B..", {"../", "a/b"}, 5),
                                       item(hostile_name, {"F0a"}, 6)}}));
        // The good COMMON.FS, {C} in the arguments. The third entry is no palette, so the tool has
        // to find its two palettes by name among other content.
        common = put("common.fs", fs_write({{"UNITS.PAL", units_pal},
                                            {"SYSTEM.PAL", system_pal},
                                            {"OTHER.DAT", {1, 2, 3}}}));
        // Four bytes, which list must report as a damaged file and not as an empty archive.
        put("short.fsu", {1, 0, 0, 0});
        // One item is present while the archive's last field says 1000. The item_count_past_end
        // case expects the file as a whole to be refused as damaged, with no item named in the
        // message.
        put("count.fsu", FSUwriter::archive_bytes({0, {item("ONE__", {"A0a"}, 1)}, 1000}));
        // An archive of a single item: --all must still make a folder for it, and the diff tests
        // use it as side A.
        put("one.fsu", FSUwriter::archive_bytes({0, {item("SOLO_", {"A0a", "A1a"}, 1)}}));
        // Two kinds of name clash in one item: A0a occurs twice as it is, while a/b and a_b become
        // the same only once the slash is replaced.
        put("twins.fsu",
            FSUwriter::archive_bytes({0, {item("TWINS", {"A0a", "a/b", "A0a", "a_b"}, 1)}}));
        // The broken item comes second, after a good one, here and in the archives below made the
        // same way. An error must then name item #2, and the empty stdout the tests ask for shows
        // that the good item was not printed first.
        FSUwriter::Item bad = item("BAD__", {"A0a"}, 2);
        // This offset is 256 below 2^32, far past the end of the small file. Adding a length of
        // 256 or more to it in 32 bits would wrap round to a small number that looks valid, so a
        // bounds check has to cope with that.
        bad.images[0].offset = 0xFFFFFF00u;
        put("bad.fsu", FSUwriter::archive_bytes({0, {item("GOOD_", {"A0a"}, 1), bad}}));
        // Ranges inside the file, but the second image's stream has an invalid header.
        FSUwriter::Item undecodable = item("NOLZ_", {"A0a", "A1a", "A2a"}, 3);
        // Replaces the packed bytes of the middle image of three. The table still gives 3 images,
        // which list prints, while info has to decode this stream and fails.
        undecodable.images[1].packed = {0xFF, 0x0F, 0x0D, 1, 2, 3};
        put("nolz.fsu", FSUwriter::archive_bytes({0, {item("GOOD_", {"A0a"}, 1), undecodable}}));
        FSUwriter::Item negative = item("NEG__", {"A0a"}, 2);
        // A count below zero has to be refused before it is used as a size or a loop limit; list,
        // which does not decode, must refuse it too.
        negative.image_count = -1;
        put("negative.fsu", FSUwriter::archive_bytes({0, {item("GOOD_", {"A0a"}, 1), negative}}));
        FSUwriter::Item table = item("TABLE", {"A0a"}, 2);
        // The same idea as the image offset above, for the item's table: 16 below 2^32, so the
        // table cannot lie inside the file.
        table.table_offset = 0xFFFFFFF0u;
        put("table.fsu", FSUwriter::archive_bytes({0, {item("GOOD_", {"A0a"}, 1), table}}));
        FSUwriter::Item empty = item("EMPTY", {"A0a", "A1a"}, 2);
        // An image whose packed range is empty lies within the file's bounds, so a check of the
        // bounds alone would let it pass. Both list and info read this table, and the
        // list_empty_range case expects a refusal.
        empty.images[1].packed_length = 0;
        put("emptyrange.fsu", FSUwriter::archive_bytes({0, {item("GOOD_", {"A0a"}, 1), empty}}));
        // Two bytes, the counterpart of short.fsu for the other archive format.
        put("short.fs", {1, 0});
        // Sparse, past what the formats' 32-bit offsets reach: refused before a byte is read.
        fs::resize_file(put("huge.fsu", FSUwriter::archive_bytes({0, {item("ONE__", {"A0a"}, 1)}})),
                        5ull << 30);
        // Both huge files begin as well-formed archives, so their size is what gets them refused.
        // 5ull << 30 is 5,368,709,120 bytes, above the 4,294,967,296 that 32 bits can count; the
        // ull suffix matters, as 5 << 30 does not fit a 32-bit int.
        fs::resize_file(
            put("huge.fs", fs_write({{"UNITS.PAL", units_pal}, {"SYSTEM.PAL", system_pal}})),
            5ull << 30);
        // Three variants of COMMON.FS, wrong in one way apiece: no UNITS.PAL, no SYSTEM.PAL, and a
        // UNITS.PAL of 100 bytes. The other palette is good in each, so the error message can be
        // tied to the one fault.
        put("nounits.fs", fs_write({{"SYSTEM.PAL", system_pal}}));
        put("nosystem.fs", fs_write({{"UNITS.PAL", units_pal}}));
        put("shortpal.fs", fs_write({{"UNITS.PAL", Bytes(100)}, {"SYSTEM.PAL", system_pal}}));
        // No writer ever opens it: a reader that waits on it never returns.
        if (::mkfifo((dir / "fifo").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    }
    // Runs when the static object in files() is destroyed at normal process exit. It also takes
    // along the archives that tests added with put() and the output folders, which lie in the same
    // folder.
    ~Files() { fs::remove_all(dir); }

    // Returns the full path, ready to be an argument of fsutool. It is const so that a test can
    // add an archive through the const reference from files(). Such names share one folder with
    // the fixtures, so a test must pick one that no fixture uses.
    std::string put(const std::string& name, const Bytes& bytes) const {
        const std::string path = (dir / name).string();
        write_file(path, bytes);
        return path;
    }
    // Gives a string and not an fs::path, so the result goes straight into an argument list or an
    // expected message.
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

// The fixtures are built at the first call and shared by the later ones. The parameter tables
// below are plain data with {A}, {C} and {dir} in them, so listing the tests needs no fixture; the
// paths are filled in when a test runs.
const Files& files() {
    static const Files f;
    return f;
}

// `text` with {dir}, {A} (the good archive) and {C} (the good COMMON.FS) filled in.
std::string expand(std::string text) {
    // The keys keep their braces, so ordinary text such as "dir" is left alone. "{dir}/none.fsu"
    // becomes the fixture folder's path followed by "/none.fsu".
    const std::map<std::string, std::string> fills = {
        {"{dir}", files().dir.string()}, {"{A}", files().archive}, {"{C}", files().common}};
    // The search starts again from the beginning after each replacement and goes on until the key
    // is gone, so a key may occur several times in one text. This ends because the paths filled in
    // do not contain the keys themselves.
    for (const auto& [key, value] : fills)
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    return text;
}

// The way tests here start fsutool: placeholders are expanded in a private copy of the arguments,
// and the rest is passed on to run_fsutool. An argument without a placeholder reaches the program
// unchanged, including bytes that are not UTF-8.
ToolRun run(std::vector<std::string> args, int file_blocks = 0,
            const std::function<void(pid_t)>& meanwhile = {}) {
    for (std::string& a : args)
        a = expand(a);
    return run_fsutool(args, file_blocks, meanwhile);
}

// A folder for one test's output, removed at its end.
struct OutDir {
    // Chooses a free name but does not create the folder. Tests rely on that: some check that
    // fsutool makes the folder itself, others that a refused run leaves it absent. A test that
    // needs the folder beforehand creates it explicitly.
    OutDir() {
        // One counter for all OutDir objects of the process, so several in one test get different
        // folders.
        static int serial = 0;
        path = files().dir / ("out" + std::to_string(serial++));
        fs::remove_all(path);
    }
    // Also runs when an ASSERT returns from the test early, so a failed test leaves no output
    // behind for the next one.
    ~OutDir() { fs::remove_all(path); }
    std::string str() const { return path.string(); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

// The core's own reader on the good archive, as the reference for what info prints. The wide
// string is a temporary that lives until the constructor has returned, so the pointer passed is
// valid during the call. Item numbers given to load_item start at 0, whereas fsutool's start at 1.
std::unique_ptr<FSUarchive> open_archive() {
    return std::make_unique<FSUarchive>(widen(files().archive).c_str());
}

} // namespace

// Pins the text list byte for byte. The stored TANK_ is shown as TANK, and the control character
// in the last name becomes a question mark while the quote and the backslash stay.
TEST(FsutoolList, ItemsWithNamesAsListedAndImageCounts) {
    const ToolRun r = run({"list", "{A}"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The name column is as wide as the longest name, here 5, plus two spaces: TANK gets three
    // spaces and SCOUT two. The archive in the next test has names of 4 at most, and GOOD gets two
    // there.
    EXPECT_EQ(r.out, "#1  TANK   6\n"
                     "#2  SCOUT  3\n"
                     "#3  TANK   6\n"
                     "#4  EMPTY  0\n"
                     "#5  A/B..  2\n"
                     "#6  Q\"\\?Z  1\n");
}

// The counts come from the items' tables: a stream that does not decode is listed with the
// count its table gives (as the viewer lists it), while info, which decodes, fails on it.
TEST(FsutoolList, CountsFromTheTablesWithoutDecoding) {
    ToolRun r = run({"list", "{dir}/nolz.fsu"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "#1  GOOD  1\n#2  NOLZ  3\n");
    r = run({"list", "{dir}/nolz.fsu", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The JSON is compared as text here, which fixes its line breaks and the order of its keys as
    // well as the values. "stored" keeps the underscore that "name" drops.
    EXPECT_EQ(r.out, "[\n{\"index\":1,\"name\":\"GOOD\",\"stored\":\"GOOD_\",\"image_count\":1},\n"
                     "{\"index\":2,\"name\":\"NOLZ\",\"stored\":\"NOLZ_\",\"image_count\":3}\n]\n");
    r = run({"info", "{dir}/nolz.fsu"});
    EXPECT_EQ(r.status, 2);
    // The first item decodes, yet nothing of it may be printed: a caller must not take a partial
    // listing for the whole.
    EXPECT_EQ(r.out, "");
}

TEST(FsutoolInfo, TextOfOneItem) {
    const ToolRun r = run({"info", "{A}", "SCOUT"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The expected numbers come from the core in this process, not from constants, so the test
    // holds whatever sizes the fixture images have. Item #2 is number 1 for load_item.
    auto fsu = open_archive();
    ASSERT_EQ(fsu->load_item(1), 0);
    // Builds one expected line: two spaces, the key filled up to 14 characters, the value. The
    // longest key, azimuth_count, has 13 characters and so keeps one space before its value;
    // resize would cut off a key of more than 14.
    const auto line = [](const char* key, int32_t value) {
        std::string padded = key;
        padded.resize(14, ' ');
        return "  " + padded + std::to_string(value) + "\n";
    };
    EXPECT_EQ(r.out, "#2 SCOUT\n" + line("image_count", 3) + line("x_min", fsu->x_min) +
                         line("x_max", fsu->x_max) + line("y_min", fsu->y_min) +
                         line("y_max", fsu->y_max) + line("has_stand", fsu->has_stand) +
                         line("stand_first", fsu->stand_first) +
                         line("stand_count", fsu->stand_count) +
                         line("frame_count", fsu->frame_count) +
                         line("azimuth_count", fsu->azimuth_count) +
                         line("slope_count", fsu->slope_count) + "  images        A0a A1a A2a\n");
    // The same item by its index.
    EXPECT_EQ(run({"info", "{A}", "#2"}).out, r.out);
}

// An item without standing images (SCOUT, EMPTY, A/B..) after one with them: its stand fields
// are what it shows alone, not the earlier item's.
TEST(FsutoolInfo, EachItemReadsTheSameAloneAndAmongAll) {
    // Compares one run over all items with six runs over one item, in text and in JSON. State
    // carried over from one item to the next inside the program would show up as a difference
    // between the two.
    const ToolRun all = run({"info", "{A}"});
    const nlohmann::json all_json = nlohmann::json::parse(run({"info", "{A}", "--json"}).out);
    ASSERT_EQ(all.status, 0) << all.err;
    std::string joined;
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const std::string label = "#" + std::to_string(i);
        // In the text for all items a blank line separates one item from the next, with none
        // before the first, so the single outputs are joined the same way.
        joined += (i == 1 ? "" : "\n") + run({"info", "{A}", label}).out;
        const nlohmann::json one = nlohmann::json::parse(run({"info", "{A}", label, "--json"}).out);
        // A run for one item still prints an array, so its element 0 is compared with the element
        // at position i - 1 of the full array.
        EXPECT_EQ(one[0], all_json[size_t(i - 1)]);
        // Comparing the two runs would miss a wrong value that appears in both, so the value for
        // an item without standing images is also pinned to 0.
        if (!one[0]["has_stand"]) {
            EXPECT_EQ(one[0]["stand_first"], 0);
        }
    }
    EXPECT_EQ(joined, all.out);
}

// Every item's fields and images as the core has them, read back from the JSON.
TEST(FsutoolInfo, JsonOfAllItemsReadsBackAsTheCoreHasThem) {
    const ToolRun r = run({"info", "{A}", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc.size(), 6u);
    // JSON carries the last name exactly, control character included, where the text list shows a
    // question mark. Parsing the output back also proves that the quote, the backslash and the
    // control character were escaped properly.
    const std::vector<std::string> names = {"TANK",  "SCOUT", "TANK",
                                            "EMPTY", "A/B..", hostile_name};
    // One archive object loads the six items in turn, the way the program goes through them.
    auto fsu = open_archive();
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(fsu->load_item(i), 0);
        // The two stand values expected below come from Grouping, while the other fields are read
        // straight from the archive object, which has held the items before this one.
        const Grouping g = Grouping::of(*fsu);
        const nlohmann::json& o = doc[size_t(i)];
        EXPECT_EQ(o["index"], i + 1);
        EXPECT_EQ(o["name"], names[size_t(i)]);
        // Pairs of JSON key and expected value, so one loop can check them and name the key that
        // differs.
        const std::pair<const char*, int32_t> fields[] = {{"image_count", fsu->image_count},
                                                          {"x_min", fsu->x_min},
                                                          {"x_max", fsu->x_max},
                                                          {"y_min", fsu->y_min},
                                                          {"y_max", fsu->y_max},
                                                          {"stand_first", g.stand_first},
                                                          {"stand_count", g.stand_count},
                                                          {"frame_count", fsu->frame_count},
                                                          {"azimuth_count", fsu->azimuth_count},
                                                          {"slope_count", fsu->slope_count}};
        for (const auto& [key, value] : fields)
            EXPECT_EQ(o[key], value) << key;
        EXPECT_EQ(o["has_stand"], fsu->has_stand != 0);
        // The core keeps has_stand as a number; the JSON must give a real true or false, not 1 or
        // 0.
        EXPECT_TRUE(o["has_stand"].is_boolean());
        const nlohmann::json& images = o["images"];
        // An ASSERT, because the loop below indexes the array up to the core's count and must not
        // run past a shorter one.
        ASSERT_EQ(images.size(), size_t(fsu->image_count));
        for (int32_t k = 0; k < fsu->image_count; ++k) {
            const FSUimage& image = fsu->images[k];
            EXPECT_EQ(images[size_t(k)]["name"], std::string(image.name));
            // Image indexes in the JSON start at 0, unlike the item's index, which starts at 1.
            EXPECT_EQ(images[size_t(k)]["index"], k);
            EXPECT_EQ(images[size_t(k)]["y"], image.y);
            EXPECT_EQ(images[size_t(k)]["rows"], image.rows);
            EXPECT_EQ(images[size_t(k)]["left"], image.left);
            EXPECT_EQ(images[size_t(k)]["right"], image.right);
        }
    }
    // One item gives an array of one.
    const nlohmann::json one = nlohmann::json::parse(run({"info", "{A}", "#6", "--json"}).out);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]["name"], hostile_name);
}

TEST(FsutoolList, JsonReadsBackAsTheTextList) {
    const ToolRun r = run({"list", "{A}", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    // The names are as the JSON gives them: without the filling underscore, but with the control
    // character intact, where the text list replaces it.
    const std::vector<std::pair<std::string, int>> want = {
        {"TANK", 6}, {"SCOUT", 3}, {"TANK", 6}, {"EMPTY", 0}, {"A/B..", 2}, {hostile_name, 1}};
    ASSERT_EQ(doc.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(doc[i]["index"], i + 1);
        EXPECT_EQ(doc[i]["name"], want[i].first);
        EXPECT_EQ(doc[i]["image_count"], want[i].second);
    }
}

// One row of the export table: the options given to fsutool and the same choice expressed as
// settings of a session. The two must agree by hand, as nothing derives one from the other.
struct Settings {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char* what;
    std::vector<std::string> options;
    DisplaySettings settings;
    // Kept apart from the settings because those hold a position, which the test works out from
    // this value with position_of. It overrides whatever position the settings of the row carry.
    double gamma;
};

class FsutoolExport : public ::testing::TestWithParam<Settings> {};

// The files are those the session writes for the same item with the same settings: the road
// the viewer's export takes.
TEST_P(FsutoolExport, SameBytesAsTheSession) {
    // Exports item #1 twice, once through the program and once through a Session in this process,
    // and compares the two folders. The session is the reference, so no image files need to be
    // stored with the tests.
    const Settings& p = GetParam();
    OutDir out, reference;
    std::vector<std::string> args = {"export", "{A}", "--common", "{C}",
                                     "--item", "#1",  "--out",    out.str()};
    args.insert(args.end(), p.options.begin(), p.options.end());
    const ToolRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The summary uses the singular for one item, and the folder is printed just as it was given.
    EXPECT_EQ(r.out, "6 images of 1 item written to " + out.str() + "\n");

    Session session;
    session.settings = p.settings;
    // Set after the whole settings object is copied, since the copy would otherwise replace the
    // position again.
    session.settings.gamma_position = DisplaySettings::position_of(p.gamma);
    session.load_palette(files().common);
    session.open_archive(files().archive);
    ASSERT_EQ(session.load_item(0), 0);
    fs::create_directories(reference.path);
    // The test takes -1 as the result of a complete export, so a reference that is itself
    // incomplete stops the test here.
    ASSERT_EQ(
        session.write_export(session.plan_export(session.proposed_export_path(reference.str())),
                             ExportFormat::bmp),
        -1);
    // The sets of names are compared before the contents. slurp gives an empty string for a file
    // it cannot open, so the loop alone would not notice files that are in the program's folder
    // only.
    const std::set<std::string> names = names_in(reference.path);
    ASSERT_EQ(names_in(out.path), names);
    for (const std::string& name : names)
        EXPECT_EQ(slurp(out / name), slurp(reference / name)) << name;
}

// The settings list zoom, background and shadow in that order, as the second row shows: --zoom, 7
// and 0x10 give 1, 7 and 16. The first row spells out the values expected when no option is given.
// The gamma rows cover both ends and one inner step, and between them use the two ways to give a
// value, after "=" and as the next word.
INSTANTIATE_TEST_SUITE_P(Table, FsutoolExport,
                         ::testing::Values(Settings{"defaults", {}, {0, 144, 136}, 1.3},
                                           Settings{
                                               "zoom_and_colours",
                                               {"--zoom", "--background", "7", "--shadow", "0x10"},
                                               {1, 7, 16},
                                               1.3},
                                           Settings{"gamma_low", {"--gamma=1.00"}, {}, 1.0},
                                           Settings{"gamma_step", {"--gamma", "1.05"}, {}, 1.05},
                                           Settings{"gamma_high", {"--gamma", "2"}, {}, 2.0}),
                         [](const auto& info) { return std::string(info.param.what); });

// Images whose names are the same, or become the same in their safe form, each get a file of
// their own, named as the viewer names them; the check for existing files covers those names.
TEST(FsutoolExportLayout, EveryImageItsOwnFile) {
    OutDir out;
    const std::vector<std::string> args = {"export", "{dir}/twins.fsu", "--common", "{C}", "--item",
                                           "#1",     "--out",           out.str()};
    const ToolRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4 images of 1 item written to " + out.str() + "\n");
    EXPECT_EQ(names_in(out.path),
              (std::set<std::string>{"A0a.bmp", "a_b.bmp", "A0a~2.bmp", "a_b~2.bmp"}));
    // Separate names are not enough: the two files must hold different images, not the first A0a
    // written twice.
    EXPECT_NE(slurp(out / "A0a.bmp"), slurp(out / "A0a~2.bmp"));

    // Leaves a single file, one whose name exists only because of the clash. A check that looked
    // just for the plain names A0a.bmp and a_b.bmp would find nothing in the way and overwrite it.
    fs::remove(out / "A0a.bmp");
    fs::remove(out / "a_b.bmp");
    fs::remove(out / "a_b~2.bmp");
    const ToolRun again = run(args);
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("A0a~2.bmp\" already exists; --force replaces it"), std::string::npos)
        << again.err;
    // The three files taken away have not come back, so the refusal came before the first write.
    EXPECT_EQ(names_in(out.path), (std::set<std::string>{"A0a~2.bmp"}));
}

TEST(FsutoolExportLayout, AllItemsInIndexNameFolders) {
    OutDir out;
    const ToolRun r = run({"export", "{A}", "--common", "{C}", "--all", "--out", out.str()});
    ASSERT_EQ(r.status, 0) << r.err;
    // 18 is 6 + 3 + 6 + 0 + 2 + 1. The item without images counts among the 6 items, although it
    // gets no folder.
    EXPECT_EQ(r.out, "18 images of 6 items written to " + out.str() + "\n");
    // No folder for the item without images; unsafe item and image names in their safe form.
    EXPECT_EQ(names_in(out.path),
              (std::set<std::string>{"1-TANK", "2-SCOUT", "3-TANK", "5-A_B__", "6-Q\"__Z"}));
    EXPECT_EQ(
        names_in(out.path / "1-TANK"),
        (std::set<std::string>{"A0a.bmp", "B0a.bmp", "A1a.bmp", "B1a.bmp", "F0a.bmp", "F1a.bmp"}));
    EXPECT_EQ(names_in(out.path / "2-SCOUT"),
              (std::set<std::string>{"A0a.bmp", "A1a.bmp", "A2a.bmp"}));
    // The slash and both dots of "../" become underscores, which gives "___", so the image cannot
    // land outside its folder; "a/b" likewise becomes one file name and no subfolder.
    EXPECT_EQ(names_in(out.path / "5-A_B__"), (std::set<std::string>{"___.bmp", "a_b.bmp"}));
    // Items #1 and #3 share their name and image names. The index keeps the folders apart, and the
    // contents show that each folder got its own item.
    EXPECT_NE(slurp(out / "1-TANK/A0a.bmp"), slurp(out / "3-TANK/A0a.bmp"));

    // --all keeps the folder layout also for an archive of one item.
    OutDir one;
    ASSERT_EQ(
        run({"export", "{dir}/one.fsu", "--common", "{C}", "--all", "--out", one.str()}).status, 0);
    // Whether folders are made depends on --all here, not on how many items there are.
    EXPECT_EQ(names_in(one.path), (std::set<std::string>{"1-SOLO"}));
    EXPECT_EQ(names_in(one.path / "1-SOLO"), (std::set<std::string>{"A0a.bmp", "A1a.bmp"}));
}

TEST(FsutoolExportLayout, SeveralItemsEachInItsFolderOneItemInTheFolderItself) {
    OutDir several, shortened, same;
    ASSERT_EQ(run({"export", "{A}", "--common", "{C}", "--item", "SCOUT", "--item", "#5", "--out",
                   several.str()})
                  .status,
              0);
    // The numbers are the items' positions in the archive, 2 and 5, not their order on the command
    // line.
    EXPECT_EQ(names_in(several.path), (std::set<std::string>{"2-SCOUT", "5-A_B__"}));
    // Short options, an option's value after "=", and the archive after the options.
    ASSERT_EQ(run({"export", "-c", "{C}", "--item=SCOUT", "--item", "#5", "-o", shortened.str(),
                   "-q", "--", "{A}"})
                  .status,
              0);
    EXPECT_EQ(names_in(shortened.path), names_in(several.path));
    // The same item twice is one item.
    ASSERT_EQ(run({"export", "{A}", "--common", "{C}", "--item", "SCOUT", "--item", "#2", "--out",
                   same.str()})
                  .status,
              0);
    // SCOUT and #2 name the same item. If it were counted twice, the output would be a folder
    // 2-SCOUT and not the files themselves.
    EXPECT_EQ(names_in(same.path), (std::set<std::string>{"A0a.bmp", "A1a.bmp", "A2a.bmp"}));
}

// PNG export: the same files the session writes, with the PNG extension, the shadow's alpha
// as asked; BMP stays the default.
TEST(FsutoolExportPng, SameBytesAsTheSessionWithTheShadowAlpha) {
    OutDir out, reference;
    const ToolRun r = run({"export", "{A}", "-c", "{C}", "--item", "#1", "-o", out.str(),
                           "--format", "png", "--shadow-alpha", "90", "--zoom"});
    ASSERT_EQ(r.status, 0) << r.err;
    Session session;
    session.settings.zoom = 1;
    // The alpha is a member of the session itself, not part of the display settings that hold the
    // zoom.
    session.shadow_alpha = 90;
    session.load_palette(files().common);
    session.open_archive(files().archive);
    ASSERT_EQ(session.load_item(0), 0);
    fs::create_directories(reference.path);
    // The format goes into both the proposed path and the plan, as the default of both is the one
    // for BMP that the earlier test relies on.
    const std::vector<std::string> paths = session.plan_export(
        session.proposed_export_path(reference.str(), ExportFormat::png), ExportFormat::png);
    ASSERT_EQ(session.write_export(paths, ExportFormat::png), -1);
    EXPECT_EQ(names_in(out.path), names_in(reference.path));
    for (const std::string& name : names_in(reference.path)) {
        EXPECT_EQ(name.substr(name.size() - 4), ".png");
        EXPECT_EQ(read_file(out.path / name), read_file(reference.path / name)) << name;
    }
    // Looks into the file itself, as a comparison of two outputs from the same core would pass
    // even if both ignored the option. Entry 253 of the tRNS chunk, which gives alpha by palette
    // index, must be the 90 that was asked for.
    EXPECT_EQ(read_png(read_file(out.path / "A0a.png")).trns.at(253), 90);
}

// Writes the sheets of all items and, separately, the single images of item #1, then cuts the
// sheet by the rectangles in its JSON. Every cut must equal the single PNG, so a shifted or
// swapped rectangle fails even if the sheet looks plausible.
TEST(FsutoolSheet, RectanglesCutTheSheetIntoTheExportedImages) {
    OutDir sheets, singles;
    ASSERT_EQ(run({"sheet", "{A}", "-c", "{C}", "--all", "-o", sheets.str(), "--padding", "1",
                   "--palette", "-q"})
                  .status,
              0);
    // Every item with images has its two files under INDEX-NAME; the empty item has none.
    EXPECT_EQ(names_in(sheets.path),
              (std::set<std::string>{"1-TANK.png", "1-TANK.json", "2-SCOUT.png", "2-SCOUT.json",
                                     "3-TANK.png", "3-TANK.json", "5-A_B__.png", "5-A_B__.json",
                                     "6-Q\"__Z.png", "6-Q\"__Z.json"}));
    ASSERT_EQ(
        run({"export", "{A}", "-c", "{C}", "--item", "#1", "-o", singles.str(), "--format", "png"})
            .status,
        0);
    // The JSON beside the sheet names its picture without a folder, so the pair can be moved
    // together.
    const nlohmann::json doc = nlohmann::json::parse(read_file(sheets.path / "1-TANK.json"));
    EXPECT_EQ(doc["image"], "1-TANK.png");
    EXPECT_EQ(doc["palette"].size(), 256u);
    const PngFile sheet = read_png(read_file(sheets.path / "1-TANK.png"));
    ASSERT_EQ(doc["images"].size(), 6u);
    for (const nlohmann::json& image : doc["images"]) {
        // The name from the JSON is used directly as a file name. That works for TANK, whose six
        // names are distinct and need no replacement.
        const std::string name = image["name"];
        const PngFile one = read_png(read_file(singles.path / (name + ".png")));
        const nlohmann::json& rect = image["rect"];
        // The rectangle must have exactly the size of the single image, so the padding of 1 lies
        // outside it.
        ASSERT_EQ(rect["width"], one.width) << name;
        ASSERT_EQ(rect["height"], one.height) << name;
        // Pixel (x, y) of the single image lies at (rect.x + x, rect.y + y) in the sheet. The
        // ASSERT ends the test at the first difference, which avoids a message for every pixel
        // after it.
        for (uint32_t y = 0; y < one.height; ++y)
            for (uint32_t x = 0; x < one.width; ++x)
                ASSERT_EQ(sheet.at(uint32_t(rect["x"]) + x, uint32_t(rect["y"]) + y), one.at(x, y))
                    << name << " " << x << "," << y;
    }
    // A second run replaces nothing without --force.
    const ToolRun again = run({"sheet", "{A}", "-c", "{C}", "--item", "SCOUT", "-o", sheets.str()});
    // The --all run already left 2-SCOUT.png here, but a single item uses another name, so this
    // first run finds nothing in its way. The same command once more meets its own files and is
    // refused.
    EXPECT_EQ(again.status, 0) << "one item's files are named after it, not INDEX-NAME";
    EXPECT_EQ(run({"sheet", "{A}", "-c", "{C}", "--item", "SCOUT", "-o", sheets.str()}).status, 2);
}

// Links planted where an item folder or a file goes are never followed: without --force they
// count as targets that exist, with it the item folder is refused and a file link is replaced
// by the file itself; the place they point to stays untouched.
TEST(FsutoolExportSafety, LinksInThePlaceOfFoldersAndFilesAreNotFollowed) {
    // The first half puts a link where an item folder would go, the second a link where an image
    // file would go. The target lies in a second folder, where a write through the link would be
    // seen.
    OutDir out, outside;
    fs::create_directories(out.path);
    fs::create_directories(outside.path);
    fs::create_directory_symlink(outside.path, out.path / "1-TANK");
    ToolRun r = run({"export", "{A}", "-c", "{C}", "--all", "-o", out.str()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "fsutool: \"" + out.str() + "/1-TANK\" already exists; --force replaces it\n");
    r = run({"export", "{A}", "-c", "{C}", "--all", "-o", out.str(), "--force"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("It is a symbolic link."), std::string::npos) << r.err;
    // Neither the plain nor the forced run may have written through the link.
    EXPECT_TRUE(names_in(outside.path).empty());

    OutDir single;
    fs::create_directories(single.path);
    // Known bytes behind the link, so that a write through it would be noticed at the end.
    write_file((outside.path / "kept.bmp").string(), Bytes{1, 2, 3});
    fs::create_symlink(outside.path / "kept.bmp", single.path / "A0a.bmp");
    EXPECT_EQ(run({"export", "{A}", "-c", "{C}", "--item", "#2", "-o", single.str()}).status, 2);
    ASSERT_EQ(run({"export", "{A}", "-c", "{C}", "--item", "#2", "-o", single.str(), "-f"}).status,
              0);
    // With -f the link itself is replaced by a regular file; the file it pointed to must still
    // hold its three bytes.
    EXPECT_FALSE(fs::is_symlink(single.path / "A0a.bmp"));
    EXPECT_EQ(read_file(outside.path / "kept.bmp"), (Bytes{1, 2, 3}));
}

// A file size limit is an ordinary failed write: exit 2 with the reason, no file cut short under
// its name, and no item folder left empty behind.
TEST(FsutoolExportSafety, AFileSizeLimitLeavesNoShortFileAndNoEmptyFolder) {
    OutDir out;
    // The last argument limits files to one block of 512 bytes. Going past such a limit raises
    // SIGXFSZ, which by default kills the process and would give status -1 here; status 2 shows
    // that the program met an ordinary write error. The limit holds for the captured stderr too,
    // so the message has to fit into it.
    const ToolRun r = run({"export", "{A}", "-c", "{C}", "--all", "-o", out.str()}, 1);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_TRUE(names_in(out.path).empty());
}

TEST(FsutoolExportSafety, ItemsPastTheImageSizeCapAreRefusedBeforeAnythingIsWritten) {
    OutDir out;
    const ToolRun r =
        run({"export", "{A}", "-c", "{C}", "--all", "-o", out.str(), "--max-image-bytes", "64"});
    // 64 bytes are too few even for the first item. The missing output folder then shows that
    // sizes are checked before the folder is made.
    EXPECT_EQ(r.status, 2);
    // rfind with position 0 can match only at the start, so this tests a prefix; the size the item
    // needs is left open because it depends on the fixture.
    EXPECT_EQ(r.err.rfind("fsutool: item #1 \"TANK\" needs ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("more than --max-image-bytes 64"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out.path));
}

// Paths are the file system's bytes: a name that is not UTF-8 reaches the file unchanged.
TEST(FsutoolPaths, ANameThatIsNotUtf8IsFound) {
    // The byte 0xFF does not occur in UTF-8, so a conversion of the path to text and back would
    // lose it and the file would not be found.
    const std::string latin1 = files() / "a\xff.fsu";
    fs::copy_file(files().archive, latin1, fs::copy_options::overwrite_existing);
    const ToolRun r = run({"list", latin1});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, run({"list", "{A}"}).out);
    fs::remove(latin1);
}

// Any target in the way stops the export before it writes anything; --force replaces.
TEST(FsutoolExportOverwrite, RefusedWithoutForce) {
    OutDir out;
    const std::vector<std::string> args = {"export", "{A}",   "--common", "{C}",
                                           "--item", "SCOUT", "--out",    out.str()};
    fs::create_directories(out.path);
    // The first image's file is absent. A program that checked each file just before writing it
    // would already have written A0a.bmp when it met this one.
    write_file(out / "A1a.bmp", Bytes{'o', 'l', 'd'}); // only the second image's file
    ToolRun r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "fsutool: \"" + out.str() + "/A1a.bmp\" already exists; --force replaces it\n");
    EXPECT_EQ(names_in(out.path), (std::set<std::string>{"A1a.bmp"}));
    EXPECT_EQ(slurp(out / "A1a.bmp"), "old");

    // Shares the folder and the other arguments with the refused run, so --force alone makes the
    // difference.
    std::vector<std::string> forced = args;
    forced.push_back("--force");
    ASSERT_EQ(run(forced).status, 0);
    EXPECT_EQ(names_in(out.path), (std::set<std::string>{"A0a.bmp", "A1a.bmp", "A2a.bmp"}));
    EXPECT_NE(slurp(out / "A1a.bmp"), "old");

    // All three files now exist. The message names the first and counts the others, in the plural
    // here; with A2a.bmp removed, one other is left and the wording changes to the singular.
    r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "fsutool: \"" + out.str() +
                         "/A0a.bmp\" and 2 more files already exist; --force replaces them\n");
    fs::remove(out / "A2a.bmp");
    EXPECT_EQ(run(args).err,
              "fsutool: \"" + out.str() +
                  "/A0a.bmp\" and 1 more file already exist; --force replaces them\n");

    // With --all, one file in one existing folder holds back every other folder too.
    OutDir all;
    // The obstacle is the last image of the third item. Items #1 and #2 come earlier, so their
    // missing folders prove that the targets of the whole run are checked first.
    fs::create_directories(all.path / "3-TANK");
    write_file(all / "3-TANK/F1a.bmp", Bytes{'o', 'l', 'd'});
    r = run({"export", "{A}", "--common", "{C}", "--all", "--out", all.str()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(names_in(all.path), (std::set<std::string>{"3-TANK"}));
    EXPECT_EQ(names_in(all.path / "3-TANK"), (std::set<std::string>{"F1a.bmp"}));
}

// Ctrl+C in the middle of an --all run, sent while fsutool waits before a known file
// (FSUTOOL_PAUSE_BEFORE_FILE stops it there): the run stops with 130 before that file, takes the
// stopped item's files away again and says how far it got; every item folder there is whole.
TEST(FsutoolInterrupt, ExportAndSheetAllStopBetweenItemsAndSayHowFar) {
    // Twelve items of eight images make 96 files for export and 12 sheets for sheet. With twelve
    // items the index in a folder name has two digits, hence 01-U0.
    std::vector<FSUwriter::Item> items;
    const std::vector<std::string> names = {"A0a", "B0a", "C0a", "A1a", "B1a", "C1a", "F0a", "F1a"};
    for (int i = 0; i < 12; ++i)
        items.push_back(item("U" + std::to_string(i), names, i % 5));
    const std::string many = files().put("many.fsu", FSUwriter::archive_bytes({0, items}));
    // The expected words follow from the pause. File 43 is the 3rd image of item 6, as 5 x 8 + 3 =
    // 43, and the two images of that item already written do not count, which leaves 40 images of
    // 5 items. For sheets, 6 leaves 5.
    struct Case {
        std::string command;
        const char* pause_before; // the file (an image, or a sheet) Ctrl+C comes before
        std::string said;
    };
    // Ctrl+C before the 3rd image of the 6th item, and before the 6th sheet.
    for (const Case& c : {Case{"export", "43", "40 images of 5 items"},
                          Case{"sheet", "6", "5 sheets of 5 items"}}) {
        SCOPED_TRACE(c.command);
        OutDir out;
        ::setenv("FSUTOOL_PAUSE_BEFORE_FILE", c.pause_before, 1);
        // Set from the callback, so a run that ended without pausing is reported as such and not
        // merely as a wrong status.
        bool paused = false;
        const ToolRun r =
            run({c.command, many, "-c", "{C}", "--all", "-o", out.str()}, 0, [&](pid_t pid) {
                // Stopped, or ended (then left to be waited for): whichever comes first.
                siginfo_t info{};
                // WNOWAIT leaves the child to be waited for, so run_fsutool still gets its exit
                // status afterwards. Asking for WEXITED as well keeps this from waiting forever if
                // the program ends without stopping.
                if (::waitid(P_PID, id_t(pid), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) return;
                paused = info.si_code == CLD_STOPPED;
                // After an early end there is nothing to signal. Otherwise SIGINT goes first: it
                // stays pending while the process is stopped and is there as soon as SIGCONT lets
                // it run. In the other order the program could write more files before the
                // interrupt arrives.
                if (!paused) return;
                ::kill(pid, SIGINT);
                ::kill(pid, SIGCONT);
            });
        ::unsetenv("FSUTOOL_PAUSE_BEFORE_FILE");
        EXPECT_TRUE(paused) << "fsutool never paused before file " << c.pause_before;
        // 130 is 128 plus 2, the number of SIGINT. It must be a normal exit with that status; a
        // process killed by the signal would give -1 here.
        ASSERT_EQ(r.status, 130) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "fsutool: interrupted; " + c.said + " of 12 written to " + out.str() + "\n");
        const std::set<std::string> made = names_in(out.path);
        if (c.command == "export") {
            EXPECT_EQ(made, (std::set<std::string>{"01-U0", "02-U1", "03-U2", "04-U3", "05-U4"}));
            for (const std::string& folder : made)
                EXPECT_EQ(names_in(out.path / folder).size(), names.size()) << folder;
        } else {
            // Five sheets and five JSON files. Nothing of the sixth item may be left.
            EXPECT_EQ(made.size(), 10u); // each sheet with its JSON, no temporary
        }
    }
}

// diff's exit status as diff(1) gives it, its lines, its JSON read back, a damaged side named.
TEST(FsutoolDiff, StatusLinesAndJson) {
    // For diff, 0 means the archives draw the same, 1 that they differ and 2 that something went
    // wrong. The last point sets it apart from the other commands, where a usage error gives 1.
    ToolRun r = run({"diff", "{A}", "{A}"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    r = run({"diff", "{dir}/one.fsu", "{dir}/twins.fsu"});
    EXPECT_EQ(r.status, 1) << r.err;
    // SOLO and TWINS share position #1 but not the name, so they are reported as one item removed
    // and one added, not as a change.
    EXPECT_EQ(r.out, "removed #1 SOLO\nadded #1 TWINS\n");

    r = run({"diff", "{dir}/one.fsu", "{dir}/twins.fsu", "--json"});
    EXPECT_EQ(r.status, 1);
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["draws_same"], false);
    ASSERT_EQ(doc["items"].size(), 2u);
    EXPECT_EQ(doc["items"][0]["status"], "removed");
    EXPECT_EQ(doc["items"][0]["a"]["index"], 1);
    EXPECT_EQ(doc["items"][0]["a"]["name"], "SOLO");
    // An item present on one side has null on the other, so a reader can rely on both keys being
    // there.
    EXPECT_TRUE(doc["items"][0]["b"].is_null());
    EXPECT_EQ(doc["items"][1]["status"], "added");
    EXPECT_EQ(doc["items"][1]["b"]["grouping"]["image_count"], 4);

    // The first archive is good, so the message has to name the second one, and no differences may
    // have been printed.
    r = run({"diff", "{A}", "{dir}/short.fsu"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(files() / "short.fsu"), std::string::npos) << r.err;
    // A usage error is trouble, never "they differ".
    r = run({"diff", "{A}"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "fsutool: missing B (see fsutool diff --help)\n");
    EXPECT_EQ(run({"diff", "{A}", "{A}", "--jsn"}).status, 2);
}

// The report is printed as it is found: an item too large to draw stops it after the items
// before it, with the error and status 2; the JSON's draws_same is known before its items.
TEST(FsutoolDiff, TheReportStopsAtAnItemTooLargeToDraw) {
    // Both items are made with the same varying pixel, the last of a 2 x 2 image. The second item
    // also has an image placed at 9000, 9000, which stretches the area that holds its images to
    // 9002 x 9002.
    const auto archive = [](uint8_t pixel) {
        const Bytes px = {1, 2, 3, pixel};
        return FSUwriter::archive_bytes(
            {0,
             {{"ONE__", {FSUwriter::image("A0a", FSUwriter::sprite(0, 0, 2, 2, px))}},
              {"TWO__",
               {FSUwriter::image("A0a", FSUwriter::sprite(0, 0, 2, 2, px)),
                FSUwriter::image("B0a", FSUwriter::sprite(9000, 9000, 2, 2, Bytes{1, 2, 3, 4}))}}}});
    };
    const TempFile a(archive(4)), b(archive(5));
    ToolRun r = run({"diff", a.path(), b.path()});
    EXPECT_EQ(r.status, 2);
    // The pixel that differs is the one at x 1, y 1; the ranges 1..2 give the end as the position
    // after it. TWO differs as well, but it is not reported because it cannot be drawn.
    EXPECT_EQ(r.out, "changed #1 ONE image #1 A0a: 1 pixel in x 1..2, y 1..2\n");
    EXPECT_EQ(r.err, "fsutool: Cannot compare \"" + b.path() +
                         "\": item #2 is too large to draw (9002 x 9002)\n");
    r = run({"diff", "--json", a.path(), b.path()});
    EXPECT_EQ(r.status, 2);
    // The JSON stops partway here, so it is searched as text; a parser would reject it.
    EXPECT_NE(r.out.find("\"draws_same\": false"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\": \"ONE\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("TWO"), std::string::npos) << r.out;
}

// Printed as it is found, the report is byte for byte the one the core gathers, text and JSON:
// small ones, and thousands of repacked items (more JSON than diff holds back while it does not
// know draws_same) with or without a change after them.
TEST(FsutoolDiff, ThePrintedReportIsTheGatheredOne) {
    // Makes n items of 4 x 1 pixels. The first two pixels are i % 251 and i / 251, so no two items
    // look alike: item 8999 gets 214 and 35. With last_changed the final item's last pixel is 9
    // and not 4, so the one real change comes at the very end.
    const auto archive = [&](size_t n, bool repacked, bool last_changed) {
        FSUwriter::Archive made;
        for (size_t i = 0; i < n; ++i) {
            const Bytes px = {uint8_t(i % 251), uint8_t(i / 251), 3,
                              uint8_t(last_changed && i == n - 1 ? 9 : 4)};
            FSUwriter::Unpacked u = FSUwriter::sprite(0, 0, 4, 1, px);
            if (repacked) { // the same pixels as a masked group
                // Moves the record's last plain group into the masked list. The copy has to be
                // made before pop_back removes the original.
                u.records[0].masked.push_back({u.records[0].plain.back(), {}});
                u.records[0].plain.pop_back();
            }
            made.items.push_back({"U" + std::to_string(i), {FSUwriter::image("A0a", u)}});
        }
        return FSUwriter::archive_bytes(made);
    };
    const TempFile base(archive(9000, false, false)), repacked(archive(9000, true, false)),
        changed(archive(9000, true, true)), few(archive(20, false, false)),
        few_repacked(archive(20, true, false)), few_changed(archive(20, true, true));
    const std::string one = expand("{dir}/one.fsu"), twins = expand("{dir}/twins.fsu");
    // The pairs cover items added and removed, equal archives, and repacked items with and without
    // a real change, in small and in large numbers. In the large pair without a change the program
    // learns that the two draw the same only after all 9000 items.
    for (const auto& [a, b] :
         {std::pair(one, twins), std::pair(one, one), std::pair(few.path(), few_repacked.path()),
          std::pair(few.path(), few_changed.path()), std::pair(base.path(), repacked.path()),
          std::pair(base.path(), changed.path())}) {
        const ArchiveDiff diff = diff_archives(a, b);
        const ToolRun text = run({"diff", a, b}), json = run({"diff", "--json", a, b});
        // Repacked items alone count as drawing the same, so the status is 0 although the report
        // has something to say about them.
        EXPECT_EQ(text.status, diff.draws_same() ? 0 : 1) << a << " " << b;
        EXPECT_EQ(json.status, text.status);
        // Compared inside EXPECT_TRUE so that a failure prints the two paths; EXPECT_EQ would
        // print reports of thousands of lines.
        EXPECT_TRUE(text.out == diff_text(diff)) << a << " " << b;
        EXPECT_TRUE(json.out == diff_json(diff, a, b)) << a << " " << b;
    }
}

// diff --out: one picture per changed image under export --all's names, the core's picture
// byte for byte; refused without --common, and nothing replaced without --force.
TEST(FsutoolDiff, OutWritesThePicturesOfChangedImagesOnly) {
    // Takes the second image from an item with another seed and keeps the first, so exactly one of
    // the two images differs and one picture is expected.
    FSUwriter::Item solo = item("SOLO_", {"A0a", "A1a"}, 1);
    solo.images[1] = item("SOLO_", {"A0a", "A1a"}, 4).images[1];
    const std::string changed =
        files().put("solo_changed.fsu", FSUwriter::archive_bytes({0, {solo}}));
    const OutDir out;
    const std::vector<std::string> args = {"diff", "{dir}/one.fsu", changed, "--out", out.str()};
    const std::string picture = out / "1-SOLO/A1a.png";

    ToolRun r = run(args);
    EXPECT_EQ(r.status, 2);
    // The missing option is noticed before anything is written. As with other usage errors of
    // diff, the status is 2.
    EXPECT_EQ(r.err, "fsutool: --out needs --common COMMON.FS (see fsutool diff --help)\n");
    EXPECT_FALSE(fs::exists(out.path));

    std::vector<std::string> with_common = args;
    with_common.insert(with_common.end(), {"-c", "{C}"});
    r = run(with_common);
    // Writing pictures does not change the meaning of the status: 1 still says that the archives
    // differ. The text report must also be the same as without --out.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, run({"diff", "{dir}/one.fsu", changed}).out);
    EXPECT_EQ(names_in(out.path), std::set<std::string>{"1-SOLO"});
    EXPECT_EQ(names_in(out.path / "1-SOLO"), std::set<std::string>{"A1a.png"});
    Session a, b;
    // The reference picture needs both sides open with a palette and the item loaded. The pairs
    // hold pointers, so the loop works on a and b themselves and not on copies.
    for (auto [session, path] : {std::pair{&a, files() / "one.fsu"}, std::pair{&b, changed}}) {
        session->open_archive(path);
        session->load_palette(files().common);
        ASSERT_EQ(session->load_item(0), 0);
    }
    // The 1 is the image's number counted from 0, that is A1a.
    const Bytes expected = diff_picture_png(a, b, 1);
    EXPECT_EQ(read_file(picture), expected);

    // Marker bytes in place of the picture show whether the refused run touched it; the forced run
    // must then bring back the exact picture.
    const Bytes kept = {'k', 'e', 'e', 'p'};
    write_file(picture, kept);
    r = run(with_common);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "fsutool: \"" + picture + "\" already exists; --force replaces it\n");
    EXPECT_EQ(read_file(picture), kept);
    with_common.push_back("--force");
    EXPECT_EQ(run(with_common).status, 1);
    EXPECT_EQ(read_file(picture), expected);

    // Archives that draw the same: status 0, no folder made.
    const OutDir same;
    r = run({"diff", "{dir}/one.fsu", "{dir}/one.fsu", "-c", "{C}", "--out", same.str()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(same.path));
}

// merge: what it took, conflicts listed with nothing written, --prefer, an existing OUT kept.
TEST(FsutoolMerge, TakesListsConflictsAndWritesOnlyWithoutThem) {
    // The three archives differ only in the seed, so both mods change both images of the same
    // item. That gives two conflicts when they are merged together and none when one is used
    // alone.
    const std::string base =
        files().put("base.fsu", FSUwriter::archive_bytes({0, {item("ONE__", {"A0a", "A1a"}, 1)}}));
    const std::string mod1 =
        files().put("mod1.fsu", FSUwriter::archive_bytes({0, {item("ONE__", {"A0a", "A1a"}, 2)}}));
    const std::string mod2 =
        files().put("mod2.fsu", FSUwriter::archive_bytes({0, {item("ONE__", {"A0a", "A1a"}, 3)}}));
    OutDir out;
    fs::create_directories(out.path);
    const std::string merged = out / "m.fsu";

    ToolRun r = run({"merge", base, mod1, mod2, "-o", merged});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "conflict: #1 ONE image #1 A0a changed by mods 1 and 2\n"
                     "conflict: #1 ONE image #2 A1a changed by mods 1 and 2\n");
    EXPECT_EQ(r.err, "fsutool: 2 conflicts; nothing written (--prefer N lets mod N win them)\n");
    // The conflicts are listed on stdout although the run fails, and the output file must not
    // exist, not even empty.
    EXPECT_FALSE(fs::exists(merged));

    r = run({"merge", base, mod1, mod2, "-o", merged, "--prefer", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(merged), slurp(mod2)); // mod 2's images, copied byte for byte
    // The next line checks that the refused run left the earlier result alone.
    EXPECT_EQ(run({"merge", base, mod1, "-o", merged}).status, 2); // exists, no --force
    EXPECT_EQ(slurp(merged), slurp(mod2));
    // With one mod there is nothing to conflict with, so its image data is taken as it is and the
    // result equals mod1.
    r = run({"merge", base, mod1, "-o", merged, "--force", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(nlohmann::json::parse(r.out)["taken"][0], "#1 ONE: changed by mod 1");
    EXPECT_EQ(slurp(merged), slurp(mod1));

    // Every --prefer that names no mod is refused in the same words.
    for (const char* given : {"2", "0", "x", "-1"}) {
        // With a single mod the valid range is 1 to 1, so even 2 is refused. The value -1 must be
        // read as the option's value and not as another option. The output file exists and --force
        // is missing, yet the usage error with status 1 is what must be reported.
        r = run({"merge", base, mod1, "-o", merged, "--prefer", given});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "fsutool: --prefer takes a mod's number from 1 to 1 (got \"" +
                             std::string(given) + "\") (see fsutool merge --help)\n");
    }
    EXPECT_EQ(run({"merge", base, "-o", merged}).err,
              "fsutool: missing MOD (see fsutool merge --help)\n");
}

// merge writes its file as the core lays it out, a piece at a time: the same bytes as the core's
// archive in one buffer; a write that fails (a file size limit below the output) is a data
// error with nothing left under the name, and a file it was to replace stays as it was.
TEST(FsutoolMerge, WritesItemByItemTheCoresBytesAndNothingCutShort) {
    std::vector<FSUwriter::Item> items, changed, added;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "U" + std::to_string(100 + i) + "_";
        items.push_back(item(name, {"A0a", "A1a", "A2a", "FA0"}, i % 7));
        // Every fifth item, starting with the third, is built with seed 3 + i % 4 in place of i %
        // 7; item 2, for example, goes from seed 2 to 5. The others are copies of the base items.
        changed.push_back(i % 5 == 2 ? item(name, {"A0a", "A1a", "A2a", "FA0"}, 3 + i % 4)
                                     : items.back());
    }
    // The second mod changes nothing and adds one item at the end, so it cannot conflict with the
    // first and the merge has both a change and an addition to write.
    added = items;
    added.push_back(item("NEW__", {"A0a"}, 9));
    const std::string base = files().put("stream_base.fsu", FSUwriter::archive_bytes({0, items}));
    const std::string mod1 = files().put("stream_mod1.fsu", FSUwriter::archive_bytes({0, changed}));
    const std::string mod2 = files().put("stream_mod2.fsu", FSUwriter::archive_bytes({0, added}));
    const Bytes expected = merge_archives(base, {mod1, mod2}).bytes();
    // The runs below are limited to 1,024 bytes. If the fixture ever shrank below that, they would
    // succeed and test nothing, so the size is checked first.
    ASSERT_GT(expected.size(), 2048u); // past the limit below
    OutDir out;
    fs::create_directories(out.path);

    ToolRun r = run({"merge", base, mod1, mod2, "-o", out / "m.fsu"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(out / "m.fsu"), expected);

    // The limit is 2 blocks of 512 bytes, so the write breaks off partway through the archive.
    r = run({"merge", base, mod1, mod2, "-o", out / "cut.fsu"}, 2); // 1,024 bytes at most
    EXPECT_EQ(r.status, 2);
    // The summary of what was taken must not appear when the file could not be written.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    write_file(out / "old.fsu", Bytes{'o', 'l', 'd'});
    r = run({"merge", base, mod1, mod2, "-o", out / "old.fsu", "--force"}, 2);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(out / "old.fsu"), (Bytes{'o', 'l', 'd'}));
    // Neither cut.fsu nor a temporary file may remain. The folder holds just the successful merge
    // and the old file.
    EXPECT_EQ(names_in(out.path), (std::set<std::string>{"m.fsu", "old.fsu"}));
}

TEST(FsutoolExportOverwrite, FileThatCannotBeReplacedIsADataError) {
    OutDir out;
    // --force replaces files and links, but a folder in the place of the second image has to
    // remain an error.
    fs::create_directories(out.path / "A1a.bmp"); // a folder where a file should go
    const ToolRun r =
        run({"export", "{A}", "--common", "{C}", "--item", "SCOUT", "--out", out.str(), "--force"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("fsutool: Cannot create file \"" + out.str() + "/A1a.bmp\". ", 0), 0u)
        << r.err;
    // The system's reason is part of the message, so the text is matched by its start and the
    // number of lines is checked separately.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    // The first image was written before the failure and stays, so a data error in the middle of
    // an item does not undo its finished files.
    EXPECT_TRUE(fs::exists(out / "A0a.bmp"));
}

// Help wins over the rest of the command line: the last row has an unknown option and no archive,
// yet it exits with 0 and leaves stderr empty.
TEST(FsutoolHelp, HelpAndVersionOnEveryCommand) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"-h"},
                                               {"list", "--help"},
                                               {"info", "{A}", "--help"},
                                               {"export", "--bogus", "--help"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0) << args.back();
        EXPECT_EQ(r.out.rfind("Usage: fsutool", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_NE(run({"export", "--help"}).out.find("--gamma G"), std::string::npos);
    // Each usage line shows the arguments exactly as the command takes them.
    for (const auto& [command, usage] :
         std::vector<std::pair<std::string, std::string>>{{"list", "ARCHIVE"},
                                                          {"info", "ARCHIVE [ITEM]"},
                                                          {"export", "ARCHIVE"},
                                                          {"sheet", "ARCHIVE"},
                                                          {"replace", "ARCHIVE"},
                                                          {"pack", "DIR"}}) {
        const std::string out = run({command, "--help"}).out;
        // Only the first line of the help is compared, so the option descriptions below it can
        // change freely.
        EXPECT_EQ(out.substr(0, out.find('\n')),
                  "Usage: fsutool " + command + " [OPTIONS] " + usage);
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--version"},
                                               {"list", "--version"},
                                               {"info", "--version"},
                                               {"export", "--version"}}) {
        // Asking for the version needs no archive, even after a command that otherwise requires
        // one.
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "fsutool " FSU_VERSION "\n");
    }
}

// One failing command line with its expected status and message. The arguments and the message may
// hold placeholders, which are expanded when the test runs.
struct Failing {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* message; // the whole stderr line after "fsutool: "; a final '*' matches any end
};

class FsutoolErrors : public ::testing::TestWithParam<Failing> {};

// The contract shared by both tables below: nothing on stdout, one line on stderr that starts with
// "fsutool: ", and the given status. Since stdout must be empty, each row also checks that no
// partial result was printed before the error.
TEST_P(FsutoolErrors, OneLineOnStderrAndTheStatus) {
    const Failing& p = GetParam();
    const ToolRun r = run(p.args);
    EXPECT_EQ(r.status, p.status);
    EXPECT_EQ(r.out, "");
    std::string message = expand(p.message);
    // A final star is for messages whose end the table does not fix. Without it the whole line is
    // compared, newline included.
    const bool prefix = !message.empty() && message.back() == '*';
    if (prefix) {
        message.pop_back();
        EXPECT_EQ(r.err.rfind("fsutool: " + message, 0), 0u) << r.err;
        // A matching start says nothing about what follows, so the single newline at the very end
        // is checked here; the exact comparison below covers that by itself.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
    } else {
        EXPECT_EQ(r.err, "fsutool: " + message + "\n");
    }
}

// Complete except for --out, so the export_no_out case can use it unchanged.
const std::vector<std::string> export_args = {"export", "{A}", "--common", "{C}", "--item", "#1"};

// Puts the options under test after an otherwise valid export. The order matters: with "--item"
// alone in more, it is the last word and has no value, and a second "--out" comes after one
// already given.
std::vector<std::string> exporting(std::vector<std::string> more) {
    std::vector<std::string> args = export_args;
    args.push_back("--out");
    args.push_back("{dir}/never");
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Mistakes in the command line, which give status 1 outside diff. Some rows mark a border: with
// six items "2" earns a hint to #2 but "7" does not, and #0 is refused because indexes start at 1.
// The index of twenty nines is larger than 64 bits can hold and must come back in the message
// digit by digit. 0x100 is 256, one past the last palette index, and 1.33 lies within the gamma
// range but between two steps.
INSTANTIATE_TEST_SUITE_P(
    Usage, FsutoolErrors,
    ::testing::Values(
        Failing{"no_command", {}, 1, "no command (see fsutool --help)"},
        Failing{"unknown_command", {"show"}, 1, "unknown command \"show\" (see fsutool --help)"},
        Failing{"no_archive", {"list"}, 1, "missing ARCHIVE (see fsutool list --help)"},
        Failing{"two_archives",
                {"list", "{A}", "{A}"},
                1,
                "too many arguments (see fsutool list --help)"},
        Failing{"unknown_option",
                {"list", "{A}", "--zoom"},
                1,
                "unknown option --zoom (see fsutool list --help)"},
        Failing{"flag_with_value",
                {"info", "{A}", "--json=yes"},
                1,
                "--json takes no value (see fsutool info --help)"},
        Failing{"info_two_items",
                {"info", "{A}", "#1", "#2"},
                1,
                "too many arguments (see fsutool info --help)"},
        Failing{"no_such_name", {"info", "{A}", "TRUCK"}, 1, "no item named \"TRUCK\""},
        Failing{"name_in_another_case",
                {"info", "{A}", "scout"},
                1,
                "no item named \"scout\"; did you mean \"SCOUT\"?"},
        Failing{"name_in_another_case_twice",
                {"info", "{A}", "tank"},
                1,
                "no item named \"tank\"; did you mean \"TANK\" or \"TANK\"?"},
        Failing{"bare_number", {"info", "{A}", "2"}, 1, "no item named \"2\"; did you mean #2?"},
        Failing{"bare_number_past_end", {"info", "{A}", "7"}, 1, "no item named \"7\""},
        Failing{"name_of_two",
                {"info", "{A}", "TANK"},
                1,
                "several items are named \"TANK\" (#1, #3); name one by its #INDEX"},
        Failing{"index_zero", {"info", "{A}", "#0"}, 1, "no item #0 (the archive has 6 items)"},
        Failing{"index_past_end", {"info", "{A}", "#7"}, 1, "no item #7 (the archive has 6 items)"},
        Failing{"huge_index",
                {"info", "{A}", "#99999999999999999999"},
                1,
                "no item #99999999999999999999 (the archive has 6 items)"},
        Failing{"export_no_common",
                {"export", "{A}", "--all", "--out", "{dir}/never"},
                1,
                "missing --common COMMON.FS (see fsutool export --help)"},
        Failing{"export_no_out", export_args, 1, "missing --out DIR (see fsutool export --help)"},
        Failing{"export_no_items",
                {"export", "{A}", "--common", "{C}", "--out", "{dir}/never"},
                1,
                "give either --item ITEM... or --all (see fsutool export --help)"},
        Failing{"export_items_and_all", exporting({"--all"}), 1,
                "give either --item ITEM... or --all (see fsutool export --help)"},
        Failing{"item_without_value", exporting({"--item"}), 1,
                "--item needs a value (see fsutool export --help)"},
        // One value for each --item: a second word is an argument, not another item.
        Failing{"item_takes_one_value",
                {"export", "--item", "#1", "#2", "{A}", "-c", "{C}", "-o", "{dir}/never"},
                1,
                "too many arguments (see fsutool export --help)"},
        Failing{"value_before_an_option", exporting({"--gamma", "--zoom"}), 1,
                "--gamma needs a value (see fsutool export --help)"},
        Failing{"quiet_with_value",
                {"list", "{A}", "--quiet=1"},
                1,
                "--quiet takes no value (see fsutool list --help)"},
        Failing{"quiet_with_empty_value",
                {"export", "{A}", "-q", "--quiet=", "-c", "{C}", "--all", "-o", "{dir}/never"},
                1,
                "--quiet takes no value (see fsutool export --help)"},
        Failing{"unknown_short_option",
                {"list", "{A}", "-x"},
                1,
                "unknown option -x (see fsutool list --help)"},
        Failing{"out_twice", exporting({"--out", "{dir}/other"}), 1,
                "--out is given twice (see fsutool export --help)"},
        Failing{"out_empty",
                {"export", "{A}", "--common", "{C}", "--all", "--out="},
                1,
                "--out needs a value (see fsutool export --help)"},
        Failing{"format_unknown", exporting({"--format", "gif"}), 1,
                "--format takes bmp or png (got \"gif\")"},
        Failing{"shadow_alpha_without_png", exporting({"--shadow-alpha", "10"}), 1,
                "--shadow-alpha needs --format png (see fsutool export --help)"},
        Failing{"palette_without_png", exporting({"--palette", "used"}), 1,
                "--palette needs --format png (see fsutool export --help)"},
        Failing{"palette_unknown", exporting({"--format", "png", "--palette", "some"}), 1,
                "--palette takes full or used (got \"some\")"},
        Failing{"sheet_palette_unknown",
                {"sheet", "{A}", "-c", "{C}", "--all", "-o", "{dir}/never", "--sheet-palette",
                 "256"},
                1,
                "--sheet-palette takes full or used (got \"256\")"},
        Failing{"shadow_alpha_too_big", exporting({"--format", "png", "--shadow-alpha", "256"}), 1,
                "--shadow-alpha takes an alpha from 0 to 255 (got \"256\")"},
        Failing{"sheet_padding",
                {"sheet", "{A}", "-c", "{C}", "--all", "-o", "{dir}/never", "--padding", "-1"},
                1,
                "--padding takes a number from 0 to 64 (got \"-1\")"},
        Failing{"gamma_off_the_bar", exporting({"--gamma", "1.33"}), 1,
                "--gamma takes 1.00 to 2.00 in steps of 0.05 (got \"1.33\")"},
        Failing{"gamma_above", exporting({"--gamma", "2.05"}), 1,
                "--gamma takes 1.00 to 2.00 in steps of 0.05 (got \"2.05\")"},
        Failing{"gamma_below", exporting({"--gamma", "0.95"}), 1,
                "--gamma takes 1.00 to 2.00 in steps of 0.05 (got \"0.95\")"},
        Failing{"gamma_comma", exporting({"--gamma", "1,3"}), 1,
                "--gamma takes 1.00 to 2.00 in steps of 0.05 (got \"1,3\")"},
        Failing{"gamma_nan", exporting({"--gamma", "nan"}), 1,
                "--gamma takes 1.00 to 2.00 in steps of 0.05 (got \"nan\")"},
        Failing{"background_256", exporting({"--background", "256"}), 1,
                "--background takes a palette index from 0 to 255 (got \"256\")"},
        Failing{"background_negative", exporting({"--background", "-1"}), 1,
                "--background takes a palette index from 0 to 255 (got \"-1\")"},
        Failing{"shadow_hex_too_big", exporting({"--shadow", "0x100"}), 1,
                "--shadow takes a palette index from 0 to 255 (got \"0x100\")"},
        Failing{"shadow_junk", exporting({"--shadow", "12a"}), 1,
                "--shadow takes a palette index from 0 to 255 (got \"12a\")"},
        Failing{"export_unknown_item",
                {"export", "{A}", "--common", "{C}", "--item", "NONE", "--out", "{dir}/never"},
                1,
                "no item named \"NONE\""}),
    [](const auto& info) { return std::string(info.param.what); });

// Bad files and data, which give status 2. For the archives where GOOD_ comes first, the message
// must name item #2. A COMMON.FS that can be read but lacks a palette gets its own wording, apart
// from one that is missing or damaged. In the common_is_an_archive case the reason after the colon
// is left open. The FIFO rows must come back at all: opening a FIFO to read normally blocks until
// a writer appears, so the type has to be checked without waiting.
INSTANTIATE_TEST_SUITE_P(
    Data, FsutoolErrors,
    ::testing::Values(
        Failing{"missing_archive",
                {"list", "{dir}/none.fsu"},
                2,
                "Can't load Quillmarsh FSU archive! File \"{dir}/none.fsu\" not found."},
        Failing{"short_archive",
                {"list", "{dir}/short.fsu"},
                2,
                "Can't load Quillmarsh FSU archive! File \"{dir}/short.fsu\" is damaged."},
        Failing{"huge_archive",
                {"list", "{dir}/huge.fsu"},
                2,
                "Can't load Quillmarsh FSU archive! File \"{dir}/huge.fsu\" is too large for an "
                "FSU archive (more than 4 GiB)."},
        Failing{"huge_common",
                {"export", "{A}", "--common", "{dir}/huge.fs", "--all", "--out", "{dir}/never"},
                2,
                "Can't load Quillmarsh FS archive! File \"{dir}/huge.fs\" is too large for an FS "
                "archive (more than 4 GiB)."},
        Failing{"item_count_past_end",
                {"info", "{dir}/count.fsu"},
                2,
                "Can't load Quillmarsh FSU archive! File \"{dir}/count.fsu\" is damaged."},
        Failing{"list_damaged_item",
                {"list", "{dir}/bad.fsu"},
                2,
                "Loading unit failed! (item #2 \"BAD\")"},
        // What loading refuses before it decodes, list refuses too, with nothing printed.
        Failing{"list_negative_count",
                {"list", "{dir}/negative.fsu", "--json"},
                2,
                "Loading unit failed! (item #2 \"NEG\")"},
        Failing{"list_table_past_end",
                {"list", "{dir}/table.fsu"},
                2,
                "Loading unit failed! (item #2 \"TABLE\")"},
        Failing{"list_empty_range",
                {"list", "{dir}/emptyrange.fsu"},
                2,
                "Loading unit failed! (item #2 \"EMPTY\")"},
        Failing{"info_damaged_item",
                {"info", "{dir}/bad.fsu", "--json"},
                2,
                "Loading unit failed! (item #2 \"BAD\")"},
        Failing{
            "export_damaged_item",
            {"export", "{dir}/bad.fsu", "--common", "{C}", "--item", "BAD", "--out", "{dir}/never"},
            2,
            "Loading unit failed! (item #2 \"BAD\")"},
        Failing{"missing_common",
                {"export", "{A}", "--common", "{dir}/none.fs", "--all", "--out", "{dir}/never"},
                2,
                "Can't load Quillmarsh FS archive! File \"{dir}/none.fs\" not found."},
        Failing{"short_common",
                {"export", "{A}", "--common", "{dir}/short.fs", "--all", "--out", "{dir}/never"},
                2,
                "Can't load Quillmarsh FS archive! File \"{dir}/short.fs\" is damaged."},
        Failing{"no_units_pal",
                {"export", "{A}", "--common", "{dir}/nounits.fs", "--all", "--out", "{dir}/never"},
                2,
                "--common \"{dir}/nounits.fs\" is no COMMON.FS: UNITS.PAL not found in COMMON.FS "
                "archive!"},
        Failing{"no_system_pal",
                {"export", "{A}", "--common", "{dir}/nosystem.fs", "--all", "--out", "{dir}/never"},
                2,
                "--common \"{dir}/nosystem.fs\" is no COMMON.FS: SYSTEM.PAL not found in COMMON.FS "
                "archive!"},
        Failing{"units_pal_length",
                {"export", "{A}", "--common", "{dir}/shortpal.fs", "--all", "--out", "{dir}/never"},
                2,
                "--common \"{dir}/shortpal.fs\" is no COMMON.FS: Can't load palettes! Invalid "
                "UNITS.PAL file length."},
        Failing{"common_is_an_archive",
                {"sheet", "{A}", "-c", "{A}", "--all", "-o", "{dir}/never"},
                2,
                "--common \"{A}\" is no COMMON.FS: *"},
        // Each side of diff is first looked at for a patch's start, a FIFO refused there too.
        Failing{"diff_fifo",
                {"diff", "{dir}/fifo", "{A}"},
                2,
                "Can't load Quillmarsh FSU archive! File \"{dir}/fifo\" not found."},
        Failing{"diff_fifo_b",
                {"diff", "{A}", "{dir}/fifo"},
                2,
                "Can't load Quillmarsh FSU archive! File \"{dir}/fifo\" not found."},
        Failing{"apply_missing_patch",
                {"apply", "{A}", "{dir}/none.fsupatch", "-o", "{dir}/never"},
                2,
                "Cannot read \"{dir}/none.fsupatch\": No such file or directory"},
        Failing{"apply_fifo_patch",
                {"apply", "{A}", "{dir}/fifo", "-o", "{dir}/never"},
                2,
                "Cannot read \"{dir}/fifo\": It is not a regular file"},
        Failing{"out_is_a_file",
                {"export", "{A}", "--common", "{C}", "--item", "#1", "--out", "{A}"},
                2,
                "--out \"{A}\" is a file, not a folder"},
        Failing{"sheet_out_is_a_file",
                {"sheet", "{A}", "-c", "{C}", "--all", "-o", "{A}"},
                2,
                "--out \"{A}\" is a file, not a folder"},
        Failing{"anim_out_is_a_file",
                {"anim", "{A}", "-c", "{C}", "--all", "-o", "{A}"},
                2,
                "--out \"{A}\" is a file, not a folder"}),
    [](const auto& info) { return std::string(info.param.what); });
