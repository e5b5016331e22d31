// ImageExport: safe file names, the target paths of an export, the existence check, and the
// files written (headers, colours through the gamma, pixels as a fresh render draws them,
// zoom), progress, a refused render and a failed save; hostile names stay in their folder.
#include "Exception.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FSarchive.h"
#include "ImageExport.h"
#include "SampleUnits.h"
#include "TBitmap.h"
#include "TestFiles.h"
#include "UnitsPal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A folder of its own, removed with everything in it at the end of the test.
class TempDir {
public:
    // The process id keeps parallel test programs apart and the serial keeps two folders of one
    // test apart. Clearing the path first matters because a process id can come round again and
    // meet the leftovers of a run that was cut short.
    TempDir() {
        static int serial = 0;
        path_ = fs::temp_directory_path() /
                ("fsuview_export_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string str() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Looks at one level only, and a subfolder counts as a name like a file does. The set makes
// comparisons independent of the order in which the system lists entries.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index into the result.
Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian, as BMP headers store numbers: 36 04 00 00 in hex gives 1078. The cast on the top
// byte keeps its shift out of the sign bit of int. There is no range check, so at + 3 must lie
// inside b.
uint32_t u32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// Images of different sizes and places, with shadow (253) and transparent (254) pixels, so the
// bounding box is the union of all and every pixel rule shows.
FSUwriter::Item item_of(const std::vector<std::string>& names) {
    FSUwriter::Item item{"UNIT_", {}};
    for (size_t i = 0; i < names.size(); ++i) {
        // Widths repeat every 3 images and heights every 4, so twelve images go through all twelve
        // combinations from 4 x 3 to 6 x 6 once.
        const int w = 4 + int(i % 3), h = 3 + int(i % 4);
        Bytes px(size_t(w * h));
        // The test for 5 comes first, so pixel 35 is 254 although 7 divides it too. Ordinary
        // values stay clear of the two special ones: with twelve images the highest is 20 + 99 +
        // 34 = 153.
        for (size_t p = 0; p < px.size(); ++p)
            px[p] = p % 5 == 0 ? 254 : p % 7 == 0 ? 253 : uint8_t(20 + i * 9 + p);
        item.images.push_back(
            FSUwriter::image(names[i], FSUwriter::sprite(10 + int(i), 5 + int(i % 3), w, h, px)));
    }
    return item;
}

// Names hold three characters up to 99. From 100 on they would have four, and since file names use
// three at most, A100 would collide with A10.
std::vector<std::string> numbered(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
        names.push_back((i < 10 ? "A0" : "A") + std::to_string(i));
    return names;
}

// The archive on disk with its item 0 loaded.
struct Loaded {
    explicit Loaded(const FSUwriter::Item& item)
        : file(FSUwriter::archive_bytes({0, {item}})),
          fsu(std::make_unique<FSUarchive>(file.wide().c_str())) {
        // A constructor cannot use the fatal assertions of GoogleTest, so a failed load throws;
        // the test then fails here instead of going on with an archive that has no item.
        if (fsu->load_item(0) != 0) throw std::runtime_error("fixture does not load");
    }
    // The order of these two members matters: file is built first because fsu opens its path, and
    // it is destroyed last, after fsu is gone.
    TempFile file;
    std::unique_ptr<FSUarchive> fsu;
};

// Kept at file scope because palette() hands out bare pointers into these vectors; they last as
// long as the tests run and must not be resized.
const Bytes units_bytes = SampleUnits::palette_bytes(288, 3);
const Bytes system_bytes = SampleUnits::palette_bytes(96, 101);

UnitsPal palette(double gamma) {
    FSentry units{}, system{};
    units.data = units_bytes.data();
    units.size = int32_t(units_bytes.size());
    system.data = system_bytes.data();
    system.size = int32_t(system_bytes.size());
    UnitsPal pal(&units, &system);
    pal.set_gamma(gamma);
    return pal;
}

// An image record whose name holds the first 4 bytes of `bytes` (zeros after its end).
template <size_t N> FSUimage named(const char (&bytes)[N]) {
    // N counts the literal's own zero. "." has N = 2 and copies the dot and a zero, while "ABCD"
    // has N = 5 and fills the field with no zero at all. The minimum stops the copy from reading
    // past a short literal or writing past the name.
    FSUimage image{};
    std::memcpy(image.name, bytes, std::min<size_t>(N, 4));
    return image;
}

} // namespace

// The name is an array, not a pointer, so bytes behind an embedded zero survive: "AB\0C" still
// carries its C, and the test can show that it is ignored.
struct SafeName {
    const char* what;
    char name[5]; // the 4 bytes of FSUimage::name (and the literal's zero)
    const char* file;
};

class ImageExportNames : public ::testing::TestWithParam<SafeName> {};

TEST_P(ImageExportNames, ExportFileName) {
    EXPECT_EQ(export_file_name(named(GetParam().name)), GetParam().file);
}

// Some literals are split in two because a hex escape takes in every hex digit that follows:
// "\x7fAB" would be read as a single oversized escape. The last rows show the choice of encoding:
// a lone E9 is taken as Latin-1 and becomes C3 A9, while C3 A9 is already valid UTF-8 and stays as
// it is.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageExportNames,
    ::testing::Values(
        SafeName{"plain", "A01", "A01.bmp"}, SafeName{"cut at zero", "AB\0C", "AB.bmp"},
        SafeName{"three bytes at most", "ABCX", "ABC.bmp"}, SafeName{"empty", "\0BC", "_.bmp"},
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
        SafeName{"UTF-8", "\xc3\xa9Z", "\xc3\xa9Z.bmp"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "UTF-8"
        // becomes UTF_8. Two descriptions that differ only in punctuation would clash.
        std::string name = info.param.what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST(ImageExportPaths, FirstPathAsChosenTheRestInItsFolder) {
    Loaded loaded(item_of({"A01", "A/2", "A03"}));
    const FSUarchive& fsu = *loaded.fsu;
    EXPECT_EQ(export_paths(fsu, "/out/dir/X.bmp"),
              (std::vector<std::string>{"/out/dir/X.bmp", "/out/dir/A_2.bmp", "/out/dir/A03.bmp"}));
    // The chosen path is used untouched, even without an extension, and having no folder part it
    // leaves the other names relative too.
    EXPECT_EQ(export_paths(fsu, "X"), (std::vector<std::string>{"X", "A_2.bmp", "A03.bmp"}));
    EXPECT_EQ(default_export_path("/out", fsu), "/out/A01.bmp");
    EXPECT_EQ(default_export_path("/out/", fsu), "/out/A01.bmp");
    // An empty folder must not gain a slash, or the file would land in the root folder.
    EXPECT_EQ(default_export_path("", fsu), "A01.bmp");
    // The closing slash stays in the result, so a file name can be appended directly and the root
    // remains distinct from no folder at all.
    EXPECT_EQ(folder_part("/a/b/c.bmp"), "/a/b/");
    EXPECT_EQ(folder_part("/c.bmp"), "/");
    EXPECT_EQ(folder_part("c.bmp"), "");

    // fsu refers to the same archive, so the release is visible through it in the checks below.
    loaded.fsu->release(); // no item: nothing to write
    EXPECT_TRUE(export_paths(fsu, "/out/X.bmp").empty());
    EXPECT_EQ(default_export_path("/out", fsu), "");
}

TEST(ImageExportPaths, ExistingPathsFindsAnythingInTheWay) {
    TempDir dir;
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // check looks for it.
    std::ofstream(dir / "file.bmp") << "x";
    fs::create_directory(dir / "folder.bmp");
    // fs::exists follows links and would call this one missing, so the check has to look at the
    // link itself.
    fs::create_symlink(dir / "nowhere", dir / "link.bmp"); // dangling: a save would replace it
    const std::vector<std::string> all = {dir / "file.bmp", dir / "missing.bmp", dir / "folder.bmp",
                                          dir / "link.bmp"};
    EXPECT_EQ(existing_paths(all),
              (std::vector<std::string>{dir / "file.bmp", dir / "folder.bmp", dir / "link.bmp"}));
    EXPECT_TRUE(existing_paths({dir / "missing.bmp"}).empty());
}

TEST(ImageExportPaths, FailedMessageTakesTheNameAsText) {
    EXPECT_EQ(export_failed_message(named("A01")), "Exporting failed at image \"A01\"!\n");
    // Percent signs must come out literally; a name used as part of a format string would be
    // garbled or read arguments that are not there.
    EXPECT_EQ(export_failed_message(named("%s%")), "Exporting failed at image \"%s%\"!\n");
    EXPECT_EQ(export_failed_message(named("ABCD")), "Exporting failed at image \"ABC\"!\n");
}

struct Settings {
    const char* what;
    ExportSettings settings;
    double gamma;
};

class ImageExportFiles : public ::testing::TestWithParam<Settings> {};

// Every file: BMP headers for the bounding box (doubled with zoom), the palette through the
// gamma as its colour table, and the pixels a fresh bitmap gets from the renderer.
TEST_P(ImageExportFiles, TwelveImagesAsTheRendererDrawsThem) {
    const Settings& p = GetParam();
    Loaded loaded(item_of(numbered(12)));
    FSUarchive& fsu = *loaded.fsu;
    const UnitsPal pal = palette(p.gamma);
    TempDir dir;

    ImageExport exporter(fsu, pal, p.settings);
    const auto paths = export_paths(fsu, default_export_path(dir.str(), fsu));
    // The result -1 means that every image was written; any other value is the index of the image
    // that was refused.
    ASSERT_EQ(exporter.write(paths), -1);
    std::set<std::string> expected_names;
    for (const std::string& name : numbered(12))
        expected_names.insert(name + ".bmp");
    EXPECT_EQ(names_in(dir.str()), expected_names); // no temporary file left behind

    const int32_t scale = p.settings.zoom + 1;
    const int32_t width = (fsu.x_max - fsu.x_min) * scale;
    const int32_t height = (fsu.y_max - fsu.y_min) * scale;
    // BMP rows are padded to a multiple of four bytes: a width of 17 takes 20.
    const int32_t row = (width + 3) / 4 * 4;
    for (int32_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(paths[size_t(i)]);
        const Bytes file = read_bytes(paths[size_t(i)]);
        // 1078 is 14 bytes of file header, 40 of info header and 256 colours of 4 bytes. This
        // check is fatal because the reads below index the bytes without a range check.
        ASSERT_EQ(file.size(), size_t(1078 + row * height));
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(u32(file, 2), file.size());
        EXPECT_EQ(u32(file, 10), 1078u);
        EXPECT_EQ(u32(file, 18), uint32_t(width));
        EXPECT_EQ(u32(file, 22), uint32_t(height));
        EXPECT_EQ(file[28], 8); // bits per pixel
        // A colour table entry is stored blue, green, red, unused, the reverse of the palette's
        // triples. For n = 1, bytes 58, 59 and 60 come from palette entries 5, 4 and 3.
        for (int n = 0; n < 256; ++n) {
            EXPECT_EQ(file[54 + 4 * n + 2], pal.gamma_table[pal.palette[3 * n]]) << n;
            EXPECT_EQ(file[54 + 4 * n + 1], pal.gamma_table[pal.palette[3 * n + 1]]) << n;
            EXPECT_EQ(file[54 + 4 * n], pal.gamma_table[pal.palette[3 * n + 2]]) << n;
        }
        // A new bitmap for each image holds nothing of the one before, so pixels carried over from
        // an earlier image into a file would show as a difference.
        TBitmap fresh;
        ASSERT_EQ(fsu.render(i, &fresh, p.settings.zoom, p.settings.background, p.settings.shadow),
                  0);
        ASSERT_EQ(fresh.Height(), height);
        // A positive height means that the file stores its bottom row first, so row 0 of the
        // bitmap is the last one in the file. Only width bytes are compared, which leaves out the
        // padding.
        for (int32_t y = 0; y < height; ++y)
            ASSERT_EQ(0, std::memcmp(file.data() + 1078 + size_t((height - 1 - y) * row),
                                     fresh.ScanLine(y), size_t(width)))
                << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ImageExportFiles,
                         ::testing::Values(Settings{"defaults", {}, 1.3},
                                           Settings{"zoom", {1, 7, 9}, 1.0},
                                           Settings{"bright", {0, 0, 255}, 2.0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ImageExportFiles, GammaChangesTheColoursNotThePixels) {
    Loaded loaded(item_of(numbered(3)));
    TempDir low, high;
    const UnitsPal pal_low = palette(1.0), pal_high = palette(2.0);
    ImageExport(*loaded.fsu, pal_low, {})
        .write(export_paths(*loaded.fsu, default_export_path(low.str(), *loaded.fsu)));
    ImageExport(*loaded.fsu, pal_high, {})
        .write(export_paths(*loaded.fsu, default_export_path(high.str(), *loaded.fsu)));
    for (const char* name : {"A01.bmp", "A02.bmp", "A03.bmp"}) {
        const Bytes a = read_bytes(low / name), b = read_bytes(high / name);
        // Must come before the comparisons: this form of std::equal reads as many bytes from b as
        // a supplies.
        ASSERT_EQ(a.size(), b.size());
        EXPECT_FALSE(std::equal(a.begin() + 54, a.begin() + 1078, b.begin() + 54));
        EXPECT_TRUE(std::equal(a.begin() + 1078, a.end(), b.begin() + 1078));
    }
}

TEST(ImageExportRun, ProgressComesBeforeEachImageInOrder) {
    Loaded loaded(item_of(numbered(5)));
    TempDir dir;
    const auto paths = export_paths(*loaded.fsu, default_export_path(dir.str(), *loaded.fsu));
    std::vector<int32_t> seen;
    ImageExport exporter(*loaded.fsu, palette(1.3), {});
    // The callback looks at the disk while the export runs. At index 2 the third file must not
    // exist yet and the second must be there already, so each image is saved before the next is
    // announced.
    EXPECT_EQ(exporter.write(paths,
                             [&](int32_t index, int32_t count) {
                                 EXPECT_EQ(count, 5);
                                 EXPECT_FALSE(fs::exists(paths[size_t(index)]));
                                 if (index > 0) {
                                     EXPECT_TRUE(fs::exists(paths[size_t(index - 1)]));
                                 }
                                 seen.push_back(index);
                             }),
              -1);
    // Catches calls that were skipped, repeated or never made, which the checks inside the
    // callback cannot notice.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST(ImageExportRun, RefusedRenderStopsBeforeItsFile) {
    Loaded loaded(item_of(numbered(6)));
    TempDir dir;
    const auto paths = export_paths(*loaded.fsu, default_export_path(dir.str(), *loaded.fsu));
    // The archive losing its images halfway is the one way the renderer refuses an image.
    ImageExport exporter(*loaded.fsu, palette(1.3), {});
    // The release happens after images 0 to 2 are saved and before image 3 is drawn, so write
    // returns 3. The paths were worked out beforehand and still number six.
    EXPECT_EQ(exporter.write(paths,
                             [&](int32_t index, int32_t) {
                                 if (index == 3) loaded.fsu->release();
                             }),
              3);
    EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"A01.bmp", "A02.bmp", "A03.bmp"}));

    Loaded again(item_of(numbered(2)));
    ImageExport negative(*again.fsu, palette(1.3), {-1, 0, 0});
    // Here 0 is the index of the first image, refused for the negative zoom, and not a sign of
    // success.
    EXPECT_EQ(negative.write(export_paths(*again.fsu, dir / "B.bmp")), 0);
    EXPECT_FALSE(fs::exists(dir / "B.bmp"));
}

TEST(ImageExportRun, FailedSaveRaisesAndKeepsWhatWasWritten) {
    Loaded loaded(item_of(numbered(3)));
    TempDir dir;
    // The folder "gone" is never created, so the third save cannot open its file while the first
    // two succeed.
    std::vector<std::string> paths = {dir / "one.bmp", dir / "two.bmp", dir / "gone/three.bmp"};
    ImageExport exporter(*loaded.fsu, palette(1.3), {});
    try {
        exporter.write(paths);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        // rfind with position 0 tests for a prefix, leaving the text after the full stop open.
        EXPECT_EQ(error.Message().rfind("Cannot create file \"" + paths[2] + "\".", 0), 0u)
            << error.Message();
    }
    EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"one.bmp", "two.bmp"}));
}

TEST(ImageExportRun, HostileNamesStayInTheFolder) {
    Loaded loaded(item_of({"..a", "a/b", "\\x.", ".", "\x01\x02\x03"}));
    TempDir dir;
    // The export goes one level down so that a name climbing out with dots or a slash would leave
    // a trace in dir, which the last check would find.
    const std::string inner = dir / "inner";
    fs::create_directory(inner);
    ImageExport exporter(*loaded.fsu, palette(1.3), {});
    ASSERT_EQ(exporter.write(export_paths(*loaded.fsu, default_export_path(inner, *loaded.fsu))),
              -1);
    // Five entries also prove that no two names fell together, since a set would merge them. Two
    // leading dots are both replaced here, although a single one before a letter is kept.
    EXPECT_EQ(names_in(inner),
              (std::set<std::string>{"__a.bmp", "a_b.bmp", "_x_.bmp", "_.bmp", "___.bmp"}));
    EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"inner"}));
}
