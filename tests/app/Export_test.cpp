// Export: the "Export images" command of the shown window with scripted dialog answers. Every
// written file is compared byte for byte with the same image rendered afresh from its own copy
// of the archive and palette and saved elsewhere; one is read back through QImage. The dialog's
// preset name, the one question before anything is written when any target exists, the
// progress panel repainted for every image, renames in the dialog, zoom, gamma, cancel, failed
// saves reaching the application's report, and image names that try to leave the folder.
#include "AppTest.h"

#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FSarchive.h"
#include "ListBox.h"
#include "StatusBar.h"
#include "TBitmap.h"
#include "UnitsPal.h"
#include "WriteFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QSlider>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, Bytes>; // file name in its folder -> content

// The test archive's items, in this order: 3 frames of 4 azimuths (A0a, B0a, C0a, D0a, A1a,
// ...); names that try to climb out of the folder or hold separators and a format; no images;
// names that are the same, or become the same in their safe form; an image without rows, which
// leaves the bounding box empty.
enum Item { twelve, hostile, empty, twins, boxless };

const std::vector<std::string> hostile_names = {"..", "a/b", "../", "", "%s", "\\x"};
const std::set<std::string> hostile_files = {"__.bmp", "a_b.bmp", "___.bmp",
                                             "_.bmp",  "%s.bmp",  "_x.bmp"};

std::vector<std::string> twelve_names() {
    std::vector<std::string> names;
    for (int f = 0; f < 3; ++f)
        for (int a = 0; a < 4; ++a)
            names.push_back({char('A' + a), char('0' + f), 'a'});
    return names;
}

// Image `i`: a block of its own size, place and colours, with shadow and transparent pixels, so
// the bounding box is the union of all and every image draws differently.
FSUwriter::Unpacked image_of(int i) {
    const int width = 3 + i % 5, height = 2 + i % 4;
    Bytes pixels(size_t(width * height));
    for (size_t p = 0; p < pixels.size(); ++p)
        pixels[p] = p % 5 == 1 ? 253 : p % 7 == 3 ? 254 : uint8_t(20 + 9 * i + p);
    return FSUwriter::sprite(2 * i, 3 * (i % 3), width, height, pixels);
}

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Files files_in(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

uint32_t u32(const Bytes& b, size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | uint32_t(b.at(at + 3)) << 24;
}

constexpr size_t table_at = 54, pixels_at = 1078;

// Records the text of status panel 2 at every paint of the bar.
class PanelPaints : public QObject {
public:
    explicit PanelPaints(StatusBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) texts.push_back(bar_->panel(2).text);
        return false;
    }
    std::vector<QString> texts;

private:
    StatusBar* bar_;
};

class ExportTest : public AppTest {
public:
    void SetUp() override {
        AppTest::SetUp();
        FSUwriter::Archive archive;
        FSUwriter::Item moving{"TWELV", {}, {}, {}};
        int i = 0;
        for (const std::string& name : twelve_names())
            moving.images.push_back(FSUwriter::image(name, image_of(i++)));
        FSUwriter::Item odd{"ODDNM", {}, {}, {}};
        for (const std::string& name : hostile_names)
            odd.images.push_back(FSUwriter::image(name, image_of(i++)));
        FSUwriter::Item same{"TWINS", {}, {}, {}};
        for (const char* name : {"A0a", "a/b", "A0a", "a_b"})
            same.images.push_back(FSUwriter::image(name, image_of(i++)));
        FSUwriter::Item boxless{"NOBOX", {}, {}, {}};
        boxless.images.push_back(FSUwriter::image("A0a", FSUwriter::Unpacked{0, 3, {}}));
        archive.items = {moving, odd, FSUwriter::Item{"EMPTY", {}, {}, {}}, same, boxless};
        write_file(path("UNITS.FSU"), FSUwriter::archive_bytes(archive));
        configure();
        fs::create_directory(out);
    }

    // config.ini with `path_lines` in its PATH section and colours of its own, so that the
    // defaults would show.
    void configure(const std::string& path_lines = "") {
        write_good_config(path_lines + "[COLORS]\nbackground=17\nshadow=33\n");
    }

    // The window shown as the program shows it, with the archive open on `item`.
    TMForm& launch(Item item = twelve) {
        AppTest::launch();
        ui.files = {qpath("UNITS.FSU")};
        form->MMopen->trigger();
        EXPECT_NE(form->fsu, nullptr);
        form->LBfsu->setCurrentRow(item);
        form->LBfsuClick();
        ui.asked.clear();
        return *form;
    }

    // The command through its menu item, the dialog answered with `chosen` (none: cancelled),
    // the existence question (if any) with `answer`.
    void run_export(std::optional<QString> chosen, MsgResult answer = MsgResult::yes) {
        ui.files = {chosen};
        ui.answers = {answer};
        form->MMexp->trigger();
    }

    QString in_out(const std::string& name) const {
        return QString::fromStdString((out / name).string());
    }
    QString panel2() const { return form->SB->panel(2).text; }

    // The files of `item` (keyed by their names for the twelve, "image<i>" for others) as a fresh
    // archive and palette draw them with the window's colours, `zoom` and the gamma of bar position
    // `gamma_position`, saved into a folder of their own.
    Files expected(Item item, int zoom, int gamma_position) {
        FSarchive common(path("COMMON.FS").c_str());
        UnitsPal pal(common.find("UNITS.PAL"), common.find("SYSTEM.PAL"));
        pal.set_gamma(TMForm::gamma_of(gamma_position));
        FSUarchive fsu(qpath("UNITS.FSU").toStdWString().c_str());
        EXPECT_EQ(fsu.load_item(item), 0);
        const fs::path folder = dir / ("expected" + std::to_string(serial_++));
        fs::create_directory(folder);
        Files files;
        const FSUimage* image = nullptr;
        for (int32_t i = 0; fsu.get_image(i, &image) == 0; ++i) {
            TBitmap bitmap;
            pal.apply(&bitmap);
            EXPECT_EQ(fsu.render(i, &bitmap, zoom, 17, 33), 0);
            const std::string name = "image" + std::to_string(i) + ".bmp";
            bitmap.SaveToFile((folder / name).string());
            files[item == twelve ? image_name(i) : "image" + std::to_string(i)] =
                read_file(folder / name);
        }
        return files;
    }
    Files expected() { return expected(twelve, 0, form->TBgma->value()); }

    // The file name the export gives image `i` of the twelve.
    static std::string image_name(int32_t i) { return twelve_names().at(size_t(i)) + ".bmp"; }

    // Expects `folder` to hold exactly the twelve files as expected.
    void expect_twelve(const fs::path& folder, const Files& want) {
        const Files got = files_in(folder);
        ASSERT_EQ(got.size(), 12u);
        for (const auto& [name, bytes] : want) {
            ASSERT_EQ(got.count(name), 1u) << name;
            EXPECT_TRUE(got.at(name) == bytes) << name << " differs";
        }
    }

    void expect_success_box(const Asked& a) {
        EXPECT_EQ(a.kind, Asked::box);
        EXPECT_EQ(a.text, QStringLiteral("All images successfully exported!"));
        EXPECT_EQ(a.caption, QStringLiteral("Info ..."));
        EXPECT_EQ(a.icon, MsgIcon::information);
        EXPECT_EQ(a.buttons, MsgButtons::ok);
        EXPECT_EQ(a.owner, form.get());
    }

    const fs::path out = dir / "out";

private:
    int serial_ = 0;
};

TEST_F(ExportTest, TwelveImagesIntoAnEmptyFolderShowTheDialogOnceAndRepaintEveryStep) {
    TMForm& f = launch();
    PanelPaints paints(f.SB);
    // No export_path: the preset is the current directory and the first image's file; the
    // person picks another folder.
    run_export(in_out("A0a.bmp"));
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0].kind, Asked::dialog);
    EXPECT_EQ(ui.asked[0].text, qpath("A0a.bmp"));
    EXPECT_EQ(ui.asked[0].owner, &f);
    expect_success_box(ui.asked[1]);
    EXPECT_EQ(panel2(), QStringLiteral(" Export done!"));
    expect_twelve(out, expected());
    // The bar was painted with each number while the handler ran, in order.
    std::vector<QString> want;
    for (int n = 1; n <= 12; ++n)
        want.push_back(QStringLiteral(" Exporting image #%1").arg(n));
    std::vector<QString> numbered;
    for (const QString& t : paints.texts)
        if (t.startsWith(QStringLiteral(" Exporting")) &&
            (numbered.empty() || numbered.back() != t))
            numbered.push_back(t);
    EXPECT_EQ(numbered, want);
    // The folder of the chosen file is remembered, ending with its separator, and the next
    // export proposes the first file in it with a single separator.
    EXPECT_EQ(f.SD1.initial_dir, in_out(""));
    run_export(std::nullopt);
    EXPECT_EQ(ui.asked.back().text, in_out("A0a.bmp"));
    f.close();
    EXPECT_NE(config().find("export_path=" + (out / "").string() + "\n"), std::string::npos);
}

TEST_F(ExportTest, AFileReadsBackAsTheIndexedImageTheRendererDraws) {
    TMForm& f = launch();
    run_export(in_out("A0a.bmp"));
    QImage file(in_out("B1a.bmp"));
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(file.format(), QImage::Format_Indexed8);
    TBitmap want;
    f.pal->apply(&want);
    ASSERT_EQ(f.fsu->render(5, &want, 0, f.background, f.shadow), 0);
    ASSERT_EQ(file.width(), f.fsu->x_max - f.fsu->x_min);
    ASSERT_EQ(file.height(), f.fsu->y_max - f.fsu->y_min);
    ASSERT_EQ(file.width(), want.Width());
    ASSERT_EQ(file.height(), want.Height());
    const QList<QRgb> table = file.colorTable();
    ASSERT_EQ(table.size(), 256);
    for (int n = 0; n < 256; ++n) {
        const PALETTEENTRY& c = want.ColorTable()[size_t(n)];
        EXPECT_EQ(table[n], qRgb(c.red, c.green, c.blue)) << n;
    }
    std::set<int> indices;
    for (int y = 0; y < file.height(); ++y)
        for (int x = 0; x < file.width(); ++x) {
            ASSERT_EQ(file.pixelIndex(x, y), want.ScanLine(y)[x]) << x << ", " << y;
            indices.insert(file.pixelIndex(x, y));
        }
    // Background around the image, the shadow colour and the image's own colours.
    EXPECT_TRUE(indices.count(17) && indices.count(33) && indices.size() > 3);
}

// Files there before the export: the question comes once, before anything is written.
struct ExistingCase {
    const char* name;
    std::vector<int> existing; // image indices whose files are there
    MsgResult answer;
};

void PrintTo(const ExistingCase& c, std::ostream* out) {
    *out << c.name;
}

class ExportExisting : public ExportTest, public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(ExportExisting, AskOnceAndWriteAllOrNothing) {
    const ExistingCase& c = GetParam();
    configure("export_path=" + out.string() + "\n");
    const Bytes old = {'o', 'l', 'd'};
    for (int i : c.existing)
        write_file((out / image_name(i)).string(), old);
    TMForm& f = launch();
    const QString folder_before = f.SD1.initial_dir;
    EXPECT_EQ(folder_before, QString::fromStdString(out.string()));
    PanelPaints paints(f.SB);
    run_export(in_out("A0a.bmp"), c.answer);

    ASSERT_GE(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0].kind, Asked::dialog);
    EXPECT_EQ(ui.asked[0].text, in_out("A0a.bmp"));
    const Asked& question = ui.asked[1];
    EXPECT_EQ(question.text, QStringLiteral("Some files already exists in this folder!\n"
                                            "Do you want to overwrite them?"));
    EXPECT_EQ(question.caption, QStringLiteral("Warning ..."));
    EXPECT_EQ(question.icon, MsgIcon::warning);
    EXPECT_EQ(question.buttons, MsgButtons::yes_no);
    EXPECT_EQ(question.owner, &f);
    // Asked while image 1 was under way, before any file was written.
    ASSERT_FALSE(paints.texts.empty());
    EXPECT_EQ(paints.texts.front(), QStringLiteral(" Exporting image #1"));

    if (c.answer == MsgResult::yes) {
        ASSERT_EQ(ui.asked.size(), 3u);
        expect_success_box(ui.asked[2]);
        EXPECT_EQ(panel2(), QStringLiteral(" Export done!"));
        expect_twelve(out, expected());
    } else {
        EXPECT_EQ(ui.asked.size(), 2u);
        EXPECT_EQ(panel2(), QStringLiteral(" Exporting image #1"));
        const Files left = files_in(out);
        EXPECT_EQ(left.size(), c.existing.size());
        for (const auto& [name, bytes] : left)
            EXPECT_EQ(bytes, old) << name;
        EXPECT_EQ(f.SD1.initial_dir, folder_before);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ExportExisting,
                         ::testing::Values(ExistingCase{"FirstYes", {0}, MsgResult::yes},
                                           ExistingCase{"FirstNo", {0}, MsgResult::no},
                                           ExistingCase{"ThirdOnlyYes", {2}, MsgResult::yes},
                                           ExistingCase{"ThirdOnlyNo", {2}, MsgResult::no},
                                           ExistingCase{"AllYes",
                                                        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                                        MsgResult::yes}),
                         [](const ::testing::TestParamInfo<ExistingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ExportTest, ARenamedFirstFileTakesTheFirstImageAndTheOthersGoBesideIt) {
    TMForm& f = launch();
    run_export(in_out("X.bmp"));
    ASSERT_EQ(ui.asked.size(), 2u);
    expect_success_box(ui.asked[1]);
    Files want = expected();
    want["X.bmp"] = want["A0a.bmp"];
    want.erase("A0a.bmp");
    expect_twelve(out, want);
    EXPECT_EQ(f.SD1.initial_dir, in_out(""));
}

TEST_F(ExportTest, ARenamedFirstFileThatExistsIsAskedFor) {
    launch();
    write_file((out / "X.bmp").string(), Bytes{1, 2});
    run_export(in_out("X.bmp"), MsgResult::no);
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[1].caption, QStringLiteral("Warning ..."));
    EXPECT_EQ(names_in(out), std::set<std::string>{"X.bmp"});
}

TEST_F(ExportTest, ZoomDoublesEveryFile) {
    TMForm& f = launch();
    f.CBzoom->setChecked(true);
    run_export(in_out("A0a.bmp"));
    const Files want = expected(twelve, 1, f.TBgma->value());
    expect_twelve(out, want);
    const int width = f.fsu->x_max - f.fsu->x_min, height = f.fsu->y_max - f.fsu->y_min;
    for (const auto& [name, bytes] : files_in(out)) {
        EXPECT_EQ(u32(bytes, 18), uint32_t(2 * width)) << name;
        EXPECT_EQ(u32(bytes, 22), uint32_t(2 * height)) << name;
    }
}

TEST_F(ExportTest, GammaChangesTheColourTableAndNotThePixels) {
    TMForm& f = launch();
    const fs::path plain = dir / "plain", bright = dir / "bright";
    fs::create_directory(plain);
    fs::create_directory(bright);
    f.TBgma->setValue(0); // 1.00
    run_export(QString::fromStdString((plain / "A0a.bmp").string()));
    f.TBgma->setValue(20); // 2.00
    run_export(QString::fromStdString((bright / "A0a.bmp").string()));
    expect_twelve(plain, expected(twelve, 0, 0));
    expect_twelve(bright, expected(twelve, 0, 20));
    const Files a = files_in(plain), b = files_in(bright);
    for (const auto& [name, bytes] : a) {
        const Bytes& other = b.at(name);
        ASSERT_EQ(bytes.size(), other.size());
        EXPECT_TRUE(std::equal(bytes.begin() + pixels_at, bytes.end(), other.begin() + pixels_at))
            << name;
        EXPECT_FALSE(std::equal(bytes.begin() + table_at, bytes.begin() + pixels_at,
                                other.begin() + table_at))
            << name;
    }
}

TEST_F(ExportTest, CancelWritesNothingAndKeepsTheFolder) {
    TMForm& f = launch();
    const QString folder = f.SD1.initial_dir;
    const std::set<std::string> before = names_in(dir);
    run_export(std::nullopt);
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].kind, Asked::dialog);
    EXPECT_EQ(f.SD1.initial_dir, folder);
    EXPECT_EQ(names_in(dir), before);
    EXPECT_TRUE(names_in(out).empty());
    EXPECT_EQ(panel2(), QStringLiteral(" Exporting image #1"));
}

// A file that cannot be created: the application's report with the platform's message, the
// files before it kept, and the window ready for the next export.
struct FailedSaveCase {
    const char* name;
    std::string first;     // the name chosen in the dialog, under the test folder
    int failing;           // the image whose save fails
    std::string in_report; // the path the report names, under the test folder
    bool asked;            // whether the existence question comes first
};

void PrintTo(const FailedSaveCase& c, std::ostream* out) {
    *out << c.name;
}

class ExportFailedSave : public ExportTest, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(ExportFailedSave, ReachesTheApplicationsReport) {
    const FailedSaveCase& c = GetParam();
    // Root writes through permission bits, so the target is made impossible otherwise: a
    // folder that is a regular file, or a name taken by a folder.
    write_file(path("plain"), Bytes{'x'});
    fs::create_directory(out / "C0a.bmp");
    write_file((out / "C0a.bmp" / "inside").string(), Bytes{'y'});
    TMForm& f = launch();
    run_export(QString::fromStdString((dir / c.first).string()));

    const Asked& report = ui.asked.back();
    ASSERT_EQ(ui.asked.size(), c.asked ? 3u : 2u);
    EXPECT_EQ(report.kind, Asked::box);
    EXPECT_EQ(report.caption, QStringLiteral("Error ..."));
    EXPECT_EQ(report.icon, MsgIcon::error);
    EXPECT_EQ(report.buttons, MsgButtons::ok);
    EXPECT_TRUE(report.text.startsWith(QStringLiteral("Cannot create file \"") +
                                       qpath(c.in_report) + QLatin1Char('"')))
        << report.text.toStdString();
    EXPECT_EQ(panel2(), QStringLiteral(" Exporting image #%1").arg(c.failing + 1));
    // The images before it are written; the folder in the way is untouched.
    const Files want = expected();
    const Files got = files_in(out);
    EXPECT_EQ(got.size(), size_t(c.failing));
    for (int i = 0; i < c.failing; ++i)
        EXPECT_TRUE(got.count(image_name(i)) && got.at(image_name(i)) == want.at(image_name(i)))
            << image_name(i);
    EXPECT_EQ(read_file(out / "C0a.bmp" / "inside"), Bytes{'y'});

    // Nothing is left over from the failed run: the next export into a free folder completes.
    fs::remove_all(out / "C0a.bmp");
    for (const auto& entry : fs::directory_iterator(out))
        fs::remove(entry.path());
    ui.asked.clear();
    run_export(in_out("A0a.bmp"));
    ASSERT_EQ(ui.asked.size(), 2u);
    expect_success_box(ui.asked[1]);
    expect_twelve(out, want);
    EXPECT_TRUE(f.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ExportFailedSave,
    ::testing::Values(FailedSaveCase{"FolderIsAFile", "plain/A0a.bmp", 0, "plain/A0a.bmp", false},
                      FailedSaveCase{"NameIsAFolder", "out/A0a.bmp", 2, "out/C0a.bmp", true}),
    [](const ::testing::TestParamInfo<FailedSaveCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(ExportTest, HostileImageNamesStayInTheFolder) {
    TMForm& f = launch(hostile);
    ASSERT_EQ(f.fsu->image_count, int32_t(hostile_names.size()));
    const std::set<std::string> around = names_in(dir);
    // The preset names the first image in its safe form; the person accepts it.
    run_export(std::nullopt);
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].text, qpath("__.bmp"));
    ui.asked.clear();
    run_export(in_out("__.bmp"));
    ASSERT_EQ(ui.asked.size(), 2u);
    expect_success_box(ui.asked[1]);
    EXPECT_EQ(names_in(out), hostile_files);
    EXPECT_EQ(names_in(dir), around); // nothing beside the folder
    EXPECT_FALSE(fs::exists(dir.parent_path() / "_.bmp"));
    EXPECT_FALSE(fs::exists(dir.parent_path() / "b.bmp"));
    // In the image order, each file as its image renders.
    const Files want = expected(hostile, 0, f.TBgma->value());
    const Files got = files_in(out);
    const std::vector<std::string> order = {"__.bmp", "a_b.bmp", "___.bmp",
                                            "_.bmp",  "%s.bmp",  "_x.bmp"};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_TRUE(got.at(order[i]) == want.at("image" + std::to_string(i))) << order[i];
}

// Every image gets a file of its own, named as fsutool names it; the one question covers the
// final names.
TEST_F(ExportTest, ImagesOfTheSameNameEachGetTheirOwnFile) {
    TMForm& f = launch(twins);
    write_file((out / "a_b~2.bmp").string(), Bytes{'o', 'l', 'd'});
    run_export(in_out("A0a.bmp"), MsgResult::no);
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[1].caption, QStringLiteral("Warning ..."));
    EXPECT_EQ(names_in(out), std::set<std::string>{"a_b~2.bmp"});

    ui.asked.clear();
    run_export(in_out("A0a.bmp"), MsgResult::yes);
    ASSERT_EQ(ui.asked.size(), 3u);
    expect_success_box(ui.asked[2]);
    const Files want = expected(twins, 0, f.TBgma->value());
    const Files got = files_in(out);
    const std::vector<std::string> order = {"A0a.bmp", "a_b.bmp", "A0a~2.bmp", "a_b~2.bmp"};
    ASSERT_EQ(got.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_TRUE(got.at(order[i]) == want.at("image" + std::to_string(i))) << order[i];
    EXPECT_EQ(f.SD1.file_name, in_out("a_b~2.bmp"));
}

TEST_F(ExportTest, NothingHappensWithoutAnArchiveOrImages) {
    // No archive open.
    AppTest::launch();
    ASSERT_NE(form->pal, nullptr);
    ui.asked.clear();
    run_export(in_out("A0a.bmp"));
    EXPECT_TRUE(ui.asked.empty());
    EXPECT_EQ(panel2(), QString());
    // An item without images.
    form.reset();
    launch(empty);
    ASSERT_EQ(form->fsu->image_count, 0);
    run_export(in_out("A0a.bmp"));
    EXPECT_TRUE(ui.asked.empty());
    EXPECT_EQ(panel2(), QString());
    EXPECT_TRUE(names_in(out).empty());
}

} // namespace

// The save dialog's second type writes every image as a transparent PNG under the same rules;
// the proposed BMP name takes the PNG extension.
TEST_F(ExportTest, ThePngTypeWritesTransparentPngFiles) {
    TMForm& f = launch();
    ui.files = {in_out("A0a.bmp")};
    ui.filters = {1};
    form->MMexp->trigger();
    ASSERT_EQ(ui.asked.size(), 2u);
    expect_success_box(ui.asked[1]);
    std::set<std::string> want;
    for (int32_t i = 0; i < 12; ++i)
        want.insert(twelve_names()[size_t(i)] + ".png");
    EXPECT_EQ(names_in(out), want);
    const QImage png(in_out("B1a.png"));
    ASSERT_EQ(png.format(), QImage::Format_Indexed8);
    TBitmap drawn;
    ASSERT_EQ(f.fsu->render(5, &drawn, 0, 254, 253), 0);
    ASSERT_EQ(png.width(), drawn.Width());
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            ASSERT_EQ(png.pixelIndex(x, y), drawn.ScanLine(y)[x]);
            ASSERT_EQ(qAlpha(png.pixel(x, y)), drawn.ScanLine(y)[x] == 254 ? 0 : 255);
        }
    // The type stays as last chosen.
    run_export(in_out("A0a.bmp"));
    EXPECT_EQ(files_in(out).count("A0a.bmp"), 0u);
}

// A sheet that cannot be drawn says why, and leaves nothing behind.
TEST_F(ExportTest, SpriteSheetThatCannotBeDrawnSaysWhy) {
    TMForm& f = launch(boxless);
    ui.files = {in_out("NOBOX.png")};
    f.MMsheet->trigger();
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[1].kind, Asked::box);
    EXPECT_EQ(ui.asked[1].caption, QStringLiteral("Error ..."));
    EXPECT_EQ(ui.asked[1].text,
              QStringLiteral("The item has an empty bounding box, which a sheet cannot hold."));
    EXPECT_TRUE(names_in(out).empty());
}

TEST_F(ExportTest, SpriteSheetWithItsJsonAskedBeforeReplacing) {
    TMForm& f = launch();
    ui.files = {in_out("TWELV.png")};
    f.MMsheet->trigger();
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0].kind, Asked::dialog);
    EXPECT_EQ(ui.asked[0].text, qpath("TWELV.png"));
    EXPECT_EQ(ui.asked[1].text, QStringLiteral("Sprite sheet successfully exported!"));
    EXPECT_EQ(names_in(out), (std::set<std::string>{"TWELV.png", "TWELV.json"}));
    const QImage sheet(in_out("TWELV.png"));
    ASSERT_EQ(sheet.format(), QImage::Format_Indexed8);
    // 3 frames of 4 azimuths: 4 rows of 3 cells, each the item's box.
    EXPECT_EQ(sheet.width(), 3 * (f.fsu->x_max - f.fsu->x_min));
    EXPECT_EQ(sheet.height(), 4 * (f.fsu->y_max - f.fsu->y_min));
    EXPECT_EQ(f.SD1.initial_dir, in_out(""));

    // Again: one question, and a no leaves both files as they are.
    const Files before = files_in(out);
    ui.asked.clear();
    ui.files = {in_out("TWELV.png")};
    ui.answers = {MsgResult::no};
    f.MMsheet->trigger();
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[1].caption, QStringLiteral("Warning ..."));
    EXPECT_EQ(files_in(out), before);
}
