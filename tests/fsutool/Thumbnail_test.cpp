// fsutool thumbnail as a file manager runs it: the Exec line of dist/fsuview.thumbnailer (the
// file installed to share/thumbnailers) with %i, %o and %s filled in. The pictures are checked
// pixel by pixel against the export's own PNG (or the grey ramp), and damaged files end with
// status 2 and no output file.
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "FixtureItems.h"
#include "PngRead.h"
#include "SampleUnits.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes units_pal = SampleUnits::palette_bytes(288, 5);
const Bytes system_pal = SampleUnits::palette_bytes(96, 77);

// The Exec line's words with the file manager's fields filled in; its program is the fsutool
// under test.
std::vector<std::string> exec_line(const std::string& input, const std::string& output, int size) {
    // A path that can't be opened yields no lines, so exec stays empty and the check at the end of
    // the function throws. If the file has several Exec= lines, the last one counts.
    std::ifstream in(FSU_THUMBNAILER);
    std::string line, exec;
    while (std::getline(in, line))
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    // The line is split at white space before the fields are filled in, so a path with spaces
    // stays one argument. Quotes in the Exec line get no special treatment, and a field is
    // replaced only where it is a whole word.
    std::istringstream words(exec);
    std::vector<std::string> out;
    for (std::string word; words >> word;) {
        if (word == "%i") word = input;
        if (word == "%o") word = output;
        if (word == "%s") word = std::to_string(size);
        out.push_back(word);
    }
    if (out.empty() || out[0] != "fsutool") throw std::runtime_error("no Exec=fsutool line");
    out.erase(out.begin()); // run_fsutool starts the fsutool under test
    return out;
}

// Every run sees a settings folder of the test's own, never the user's config.ini.
class Thumbnailer : public ::testing::Test {
public:
    // The variable has to be set before fsutool starts, because the child process inherits it.
    // Nothing is written to the folder here; only the ConfigCommonPath case puts a config.ini in
    // it.
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1); }
    // The extra words go after those of the Exec line, so a case can add options without touching
    // the installed command.
    ToolRun thumbnail(const std::string& input, int size, std::vector<std::string> more = {}) {
        std::vector<std::string> args = exec_line(input, out(), size);
        args.insert(args.end(), more.begin(), more.end());
        return run_fsutool(args);
    }
    std::string out() const { return dir / "out.png"; }
    std::string put(const std::string& name, const Bytes& bytes) const {
        fs::create_directories(fs::path(dir / name).parent_path());
        write_file(dir / name, bytes);
        return dir / name;
    }
    // GoogleTest builds a new fixture object for each test, so each test and each parameter starts
    // with its own folder. Within one test, out() names the same file on every run.
    TempDir dir{"thumbnail"};
};

// One item with one image, so its box is the image's own and the export's PNG of it holds the
// very pixels the thumbnail enlarges.
Bytes one_image_archive() {
    return FSUwriter::archive_bytes({0, {fixture_item("SOLO_", {"A0a"}, 3)}});
}

// With option set, the run gets the file through -c; with config set, through config.ini. With
// neither, the run has to find the file by itself, or use the grey ramp when common_at is empty.
struct ColourCase {
    const char* name;
    // Where COMMON.FS is put ("" for nowhere) and how the run finds it.
    const char* common_at;
    bool option;
    bool config;
};

// GoogleTest prints the parameter of a failed case through this operator; without it the struct
// would appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const ColourCase& c) {
    return os << c.name;
}

class ThumbnailColours : public Thumbnailer, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ThumbnailColours, EachPixelIsTheExportsColourEnlargedByAWholeFactor) {
    const ColourCase& c = GetParam();
    const std::string archive = put("game/UNITS.FSU", one_image_archive());
    const Bytes common = fs_write({{"UNITS.PAL", units_pal}, {"SYSTEM.PAL", system_pal}});
    // The export needs a palette in the grey case too, so it gets its own copy, in a folder apart
    // from the archive's so that it doesn't count as a file beside the archive.
    const std::string common_path = put("reference/COMMON.FS", common);
    if (*c.common_at) put(c.common_at, common);
    // Counted from config/fsuview, the two steps up lead back to the test's folder, so the setting
    // names elsewhere/COMMON.FS, which is where the ConfigCommonPath case puts the file.
    if (c.config)
        put("config/fsuview/config.ini",
            Bytes(std::string_view("[PATH]\ncommon_path=../../elsewhere/COMMON.FS\n").begin(),
                  std::string_view("[PATH]\ncommon_path=../../elsewhere/COMMON.FS\n").end()));
    const ToolRun r = thumbnail(archive, 64,
                                c.option ? std::vector<std::string>{"-c", dir / c.common_at}
                                         : std::vector<std::string>{});
    ASSERT_EQ(r.status, 0) << r.err;
    // A good run is silent, and that includes the one that falls back to grey for want of a
    // COMMON.FS.
    EXPECT_EQ(r.out + r.err, "");

    // The reference: the export's PNG of the image (its indices and colour table).
    const ToolRun e = run_fsutool({"export", archive, "-c", common_path, "--item", "#1", "-o",
                                   dir / "png", "--format", "png", "-q"});
    ASSERT_EQ(e.status, 0) << e.err;
    const PngFile ref = read_png(read_file(dir / "png/A0a.png"));
    const PngFile got = read_png(read_file(out()));
    // Colour type 6 is RGB with alpha. The comparison below relies on it when it steps four bytes
    // per pixel through the rows.
    ASSERT_EQ(got.colour_type, 6);
    // Integer division gives the largest whole factor that fits: an image 20 x 12 would get 64 /
    // 20 = 3 and come out 60 x 36. The check for at least 2 makes sure that something is really
    // enlarged, and keeps a zero out of the divisions in the loop.
    const uint32_t factor = 64 / std::max(ref.width, ref.height);
    ASSERT_GE(factor, 2u);
    ASSERT_EQ(got.width, ref.width * factor);
    ASSERT_EQ(got.height, ref.height * factor);
    const bool grey = !*c.common_at;
    for (uint32_t y = 0; y < got.height; ++y)
        for (uint32_t x = 0; x < got.width; ++x) {
            const uint8_t index = ref.at(x / factor, y / factor);
            std::array<uint8_t, 4> want = {ref.plte[index * 3], ref.plte[index * 3 + 1],
                                           ref.plte[index * 3 + 2], 255};
            if (grey) want = {index, index, index, 255};
            // These two indices are tested after the grey choice, so they override both palettes:
            // 254 is fully transparent and 253 is black at about half opacity.
            if (index == 254) want = {0, 0, 0, 0};
            if (index == 253) want = {0, 0, 0, 128};
            const uint8_t* p = got.indices[y].data() + 4 * x;
            ASSERT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), want)
                << "at " << x << "," << y << " index " << int(index);
        }
}

// The lambda turns the name field into the test's suffix, so names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Sources, ThumbnailColours,
    ::testing::Values(ColourCase{"CommonOption", "other/COMMON.FS", true, false},
                      ColourCase{"BesideInAnyCase", "game/common.Fs", false, false},
                      ColourCase{"ConfigCommonPath", "elsewhere/COMMON.FS", false, true},
                      ColourCase{"GreyRamp", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Thumbnailer, TheDemoArchiveGivesAContactSheetThatFitsEachSize) {
    ASSERT_TRUE(make_demo(dir / "demo"));
    // The demo's five units: a 3 x 3 grid at 256, 2 x 2 at 128, one unit alone below 128.
    struct Want {
        int size, grid, units;
    };
    for (const Want& w : {Want{256, 3, 5}, Want{128, 2, 4}, Want{48, 1, 1}}) {
        SCOPED_TRACE(w.size);
        fs::remove(out());
        const ToolRun r = thumbnail(dir / "demo/UNITS.FSU", w.size);
        ASSERT_EQ(r.status, 0) << r.err;
        const PngFile png = read_png(read_file(out()));
        EXPECT_LE(png.width, uint32_t(w.size));
        EXPECT_LE(png.height, uint32_t(w.size));
        EXPECT_EQ(std::max(png.width, png.height), uint32_t(w.size / w.grid * w.grid));
        // Each unit in a cell of its own: cells with an opaque pixel.
        const uint32_t cell = uint32_t(w.size / w.grid);
        std::set<std::pair<uint32_t, uint32_t>> drawn;
        for (uint32_t y = 0; y < png.height; ++y)
            for (uint32_t x = 0; x < png.width; ++x)
                if (png.indices[y][4 * x + 3] == 255) drawn.insert({x / cell, y / cell});
        EXPECT_EQ(drawn.size(), size_t(w.units));
    }
}

TEST_F(Thumbnailer, ALinkInTheOutputsPlaceIsReplacedNeverFollowed) {
    const std::string archive = put("UNITS.FSU", one_image_archive());
    const std::string victim = put("victim.txt", {'k', 'e', 'e', 'p'});
    ASSERT_EQ(::symlink(victim.c_str(), out().c_str()), 0);
    const ToolRun r = thumbnail(archive, 128);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat info {};
    // lstat looks at the name itself. stat would follow a link left in place and report the
    // regular file behind it, so the check would pass wrongly.
    ASSERT_EQ(::lstat(out().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(read_file(victim), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_NO_THROW(read_png(read_file(out())));
}

// The first item's table moved 3.5 GiB into a sparse file: the thumbnail reads its few ranges
// and draws it within an address space far smaller than the file, where reading the whole file
// (as `info` does) cannot even start.
TEST_F(Thumbnailer, AnItemFarIntoAHugeFileCostsNoMoreMemoryThanOneNearItsStart) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit leaves no room for AddressSanitizer's shadow memory";
#else
    Bytes bytes = one_image_archive();
    // The offset of the first item's table is stored at bytes 13 to 16, low byte first.
    const uint32_t table_at = uint32_t(bytes[13]) | uint32_t(bytes[14]) << 8 |
                              uint32_t(bytes[15]) << 16 | uint32_t(bytes[16]) << 24;
    const Bytes table(bytes.begin() + table_at, bytes.begin() + table_at + 2 + 9);
    // The value is 3758096384, or 0xE0000000: too large for a signed 32-bit int, hence the u, but
    // still within the 32-bit offset field. The loop below stores it as 00 00 00 E0.
    const uint32_t far = 7u << 29; // 3.5 GiB
    for (int k = 0; k < 4; ++k)
        bytes[size_t(13 + k)] = uint8_t(far >> (8 * k));
    const std::string archive = put("far.fsu", bytes);
    {
        // Opening for both reading and writing keeps the existing contents, where writing alone
        // would empty the file. The block closes the stream, so the table is on file before the
        // size check and the runs.
        std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(far);
        f.write(reinterpret_cast<const char*>(table.data()), std::streamsize(table.size()));
    }
    ASSERT_GT(fs::file_size(archive), uint64_t(far));
    // ulimit -v counts in KiB, so the limit is 256 MiB. It is set in the shell that system starts
    // and passes to fsutool through exec, leaving the test process itself unlimited.
    const auto limited = [&](const std::string& words) {
        return std::system(("ulimit -v 262144 && exec " FSUTOOL_PATH " " + words).c_str());
    };
    EXPECT_EQ(limited("thumbnail '" + archive + "' '" + out() + "' --size 64"), 0);
    EXPECT_EQ(read_png(read_file(out())).colour_type, 6);
    // This is the control: it shows that the limit really bites, without which the thumbnail's
    // success would prove nothing.
    EXPECT_NE(limited("info '" + archive + "' 2>/dev/null"), 0);
#endif
}

// A config.ini of 1 GiB (its key at the start, then a sparse hole): the thumbnailer reads only
// its first bytes for the key it needs, and takes its colours from the COMMON.FS it names
// (before, the whole file was read: a gigabyte for one key).
TEST_F(Thumbnailer, ReadsOnlyTheStartOfAHugeConfigIni) {
    const std::string archive = put("game/UNITS.FSU", one_image_archive());
    put("elsewhere/COMMON.FS", fs_write({{"UNITS.PAL", units_pal}, {"SYSTEM.PAL", system_pal}}));
    const std::string_view key = "[PATH]\ncommon_path=../../elsewhere/COMMON.FS\n";
    const std::string config = put("config/fsuview/config.ini", Bytes(key.begin(), key.end()));
    ASSERT_EQ(thumbnail(archive, 64).status, 0);
    const Bytes small = read_file(out());
    fs::resize_file(config, uint64_t(1) << 30);
    struct rusage usage {};
    const ToolRun r = run_fsutool(exec_line(archive, out(), 64), 0, {}, &usage);
    ASSERT_EQ(r.status, 0) << r.err;
    RecordProperty("peak_kib", int(usage.ru_maxrss));
    if (peak_memory_meaningful()) {
        EXPECT_LT(usage.ru_maxrss, 16 * 1024);
    }
    EXPECT_EQ(read_file(out()), small); // the same colours, from the same key
}

// Nine items whose first images are LZ bombs (an 8 x 8 picture, then 40 MB of zero bytes in
// some 30 KB packed), one of them a large picture of 700 x 700: the thumbnail decodes each
// only as far as its rows, holds one large picture at a time and draws them all within
// 16 MiB at the largest size (before, each bomb was decoded whole: 48 to 81 MB).
TEST_F(Thumbnailer, LzBombsAreDecodedOnlyToTheirRowsWithinSixteenMiB) {
    const std::string input = dir / "bombs.fsu";
    make_in_child([&] {
        FSUwriter::Archive archive;
        for (int i = 0; i < 9; ++i) {
            FSUwriter::Unpacked picture = FSUwriter::sprite(i, 0, 8, 8, Bytes(64, uint8_t(40 + i)));
            if (i == 4)
                picture = FSUwriter::sprite(0, 0, 700, 700, Bytes(700 * 700, 77));
            else
                picture.tail.assign(40000000, 0);
            archive.items.push_back(
                {"BOMB" + std::to_string(i), {FSUwriter::image("A0a", picture)}});
        }
        write_file(input, FSUwriter::archive_bytes(archive));
    });
    for (const int size : {256, 1024}) {
        struct rusage usage {};
        const ToolRun r = run_fsutool(exec_line(input, out(), size), 0, {}, &usage);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_GT(read_png(read_file(out())).width, uint32_t(size - 3)); // three cells across
        RecordProperty("peak_kib_" + std::to_string(size), int(usage.ru_maxrss));
        if (peak_memory_meaningful()) {
            EXPECT_LT(usage.ru_maxrss, 16 * 1024) << size;
        }
    }
}

// Damaged and hostile inputs: status 2, one line on stderr, and nothing at the output's name.
struct Damaged {
    const char* name;
    // Parameters are built before any fixture exists, so a case carries a function that makes its
    // file once the test's folder is there.
    std::function<std::string(Thumbnailer&)> make; // the input's path
    std::vector<std::string> more = {};
};

std::ostream& operator<<(std::ostream& os, const Damaged& d) {
    return os << d.name;
}

// A sound archive of two items whose first images sit right after their tables.
FSUwriter::Archive two_items() {
    return {0, {fixture_item("ONE__", {"A0a", "B0a"}, 1), fixture_item("TWO__", {"A0a"}, 2)}};
}

class ThumbnailDamaged : public Thumbnailer, public ::testing::WithParamInterface<Damaged> {};

TEST_P(ThumbnailDamaged, EndsWithStatusTwoAndNoOutputFile) {
    const std::string input = GetParam().make(*this);
    // At 128 the sheet has room for more than one unit, so damage in the second item matters as
    // well as in the first.
    const ToolRun r = thumbnail(input, 128, GetParam().more);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("fsutool: ", 0), 0u) << r.err;
    // symlink_status doesn't follow links, so even a dangling link at the output's name would
    // count as something left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(out()))) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ThumbnailDamaged,
    ::testing::Values(
        Damaged{"Missing", [](Thumbnailer& t) { return t.dir / "none.fsu"; }},
        Damaged{"Empty", [](Thumbnailer& t) { return t.put("a.fsu", {}); }},
        Damaged{"ShortHeader",
                [](Thumbnailer& t) {
                    return t.put("a.fsu", {0, 0, 0, 0, 1});
                }},
        Damaged{"ItemCountPastTheEnd",
                [](Thumbnailer& t) {
                    FSUwriter::Archive a = two_items();
                    a.item_count = 1000;
                    return t.put("a.fsu", FSUwriter::archive_bytes(a));
                }},
        Damaged{"TablePastTheEnd",
                [](Thumbnailer& t) {
                    FSUwriter::Archive a = two_items();
                    a.items[1].table_offset = 0xFFFFFFF0u;
                    return t.put("a.fsu", FSUwriter::archive_bytes(a));
                }},
        Damaged{"NegativeImageCount",
                [](Thumbnailer& t) {
                    FSUwriter::Archive a = two_items();
                    a.items[0].image_count = -3;
                    return t.put("a.fsu", FSUwriter::archive_bytes(a));
                }},
        Damaged{"ImagePastTheEnd",
                [](Thumbnailer& t) {
                    FSUwriter::Archive a = two_items();
                    a.items[1].images[0].offset = 0xFFFFFF00u;
                    return t.put("a.fsu", FSUwriter::archive_bytes(a));
                }},
        Damaged{"EmptyPackedRange",
                [](Thumbnailer& t) {
                    FSUwriter::Archive a = two_items();
                    a.items[0].images[0].packed_length = 0;
                    return t.put("a.fsu", FSUwriter::archive_bytes(a));
                }},
        Damaged{"PackedStreamThatDoesNotDecode",
                [](Thumbnailer& t) {
                    FSUwriter::Archive a = two_items();
                    a.items[0].images[0].packed.assign(a.items[0].images[0].packed.size(), 0xFF);
                    const std::string path = t.put("a.fsu", FSUwriter::archive_bytes(a));
                    FSUarchive probe(path);
                    if (probe.load_item(0) == 0) throw std::runtime_error("still decodes");
                    return path;
                }},
        Damaged{"RowsPastTheDecodingBudget",
                [](Thumbnailer& t) {
                    // 2,000 rows of 255 masked groups: 4 MB of rows, past what is decoded.
                    FSUwriter::Row row{0, {}, std::vector<FSUwriter::MaskedGroup>(255)};
                    FSUwriter::Unpacked tall{2000, 0, std::vector<FSUwriter::Row>(2000, row), {}};
                    return t.put("a.fsu", FSUwriter::archive_bytes(
                                              {0, {{"TALL_", {FSUwriter::image("A0a", tall)}}}}));
                }},
        Damaged{"NoImageInAnyItem",
                [](Thumbnailer& t) {
                    return t.put("a.fsu", FSUwriter::archive_bytes(
                                              {0, {{"EMPTY", {}, {}, {}}, {"NONE_", {}, {}, {}}}}));
                }},
        Damaged{"TooLargeForTheFormat",
                [](Thumbnailer& t) {
                    const std::string path = t.put("a.fsu", FSUwriter::archive_bytes(two_items()));
                    fs::resize_file(path, 5ull << 30); // sparse
                    return path;
                }},
        Damaged{"AFolder",
                [](Thumbnailer& t) {
                    fs::create_directories(t.dir / "folder.fsu");
                    return t.dir / "folder.fsu";
                }},
        Damaged{"AFifoWithoutWriter",
                [](Thumbnailer& t) {
                    const std::string path = t.dir / "fifo.fsu";
                    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
                    return path;
                }},
        Damaged{
            "CommonOptionMissing",
            [](Thumbnailer& t) { return t.put("a.fsu", FSUwriter::archive_bytes(two_items())); },
            {"-c", "/nonexistent/COMMON.FS"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
