// Export through the session: safe file names, the final target of every image (each its own
// file), the existence check, the files written (headers, colours through the gamma, pixels as
// a fresh render draws them, zoom), progress, a refused render and a failed save, hostile names
// kept in their folder, and the order of the person's calls in the viewer's export.
#include "Exception.h"
#include "ExportNames.h"
#include "ItemNames.h"
#include "SessionFiles.h"
#include "TBitmap.h"
#include "Text.h"
#include "UnitsPal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Paths = std::vector<std::string>;

// Reads four bytes, lowest first, as BMP headers store them: 36 04 00 00 in hex gives 0x436 =
// 1078. The top byte is made unsigned before the shift because 128 or more would otherwise run
// into the sign bit of an int. The caller must make sure that at + 3 lies inside the buffer.
uint32_t u32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// Counts from 1 with two digits, 9 as A09 and 10 as A10. Up to 99 the names keep three characters,
// which leaves room for the zero in the four bytes of an image name.
std::vector<std::string> numbered(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
        names.push_back((i < 10 ? "A0" : "A") + std::to_string(i));
    return names;
}

// An image record whose name holds the first 4 bytes of `bytes` (zeros after its end).
template <size_t N> FSUimage named(const char (&bytes)[N]) {
    // The record starts zeroed, so a short literal leaves zeros behind it. "ABCD" fills all four
    // bytes and has no terminator, which is the case the readers of the name must survive.
    FSUimage image{};
    std::memcpy(image.name, bytes, std::min<size_t>(N, 4));
    return image;
}

} // namespace

// The name is an array and not a pointer, so bytes behind an early zero are copied along and
// named() can take its size from the type.
struct SafeName {
    const char* what;
    char name[5]; // the 4 bytes of FSUimage::name (and the literal's zero)
    const char* file;
};

class ExportNames : public ::testing::TestWithParam<SafeName> {};

TEST_P(ExportNames, ExportFileName) {
    EXPECT_EQ(export_file_name(named(GetParam().name)), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExportNames,
    ::testing::Values(
        SafeName{"plain", "A01", "A01.bmp"}, SafeName{"short", "AB", "AB.bmp"},
        SafeName{"empty", "", "_.bmp"}, SafeName{"no zero", "ABCD", "ABC.bmp"},
        SafeName{"slash", "A/B", "A_B.bmp"}, SafeName{"backslash and dots", "\\..", "___.bmp"},
        SafeName{"dot", ".", "_.bmp"}, SafeName{"dot dot", "..", "__.bmp"},
        SafeName{"three dots", "...", "___.bmp"}, SafeName{"dot at the end", "A.", "A_.bmp"},
        SafeName{"leading dot", ".A", ".A.bmp"}, SafeName{"inner dot", "A.B", "A.B.bmp"},
        SafeName{"control", "a\x01z", "a_z.bmp"}, SafeName{"escape", "\x1b[m", "_[m.bmp"},
        SafeName{"delete",
                 "\x7f"
                 "AB",
                 "_AB.bmp"},
        SafeName{"Latin-1", "\xe9t\xe9", "\xc3\xa9t\xc3\xa9.bmp"},
        SafeName{"Latin-1 control",
                 "\x85"
                 "AB",
                 "_AB.bmp"},
        SafeName{"UTF-8", "\xc3\xa9Z", "\xc3\xa9Z.bmp"},
        // A UTF-8 character whose second byte lies in 0x80 to 0x9F stays whole.
        SafeName{"UTF-8 second byte", "\xc4\x98Z", "\xc4\x98Z.bmp"}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

// The bytes of a name and their shown form (as the list gives it, UTF-8) name the same file,
// so a folder exported under the one is found by pack under the other.
TEST(ExportNames, BytesAndTheirShownFormGiveOneFileName) {
    for (const std::string bytes :
         {"\x99",
          "\x85"
          "AB",
          "\xc3\xa9", "\xe9.", "A\x80\x9f", "..\xff", "\xc4\x98", "/\x7f\xc2"}) {
        SCOPED_TRACE(bytes);
        const std::string shown = narrow(widen(bytes));
        EXPECT_EQ(safe_file_name(bytes), safe_file_name(shown));
        EXPECT_EQ(item_label_name(12, 0, bytes), item_label_name(12, 0, shown));
    }
    EXPECT_EQ(item_label_name(9, 0, "\x99"), "1-_");
}

// The path chosen for image 0 is used as it stands, even without an extension. The other images
// take their safe names in the folder part of that path, so A/2 lands beside it as A_2.bmp.
TEST(ExportPaths, FirstPathAsChosenTheRestInItsFolder) {
    Loaded loaded(item_of({"A01", "A/2", "A03"}));
    const FSUarchive& fsu = loaded.fsu();
    EXPECT_EQ(export_paths(fsu, "/out/dir/X.bmp"),
              (Paths{"/out/dir/X.bmp", "/out/dir/A_2.bmp", "/out/dir/A03.bmp"}));
    EXPECT_EQ(export_paths(fsu, "X"), (Paths{"X", "A_2.bmp", "A03.bmp"}));
    // A slash is added between folder and name only where one is missing, and an empty folder
    // gives a bare file name and not a path at the root.
    EXPECT_EQ(default_export_path("/out", fsu), "/out/A01.bmp");
    EXPECT_EQ(default_export_path("/out/", fsu), "/out/A01.bmp");
    EXPECT_EQ(default_export_path("", fsu), "A01.bmp");
    EXPECT_EQ(loaded.session.proposed_export_path("/out"), "/out/A01.bmp");
    EXPECT_EQ(loaded.session.plan_export("/o/A01.bmp"),
              (Paths{"/o/A01.bmp", "/o/A_2.bmp", "/o/A03.bmp"}));
    // The part returned keeps its last slash, so a file name can be appended directly. For a file
    // at the root it is "/" and for a bare name it is empty.
    EXPECT_EQ(folder_part("/a/b/c.bmp"), "/a/b/");
    EXPECT_EQ(folder_part("/c.bmp"), "/");
    EXPECT_EQ(folder_part("c.bmp"), "");

    // The reference fsu taken above names this same archive, so the calls below see it without its
    // images.
    loaded.fsu().release(); // no item: nothing to write
    EXPECT_TRUE(export_paths(fsu, "/out/X.bmp").empty());
    EXPECT_EQ(default_export_path("/out", fsu), "");
}

// Two images never share a file: a name taken by an earlier image of the export becomes
// NAME~N.bmp, N the smallest from 2 that no earlier image took and no image has as its own.
struct UniqueCase {
    const char* what;
    std::vector<std::string> names;
    std::string first; // the file chosen for image 0
    Paths files;       // the file of every image, in order
};

class ExportUniqueNames : public ::testing::TestWithParam<UniqueCase> {};

// The set is a check apart from the table: if two images shared a file it would be smaller than
// the list, even if a row wrongly listed the same name twice.
TEST_P(ExportUniqueNames, EveryImageGetsItsOwnFile) {
    const UniqueCase& c = GetParam();
    Loaded loaded(item_of(c.names));
    Paths want;
    for (const std::string& file : c.files)
        want.push_back("/out/" + file);
    const Paths got = export_paths(loaded.fsu(), "/out/" + c.first);
    EXPECT_EQ(got, want);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), got.size());
}

// In skips_a_number_another_image_owns the second A cannot have A.bmp, and A~2.bmp is the own name
// of image 2, so it becomes A~3.bmp. In the last row image 0 was saved as A~2.bmp, which leaves
// A.bmp free for image 2; image 3 then finds both taken and gets A~3.bmp.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportUniqueNames,
    ::testing::Values(
        UniqueCase{"distinct", {"A0a", "B0a", "C0a"}, "A0a.bmp", {"A0a.bmp", "B0a.bmp", "C0a.bmp"}},
        UniqueCase{"same_name_twice", {"A0a", "A0a"}, "A0a.bmp", {"A0a.bmp", "A0a~2.bmp"}},
        UniqueCase{"same_name_four_times",
                   {"A0a", "A0a", "B0a", "A0a", "A0a"},
                   "A0a.bmp",
                   {"A0a.bmp", "A0a~2.bmp", "B0a.bmp", "A0a~3.bmp", "A0a~4.bmp"}},
        UniqueCase{"made_equal_by_the_safe_form",
                   {"a/b", "a_b", "a\\b"},
                   "a_b.bmp",
                   {"a_b.bmp", "a_b~2.bmp", "a_b~3.bmp"}},
        UniqueCase{"named_like_the_chosen_file", {"A0a", "X"}, "X.bmp", {"X.bmp", "X~2.bmp"}},
        UniqueCase{"the_first_image_renamed_keeps_its_own_name_free",
                   {"A0a", "A0a", "B0a"},
                   "X.bmp",
                   {"X.bmp", "A0a.bmp", "B0a.bmp"}},
        UniqueCase{"skips_a_number_another_image_owns",
                   {"A", "A", "A~2"},
                   "A.bmp",
                   {"A.bmp", "A~3.bmp", "A~2.bmp"}},
        UniqueCase{"skips_a_number_an_earlier_image_took",
                   {"A", "B", "A", "A"},
                   "A~2.bmp",
                   {"A~2.bmp", "B.bmp", "A.bmp", "A~3.bmp"}}),
    [](const auto& info) { return std::string(info.param.what); });

// A plain existence test follows links and would miss the dangling one, so this row fails if the
// check looks at the link's target. The result keeps the order of the paths asked for.
TEST(ExportPaths, ExistingPathsFindsAnythingInTheWay) {
    TempDir dir;
    std::ofstream(dir / "file.bmp") << "x";
    fs::create_directory(dir / "folder.bmp");
    fs::create_symlink(dir / "nowhere", dir / "link.bmp"); // dangling: a save would replace it
    const Paths all = {dir / "file.bmp", dir / "missing.bmp", dir / "folder.bmp", dir / "link.bmp"};
    EXPECT_EQ(existing_paths(all), (Paths{dir / "file.bmp", dir / "folder.bmp", dir / "link.bmp"}));
    EXPECT_TRUE(existing_paths({dir / "missing.bmp"}).empty());
}

// Against a plain lstat of each path, on random lists over folders that exist, are missing, are
// files, links to folders, dangling links or searchable but unlistable, in random order.
TEST(ExportPaths, ExistingPathsAgreesWithALookupOfEachPath) {
    TempDir dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    fs::create_directory(dir / "shut");
    std::ofstream(dir / "file") << "x";
    fs::create_directory_symlink(dir / "a", dir / "to_a");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    for (const char* folder : {"a", "b", "shut"}) {
        const std::string in = dir / folder;
        std::ofstream(in + "/one.bmp") << "x";
        fs::create_directory(in + "/sub.bmp");
        fs::create_symlink(dir / "nowhere", in + "/link.bmp");
    }
    fs::permissions(dir / "shut", fs::perms::owner_exec); // searched, not listed
    const std::vector<std::string> folders = {"a",    "b",        "shut",      "missing",  "file",
                                              "to_a", "dangling", "a/sub.bmp", "a/one.bmp"};
    const std::vector<std::string> names = {"one.bmp", "two.bmp", "sub.bmp", "link.bmp",
                                            "..",      ".",       ""};
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        Paths paths, expected;
        const size_t count = random() % 12;
        for (size_t k = 0; k < count; ++k) {
            const std::string& folder = folders[random() % folders.size()];
            paths.push_back(dir / folder + "/" + names[random() % names.size()]);
        }
        struct stat info;
        for (const std::string& path : paths)
            if (::lstat(path.c_str(), &info) == 0) expected.push_back(path);
        ASSERT_EQ(existing_paths(paths), expected) << "round " << round;
    }
    fs::permissions(dir / "shut", fs::perms::owner_all);
}

// The name "%s%" would be garbled if the message used it as a format string. A name without a
// terminator is cut after three bytes here too.
TEST(ExportPaths, FailedMessageTakesTheNameAsText) {
    EXPECT_EQ(export_failed_message(named("A01")), "Exporting failed at image \"A01\"!\n");
    EXPECT_EQ(export_failed_message(named("%s%")), "Exporting failed at image \"%s%\"!\n");
    EXPECT_EQ(export_failed_message(named("ABCD")), "Exporting failed at image \"ABC\"!\n");
}

// One set of display settings under which the whole export is compared with the renderer. Its
// label becomes the test's name, so it may hold only letters, digits and underscores.
struct Settings {
    const char* what;
    DisplaySettings settings;
};

class ExportFiles : public ::testing::TestWithParam<Settings> {};

// Every file: BMP headers for the bounding box (doubled with zoom), the palette through the
// gamma as its colour table, and the pixels a fresh bitmap gets from the renderer.
TEST_P(ExportFiles, TwelveImagesAsTheRendererDrawsThem) {
    const DisplaySettings& s = GetParam().settings;
    Loaded loaded(item_of(numbered(12)), s);
    FSUarchive& fsu = loaded.fsu();
    const UnitsPal& pal = *loaded.session.palette();
    TempDir dir;

    const Paths paths = loaded.session.plan_export(loaded.session.proposed_export_path(dir.str()));
    // A return of -1 means that every image was written; otherwise it is the index of the image
    // the renderer refused.
    ASSERT_EQ(loaded.session.write_export(paths, ExportFormat::bmp), -1);
    std::set<std::string> expected_names;
    for (const std::string& name : numbered(12))
        expected_names.insert(name + ".bmp");
    EXPECT_EQ(names_in(dir.path()), expected_names); // no temporary file left behind

    // Zoom 0 draws at single size and zoom 1 doubles both sides of the box.
    const int32_t scale = s.zoom + 1;
    const int32_t width = (fsu.x_max - fsu.x_min) * scale;
    const int32_t height = (fsu.y_max - fsu.y_min) * scale;
    // BMP pads each row to a multiple of four bytes: a width of 5 takes 8.
    const int32_t row = (width + 3) / 4 * 4;
    for (int32_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(paths[size_t(i)]);
        const Bytes file = read_file(paths[size_t(i)]);
        // The pixels start at 1078: 14 bytes of file header, 40 of info header and 256 colours of
        // 4 bytes each. The size is asserted first because the reads below rely on it.
        ASSERT_EQ(file.size(), size_t(1078 + row * height));
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(u32(file, 2), file.size());
        EXPECT_EQ(u32(file, 10), 1078u);
        EXPECT_EQ(u32(file, 18), uint32_t(width));
        // A positive height marks the rows as stored from the bottom up, which the pixel
        // comparison below counts on.
        EXPECT_EQ(u32(file, 22), uint32_t(height));
        EXPECT_EQ(file[28], 8); // bits per pixel
        for (int n = 0; n < 256; ++n) {
            // The palette holds red, green and blue in that order, while a BMP colour entry holds
            // blue, green, red and a spare byte. So red is found at offset 2 of the entry and blue
            // at offset 0.
            EXPECT_EQ(file[54 + 4 * n + 2], pal.gamma_table[pal.palette[3 * n]]) << n;
            EXPECT_EQ(file[54 + 4 * n + 1], pal.gamma_table[pal.palette[3 * n + 1]]) << n;
            EXPECT_EQ(file[54 + 4 * n], pal.gamma_table[pal.palette[3 * n + 2]]) << n;
        }
        TBitmap fresh;
        // The drawing uses the same zoom, background and shadow as the session, or its pixels
        // could differ from the file for reasons unrelated to the export.
        ASSERT_EQ(fsu.render(i, &fresh, s.zoom, s.background, s.shadow), 0);
        ASSERT_EQ(fresh.Height(), height);
        // Row 0 of the bitmap is the last row in the file, hence height - 1 - y. Only width bytes
        // are compared, so the padding may hold anything.
        for (int32_t y = 0; y < height; ++y)
            ASSERT_EQ(0, std::memcmp(file.data() + 1078 + size_t((height - 1 - y) * row),
                                     fresh.ScanLine(y), size_t(width)))
                << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ExportFiles,
                         ::testing::Values(Settings{"defaults", {}}, Settings{"zoom", {1, 7, 9, 0}},
                                           Settings{"bright", {0, 0, 255, 20}}),
                         [](const auto& info) { return std::string(info.param.what); });

// Exports the same item twice from one session with only the gamma position changed between the
// runs, at 0 and at 20.
TEST(ExportFiles, GammaChangesTheColoursNotThePixels) {
    Loaded loaded(item_of(numbered(3)));
    TempDir low, high;
    Session& s = loaded.session;
    s.set_gamma_position(0);
    s.write_export(s.plan_export(s.proposed_export_path(low.str())), ExportFormat::bmp);
    s.set_gamma_position(20);
    s.write_export(s.plan_export(s.proposed_export_path(high.str())), ExportFormat::bmp);
    for (const char* name : {"A01.bmp", "A02.bmp", "A03.bmp"}) {
        const Bytes a = read_file(low / name), b = read_file(high / name);
        ASSERT_EQ(a.size(), b.size());
        // Bytes 54 to 1077 are the colour table and must differ; from 1078 on come the pixel
        // indices, which must not.
        EXPECT_FALSE(std::equal(a.begin() + 54, a.begin() + 1078, b.begin() + 54));
        EXPECT_TRUE(std::equal(a.begin() + 1078, a.end(), b.begin() + 1078));
    }
}

// The callback looks at the disk while the export runs: the file of the announced image must not
// be there yet, and the one before it must be complete enough to exist. This shows that files are
// written one by one and not gathered up for the end.
TEST(ExportRun, ProgressComesBeforeEachImageInOrder) {
    Loaded loaded(item_of(numbered(5)));
    TempDir dir;
    const Paths paths = loaded.session.plan_export(loaded.session.proposed_export_path(dir.str()));
    std::vector<int32_t> seen;
    EXPECT_EQ(loaded.session.write_export(paths, ExportFormat::bmp,
                                          [&](int32_t index, int32_t count) {
                                              EXPECT_EQ(count, 5);
                                              EXPECT_FALSE(fs::exists(paths[size_t(index)]));
                                              if (index > 0) {
                                                  EXPECT_TRUE(fs::exists(paths[size_t(index - 1)]));
                                              }
                                              seen.push_back(index);
                                          }),
              -1);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

// A refusal is reported by the return value and not by an exception. Files finished before it stay
// on disk.
TEST(ExportRun, RefusedRenderStopsBeforeItsFile) {
    Loaded loaded(item_of(numbered(6)));
    TempDir dir;
    const Paths paths = loaded.session.plan_export(loaded.session.proposed_export_path(dir.str()));
    // The archive losing its images halfway is the one way the renderer refuses an image.
    EXPECT_EQ(loaded.session.write_export(paths, ExportFormat::bmp,
                                          [&](int32_t index, int32_t) {
                                              // Releasing in the progress call for index 3 comes
                                              // before that image is drawn, so images 0 to 2 are
                                              // written and 3 is returned.
                                              if (index == 3) loaded.fsu().release();
                                          }),
              3);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"A01.bmp", "A02.bmp", "A03.bmp"}));

    // Here the settings themselves make the renderer refuse, already at the first image. The
    // result 0 is then a failure, so callers must compare with -1 and not test for zero.
    Loaded again(item_of(numbered(2)), {-1, 0, 0, 6});
    EXPECT_EQ(
        again.session.write_export(again.session.plan_export(dir / "B.bmp"), ExportFormat::bmp), 0);
    EXPECT_FALSE(fs::exists(dir / "B.bmp"));
}

// Unlike a refused render, a file that cannot be created raises an Exception. The folder "gone"
// does not exist and the export does not make it, so the third save fails after two good ones.
TEST(ExportRun, FailedSaveRaisesAndKeepsWhatWasWritten) {
    Loaded loaded(item_of(numbered(3)));
    TempDir dir;
    const Paths paths = {dir / "one.bmp", dir / "two.bmp", dir / "gone/three.bmp"};
    try {
        loaded.session.write_export(paths, ExportFormat::bmp);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        // rfind with position 0 asks whether the message starts with this text. What follows it is
        // left open.
        EXPECT_EQ(error.Message().rfind("Cannot create file \"" + paths[2] + "\".", 0), 0u)
            << error.Message();
    }
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"one.bmp", "two.bmp"}));
}

// Files into folders that take turns, one of them writable but not listable: each lands in its
// own folder, whole, with no temporary left; a PNG export takes away what a killed one left.
TEST(ExportRun, FilesGoIntoTheirOwnFoldersInAnyOrder) {
    Loaded loaded(item_of(numbered(6)));
    TempDir dir;
    for (const char* folder : {"a", "b", "shut"})
        fs::create_directory(dir / folder);
    const std::string stale = "A01.png.tmp999999999-1"; // no such process
    std::ofstream(dir / ("b/" + stale)) << "half";
    fs::permissions(dir / "shut", fs::perms::owner_write | fs::perms::owner_exec);
    for (const ExportFormat format : {ExportFormat::bmp, ExportFormat::png}) {
        const std::string ext = extension(format);
        const Paths paths = {dir / "a/A01" + ext,    dir / "b/A02" + ext, dir / "a/A03" + ext,
                             dir / "shut/A04" + ext, dir / "b/A05" + ext, dir / "A06" + ext};
        ASSERT_EQ(loaded.session.write_export(paths, format), -1);
        TempDir plain; // the same export into one folder
        Paths reference;
        for (const std::string& path : paths)
            reference.push_back(plain / fs::path(path).filename().string());
        ASSERT_EQ(loaded.session.write_export(reference, format), -1);
        fs::permissions(dir / "shut", fs::perms::owner_all);
        for (size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i]);
            EXPECT_EQ(read_file(paths[i]), read_file(reference[i]));
        }
        fs::permissions(dir / "shut", fs::perms::owner_write | fs::perms::owner_exec);
    }
    fs::permissions(dir / "shut", fs::perms::owner_all);
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"a", "b", "shut", "A06.bmp", "A06.png"}));
    EXPECT_EQ(names_in(dir / "a"),
              (std::set<std::string>{"A01.bmp", "A03.bmp", "A01.png", "A03.png"}));
    EXPECT_EQ(names_in(dir / "b"),
              (std::set<std::string>{"A02.bmp", "A05.bmp", "A02.png", "A05.png"}));
    EXPECT_EQ(names_in(dir / "shut"), (std::set<std::string>{"A04.bmp", "A04.png"}));
}

// After the safe form "a/b" and "a_b" are the same name, so the later one becomes a_b~2.bmp. The
// three control characters turn into three underscores.
TEST(ExportRun, HostileNamesStayInTheFolder) {
    Loaded loaded(item_of({"..a", "a/b", "\\x.", ".", "\x01\x02\x03", "a_b"}));
    TempDir dir;
    const std::string inner = dir / "inner";
    // The folder has to exist before the export. It sits inside another temporary folder so that a
    // name climbing out by one level would show up there.
    fs::create_directory(inner);
    Session& s = loaded.session;
    ASSERT_EQ(s.write_export(s.plan_export(s.proposed_export_path(inner)), ExportFormat::bmp), -1);
    EXPECT_EQ(names_in(inner), (std::set<std::string>{"__a.bmp", "a_b.bmp", "_x_.bmp", "_.bmp",
                                                      "___.bmp", "a_b~2.bmp"}));
    // Listing the outer folder catches a file that escaped, which the listing of the inner one
    // alone would not show.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"inner"}));
}

// The viewer's export through export_item: what the person is asked, in which order, and what
// is written.
class ExportItem : public ::testing::Test {
public:
    // Runs the export of `loaded` into `dir`; the person picks `chosen` (empty: cancels) and
    // answers the question with `yes`. Every call is logged.
    ExportResult run(Loaded& loaded, const std::string& chosen, bool yes) {
        ExportCalls calls;
        calls.progress = [&](int32_t index, int32_t count) {
            log.push_back("progress " + std::to_string(index) + "/" + std::to_string(count));
        };
        // The path comes in as the proposal and goes out as the choice, so the proposal is logged
        // before it is overwritten. Returning false cancels the export and leaves the path alone.
        calls.choose = [&](std::string& path) {
            log.push_back("choose " + path);
            if (chosen.empty()) return false;
            path = chosen;
            return true;
        };
        // Logs how many targets exist, which is enough to see that one question covers them all.
        // The answer holds for the whole export, not for a single file.
        calls.overwrite = [&](const Paths& existing) {
            log.push_back("overwrite " + std::to_string(existing.size()));
            return yes;
        };
        calls.writing = [&](int32_t index, const std::string& path) {
            // This call comes before the file is written, so an existing path here is about to be
            // replaced. That must not happen when the answer was No.
            EXPECT_FALSE(fs::exists(path) && !yes);
            log.push_back("writing " + std::to_string(index) + " " + path);
        };
        return loaded.session.export_item(dir.str(), calls);
    }

    TempDir dir;
    // Grows over several runs within a test, so a test that runs the export again clears it first.
    std::vector<std::string> log;
};

// Progress for image 0 comes before the dialog, while its writing call comes after it. Choosing
// X.bmp leaves A0a.bmp unused, so the second image named A0a gets that name without a number. The
// folder is empty, so no overwrite question appears in the log.
TEST_F(ExportItem, TheDialogComesAfterTheFirstDrawingAndEveryFileIsAnnounced) {
    Loaded loaded(item_of({"A0a", "B0a", "A0a"}));
    const ExportResult r = run(loaded, dir / "X.bmp", true);
    EXPECT_EQ(r.end, ExportResult::done);
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"progress 0/3", "choose " + (dir / "A0a.bmp"),
                                             "writing 0 " + (dir / "X.bmp"), "progress 1/3",
                                             "writing 1 " + (dir / "B0a.bmp"), "progress 2/3",
                                             "writing 2 " + (dir / "A0a.bmp")}));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"X.bmp", "B0a.bmp", "A0a.bmp"}));
}

TEST_F(ExportItem, OneQuestionCoversTheFinalNames) {
    // Only the renamed twin's file is there: the question comes once, before anything is
    // written, and No leaves everything as it was.
    Loaded loaded(item_of({"A0a", "A0a", "B0a"}));
    std::ofstream(dir / "A0a~2.bmp") << "old";
    // An empty choice stands for a cancelled dialog. The export ends there, and the question about
    // the existing file is not reached.
    ExportResult r = run(loaded, "", false);
    EXPECT_EQ(r.end, ExportResult::cancelled);
    EXPECT_EQ(log, (std::vector<std::string>{"progress 0/3", "choose " + (dir / "A0a.bmp")}));

    log.clear();
    r = run(loaded, dir / "A0a.bmp", false);
    EXPECT_EQ(r.end, ExportResult::declined);
    EXPECT_EQ(r.written, 0);
    // The plan is A0a.bmp, A0a~2.bmp and B0a.bmp, and just the second is on disk, so the question
    // names one file. Checking only the chosen path would have missed it.
    EXPECT_EQ(log, (std::vector<std::string>{"progress 0/3", "choose " + (dir / "A0a.bmp"),
                                             "overwrite 1"}));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"A0a~2.bmp"}));

    log.clear();
    r = run(loaded, dir / "A0a.bmp", true);
    EXPECT_EQ(r.end, ExportResult::done);
    EXPECT_EQ(std::count(log.begin(), log.end(), "overwrite 1"), 1);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"A0a.bmp", "A0a~2.bmp", "B0a.bmp"}));
    // The old three bytes must be gone, which shows that Yes really replaced the file and did not
    // skip it.
    EXPECT_NE(read_file(dir / "A0a~2.bmp"), (Bytes{'o', 'l', 'd'}));

    // Without a question to ask nothing existing is replaced.
    ExportCalls none;
    // With no choose call the proposed path is taken as it is. Its files exist from the run
    // before, and a missing overwrite call counts as No.
    EXPECT_EQ(loaded.session.export_item(dir.str(), none).end, ExportResult::declined);
}

// The question covers what existed when it was asked: a file that appears at a later target
// while the export runs is refused (the export raises "File exists") and keeps its bytes.
TEST_F(ExportItem, AFileThatAppearsAfterTheQuestionIsNotReplaced) {
    for (const ExportFormat format : {ExportFormat::bmp, ExportFormat::png}) {
        Loaded loaded(item_of({"A0a", "B0a", "C0a"}));
        TempDir here;
        const std::string ext = format == ExportFormat::png ? ".png" : ".bmp";
        std::ofstream(here / ("A0a" + ext)) << "asked";
        ExportCalls calls;
        calls.choose = [](std::string&) { return true; };
        calls.overwrite = [](const Paths&) { return true; };
        calls.writing = [&](int32_t index, const std::string&) {
            if (index == 1) std::ofstream(here / ("C0a" + ext)) << "late";
        };
        try {
            loaded.session.export_item(here.str(), calls, format);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(),
                      "Cannot create file \"" + (here / ("C0a" + ext)) + "\". File exists");
        }
        EXPECT_EQ(read_file(here / ("C0a" + ext)), (Bytes{'l', 'a', 't', 'e'}));
        EXPECT_NE(read_file(here / ("A0a" + ext)), (Bytes{'a', 's', 'k', 'e', 'd'}));
        EXPECT_EQ(names_in(here.path()),
                  (std::set<std::string>{"A0a" + ext, "B0a" + ext, "C0a" + ext}));
    }
}

TEST_F(ExportItem, ARefusedImageEndsWithItsMessage) {
    Loaded loaded(item_of({"A0a", "B0a", "C0a"}));
    ExportCalls calls;
    // The item losing its last image halfway is a way to make the renderer refuse it.
    calls.progress = [&](int32_t index, int32_t) {
        // The count drops before image 2 is drawn, so its index is now out of range while the two
        // earlier files are already written.
        if (index == 2) loaded.fsu().image_count = 2;
    };
    // Neither a dialog nor a question is set here: the proposed names are used, and in an empty
    // folder nothing has to be asked.
    const ExportResult r = loaded.session.export_item(dir.str(), calls);
    EXPECT_EQ(r.end, ExportResult::refused);
    // Files are written in order, so the index of the refused image equals the number of files
    // written before it.
    EXPECT_EQ(r.failed, 2);
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(r.message, "Exporting failed at image \"\"!\n"); // it has no record any more
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"A0a.bmp", "B0a.bmp"}));
}

// With no image to draw, the export must end before the first progress call and the dialog, hence
// the empty log. A session that has opened no archive ends the same way and does not raise an
// error.
TEST_F(ExportItem, NothingWithoutImages) {
    Loaded loaded(item_of({}));
    EXPECT_EQ(run(loaded, dir / "X.bmp", true).end, ExportResult::nothing);
    EXPECT_TRUE(log.empty());
    Session empty;
    EXPECT_EQ(empty.export_item(dir.str(), {}).end, ExportResult::nothing);
}
