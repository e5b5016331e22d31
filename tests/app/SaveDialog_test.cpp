// The save dialogs of "Export images" and "Export sprite sheet..." as a person uses them: Qt's
// own non-native dialog, its file type chosen in the combo and a name typed in its field. The
// type chosen decides the format of every file written, and the name field shows a plain
// extension, never the case-blind pattern the listing uses.
#include "ExtrasTest.h"
#include "RealDialogs.h"

#include "TestFiles.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

bool is_png(const fs::path& file) {
    const std::vector<uint8_t> bytes = read_file(file);
    return bytes.size() > 8 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

bool is_bmp(const fs::path& file) {
    const std::vector<uint8_t> bytes = read_file(file);
    return bytes.size() > 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

class SaveDialogTest : public ExtrasTest {
public:
    void SetUp() override {
        ExtrasTest::SetUp();
        fs::create_directory(out);
        write_good_config("export_path=" + out.string() + "\n");
    }
    // The window with the archive open on the tank, its save dialogs the real ones.
    TMForm& launch_real() { return show_over(form, real, path("UNITS.FSU")); }
    const fs::path out = dir / "out";
    RealDialogUi real;
};

struct SaveCase {
    const char* name;
    bool sheet;        // "Export sprite sheet..." rather than "Export images"
    int type;          // the file type chosen in the combo
    const char* shown; // the name field once the type is chosen
    const char* typed; // then typed over it (empty: kept)
    std::set<std::string> files;
    bool png;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveDialogTypes : public SaveDialogTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveDialogTypes, TheChosenTypeDecidesTheFormatAndTheNameShowsAPlainExtension) {
    const SaveCase& c = GetParam();
    TMForm& f = launch_real();
    QString shown;
    when_file_dialog([&](DialogFields& d) {
        ASSERT_NE(d.types, nullptr);
        ASSERT_NE(d.name, nullptr);
        choose_type(d, c.type);
        shown = d.name->text();
        if (*c.typed)
            type_name_and_accept(d, QString::fromLatin1(c.typed));
        else
            QTest::keyClick(d.name, Qt::Key_Return);
    });
    real.answers = {MsgResult::yes};
    (c.sheet ? f.MMsheet : f.MMexp)->trigger();
    EXPECT_EQ(shown, QString::fromLatin1(c.shown));
    EXPECT_EQ(names_in(out), c.files);
    for (const std::string& name : c.files) {
        if (name.ends_with(".json")) continue;
        EXPECT_TRUE(c.png ? is_png(out / name) : is_bmp(out / name)) << name;
    }
}

const std::set<std::string> tank_png = {"A0a.png", "B0a.png", "C0a.png", "A1a.png",
                                        "B1a.png", "C1a.png", "F0a.png", "F1a.png"};
const std::set<std::string> tank_bmp = {"A0a.bmp", "B0a.bmp", "C0a.bmp", "A1a.bmp",
                                        "B1a.bmp", "C1a.bmp", "F0a.bmp", "F1a.bmp"};

INSTANTIATE_TEST_SUITE_P(
    Types, SaveDialogTypes,
    ::testing::Values(
        SaveCase{"PngKept", false, 1, "A0a.png", "", tank_png, true},
        SaveCase{"PngTypedWithItsExtension", false, 1, "A0a.png", "A0a.png", tank_png, true},
        SaveCase{"PngTypedWithout", false, 1, "A0a.png", "A0a", tank_png, true},
        SaveCase{"BmpKept", false, 0, "A0a.bmp", "", tank_bmp, false},
        SaveCase{"BmpTypedWithout", false, 0, "A0a.bmp", "A0a", tank_bmp, false},
        SaveCase{"Sheet", true, 0, "TANK.png", "", {"TANK.png", "TANK.json"}, true},
        SaveCase{
            "SheetTypedWithout", true, 0, "TANK.png", "tank", {"tank.png", "tank.json"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The next dialog of Export images proposes the name of the type it shows: after a PNG export,
// the PNG type with a .png name. Every save dialog is titled by what it saves.
TEST_F(SaveDialogTest, TheNextDialogOffersTheNameOfTheTypeItShowsUnderItsOwnTitle) {
    TMForm& f = launch_real();
    when_file_dialog([&](DialogFields& d) {
        choose_type(d, 1);
        QTest::keyClick(d.name, Qt::Key_Return);
    });
    f.MMexp->trigger();
    ASSERT_EQ(names_in(out), tank_png);
    struct Seen {
        QString title, name;
        int type = -1;
    };
    auto seen_by = [&](QAction* command) {
        Seen seen;
        when_file_dialog([&](DialogFields& d) {
            seen = {d.dialog->windowTitle(), d.name->text(), d.types->currentIndex()};
            d.dialog->reject();
        });
        command->trigger();
        return seen;
    };
    const Seen images = seen_by(f.MMexp);
    EXPECT_EQ(images.title, QStringLiteral("Export images"));
    EXPECT_EQ(images.type, 1);
    EXPECT_EQ(images.name, QStringLiteral("A0a.png"));
    EXPECT_EQ(seen_by(f.MMsheet).title, QStringLiteral("Export sprite sheet"));
    EXPECT_EQ(seen_by(f.MManim).title, QStringLiteral("Export animation"));
}

// A word dropped on the name field after a click on an older file in the list (the focus stays
// in the list) names the export's first file; the clicked file is kept.
TEST_F(SaveDialogTest, TheNameInTheFieldIsWrittenNotTheFileClickedInTheList) {
    write_file((out / "keep.bmp").string(), std::vector<uint8_t>{'K'});
    TMForm& f = launch_real();
    when_file_dialog([&](DialogFields& d) {
        click_listed(d, QStringLiteral("keep.bmp"));
        drop_on_name(d, QStringLiteral("my-"));
        press_accept(d);
    });
    real.answers = {MsgResult::yes};
    f.MMexp->trigger();
    EXPECT_EQ(read_file(out / "keep.bmp"), std::vector<uint8_t>{'K'});
    EXPECT_TRUE(is_bmp(out / "my-keep.bmp"));
    EXPECT_EQ(real.boxes(),
              std::vector<QString>{QStringLiteral("All images successfully exported!")});
}

// An export that fails (its folder is gone) is reported as every error is, and the folder
// stays the one of the last export that succeeded, in the next dialogs and in config.ini.
TEST_F(SaveDialogTest, AFolderIsRememberedOnlyAfterAnExportThatSucceeded) {
    TMForm& f = launch_real();
    // The dialog is in a folder that goes away (a stick pulled out) before Save.
    fs::create_directory(dir / "gone");
    when_file_dialog([&](DialogFields& d) {
        d.dialog->setDirectory(QString::fromStdString((dir / "gone").string()));
        fs::remove_all(dir / "gone");
        type_name_and_accept(d, QStringLiteral("A0a.bmp"));
    });
    f.MMexp->trigger();
    ASSERT_FALSE(real.asked.empty());
    const Asked& report = real.asked.back();
    EXPECT_EQ(report.kind, Asked::box);
    EXPECT_EQ(report.caption, QStringLiteral("Error ..."));
    EXPECT_EQ(report.icon, MsgIcon::error);
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_EQ(fs::path(f.SD1.initial_dir.toStdString()).lexically_normal(),
              fs::path(out).lexically_normal());
    QString proposed;
    when_modal<QDialog>([&](QDialog& d) {
        proposed = d.findChild<QLineEdit*>(QStringLiteral("ExportAllFolder"))->text();
        d.reject();
    });
    extras().export_all_action()->trigger();
    EXPECT_EQ(fs::path(proposed.toStdString()).lexically_normal(),
              fs::path(out).lexically_normal());
    f.close();
    EXPECT_EQ(config().find("gone"), std::string::npos) << config();
}

// Records, at each paint of the main window once armed, whether `file` exists yet.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* window, fs::path file) : file_(std::move(file)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (armed && event->type() == QEvent::Paint) written_at_paint.push_back(fs::exists(file_));
        return false;
    }
    bool armed = false;
    std::vector<bool> written_at_paint;

private:
    fs::path file_;
};

// The closed dialog leaves no picture of itself in the window while the files are written: the
// window is painted anew before the first file is written.
TEST_F(SaveDialogTest, TheWindowIsPaintedAgainBeforeTheFilesAreWritten) {
    for (const bool sheet : {true, false}) {
        SCOPED_TRACE(sheet ? "sheet" : "images");
        TMForm& f = launch_real();
        PaintWatch watch(&f, out / (sheet ? "TANK.png" : "A0a.bmp"));
        when_file_dialog([&](DialogFields& d) {
            watch.armed = true; // paints from here on come after the dialog has closed
            QTest::keyClick(d.name, Qt::Key_Return);
        });
        (sheet ? f.MMsheet : f.MMexp)->trigger();
        ASSERT_FALSE(names_in(out).empty());
        EXPECT_NE(std::find(watch.written_at_paint.begin(), watch.written_at_paint.end(), false),
                  watch.written_at_paint.end());
        form.reset();
        fs::remove_all(out);
        fs::create_directory(out);
    }
}

} // namespace
