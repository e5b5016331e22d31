// Start-up of the main window: every stop with its box and what config.ini holds after the close,
// how each stored setting reaches the controls, and the write-back on close and on Exit.
#include "AppTest.h"

#include "FSUarchive.h"
#include "ListBox.h"
#include "PictureBox.h"
#include "StatusBar.h"
#include "TIniFile.h"
#include "UnitsPal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QSlider>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

namespace fs = std::filesystem;

namespace {

// What a stop leaves in config.ini.
enum class Written { nothing, last_path_only, four_keys };

// One row of the failure table. Both callables run inside the test body, because paths such as
// t.path("NONE.FS") come from the fixture, which does not exist yet when the table is built.
struct StopCase {
    const char* name;
    // Takes the base class because StartupStop is declared further down. Rows that need
    // write_common_config cast back to StartupStop, which holds because the test body passes its
    // own *this.
    std::function<void(AppTest&)> prepare;
    std::function<std::string(const AppTest&)> box;
    // Follows how far start-up got: nothing without config.ini, last_path alone when common_path
    // is empty, and all four keys once a common_path was given, even if the archive or a palette
    // then fails.
    Written written;
};

// GoogleTest finds this by overload and prints the row's name in failure messages; without it the
// struct would be dumped as raw bytes.
void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

// Stored values that the close handler changes when it writes the controls back: gamma 1.93 is
// read as position 19 and written as 1.95, zoom 2 is written as 1.
const std::string stored = "last_path=/games/UNITS.FSU\n"
                           "export_path=/exports\n"
                           "[SETUP]\n"
                           "gamma=1.93\n"
                           "zoom=2\n";

class StartupStop : public AppTest, public ::testing::WithParamInterface<StopCase> {
public:
    // `stored` starts with further [PATH] keys, so it has to follow common_path directly, before
    // another section header.
    void write_common_config(const std::string& common) {
        write_config("[PATH]\ncommon_path=" + common + "\n" + stored);
    }
};

// Start-up closes the window itself on a stop, so config.ini has had its write-back by the time
// start() returns. The test therefore takes a copy beforehand and compares the two key by key.
TEST_P(StartupStop, ShowsItsBoxClosesTheWindowAndWritesBackWhatWasRead) {
    const StopCase& c = GetParam();
    c.prepare(*this);
    // Remembered because two rows have no config.ini at all, and a stop must not create one.
    const bool had_config = fs::exists(path("config.ini"));
    const std::string before_text = config();
    // The old content goes to a file of its own, so that `before` reads the values from before the
    // close even after config.ini is rewritten.
    std::ofstream(path("before.ini"), std::ios::binary) << before_text;
    const TIniFile before(path("before.ini"));
    TMForm& f = start();

    // An ASSERT, since the next line indexes the list and would read past its end if no box was
    // shown.
    ASSERT_EQ(ui.asked.size(), 1u);
    const Asked& box = ui.asked[0];
    expect_error_box(box, QString::fromStdString(c.box(*this)));
    EXPECT_EQ(box.owner, &f);
    EXPECT_EQ(closes(), 1);
    // Holds also where UNITS.PAL was found and SYSTEM.PAL was not: a stop leaves no half-built
    // palette behind.
    EXPECT_EQ(f.pal, nullptr);

    const TIniFile after(path("config.ini"));
    auto key = [](const TIniFile& ini, const char* section, const char* name) {
        // "?" stands for a missing key, which keeps it apart from a key that is there with an
        // empty value.
        return ini.ReadString(section, name, "?");
    };
    switch (c.written) {
    case Written::nothing:
        EXPECT_EQ(fs::exists(path("config.ini")), had_config);
        EXPECT_EQ(config(), before_text);
        break;
    case Written::last_path_only:
        // The old value defaults to "" and the new one to "?": with an empty config.ini the close
        // has to add an empty last_path, and a key left out would fail here.
        EXPECT_EQ(key(after, "PATH", "last_path"), before.ReadString("PATH", "last_path", ""));
        // The other three stay as they were: gamma is still 1.93 rather than 1.95, and keys absent
        // before are still absent, "?" on both sides.
        EXPECT_EQ(key(after, "PATH", "export_path"), key(before, "PATH", "export_path"));
        EXPECT_EQ(key(after, "SETUP", "gamma"), key(before, "SETUP", "gamma"));
        EXPECT_EQ(key(after, "SETUP", "zoom"), key(before, "SETUP", "zoom"));
        break;
    case Written::four_keys:
        EXPECT_EQ(key(after, "PATH", "last_path"), "/games/UNITS.FSU");
        EXPECT_EQ(key(after, "PATH", "export_path"), "/exports");
        // The bar moves in steps of 0.05 from 1.00. The stored 1.93 lies 18.6 steps up and is
        // rounded to position 19, which is written as 1 + 19 * 0.05 = 1.95.
        EXPECT_EQ(key(after, "SETUP", "gamma"), "1.95");
        EXPECT_EQ(key(after, "SETUP", "zoom"), "1");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FailureTable, StartupStop,
    ::testing::Values(
        StopCase{"NoConfig", [](AppTest&) {},
                 [](const AppTest&) { return std::string("Can't find \"config.ini\"!"); },
                 Written::nothing},
        StopCase{
            "ConfigNamedOtherwise",
            [](AppTest& t) { std::ofstream(t.path("Config.INI")) << "[PATH]\ncommon_path=/x\n"; },
            [](const AppTest&) { return std::string("Can't find \"config.ini\"!"); },
            Written::nothing},
        StopCase{"EmptyConfig", [](AppTest& t) { t.write_config(""); },
                 [](const AppTest&) {
                     return std::string("COMMON.FS path not specified in \"config.ini\"!");
                 },
                 Written::last_path_only},
        StopCase{"EmptyCommonPath",
                 [](AppTest& t) { static_cast<StartupStop&>(t).write_common_config(""); },
                 [](const AppTest&) {
                     return std::string("COMMON.FS path not specified in \"config.ini\"!");
                 },
                 Written::last_path_only},
        StopCase{
            "CommonArchiveMissing",
            [](AppTest& t) { static_cast<StartupStop&>(t).write_common_config(t.path("NONE.FS")); },
            [](const AppTest& t) {
                return "Can't load Quillmarsh FS archive!\n File \"" + t.path("NONE.FS") +
                       "\" not found.";
            },
            Written::four_keys},
        StopCase{
            "UnitsPalMissing",
            [](AppTest& t) {
                // The arguments are the lengths of UNITS.PAL and SYSTEM.PAL in that order; a
                // length of 0 makes start-up report that file as not found.
                t.write_common(0, 96);
                static_cast<StartupStop&>(t).write_common_config(t.path("COMMON.FS"));
            },
            [](const AppTest&) { return std::string("UNITS.PAL not found in COMMON.FS archive!"); },
            Written::four_keys},
        StopCase{"SystemPalMissing",
                 [](AppTest& t) {
                     t.write_common(288, 0);
                     static_cast<StartupStop&>(t).write_common_config(t.path("COMMON.FS"));
                 },
                 [](const AppTest&) {
                     return std::string("SYSTEM.PAL not found in COMMON.FS archive!");
                 },
                 Written::four_keys},
        StopCase{"UnitsPalWrongLength",
                 [](AppTest& t) {
                     // One byte short of the 288 that the row above gets past UNITS.PAL with, so
                     // this stop comes from the length check and not from a missing file.
                     t.write_common(287, 96);
                     static_cast<StartupStop&>(t).write_common_config(t.path("COMMON.FS"));
                 },
                 [](const AppTest&) {
                     return std::string("Can't load palettes! Invalid UNITS.PAL file length.");
                 },
                 Written::four_keys}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Builds the window by hand instead of through start(), to look at it between show() and the first
// turn of the event loop.
TEST_F(AppTest, TheFirstShowRunsStartUpOnceFromTheEventLoop) {
    form = std::make_unique<Windows>(ui);
    form->installEventFilter(&counter);
    form->show();
    EXPECT_TRUE(ui.asked.empty()); // not inside the show event itself
    QApplication::processEvents();
    EXPECT_EQ(ui.boxes(), std::vector<QString>{QStringLiteral("Can't find \"config.ini\"!")});
    EXPECT_EQ(closes(), 1);
    EXPECT_FALSE(form->isVisible());
    // A second show must not run start-up again: config.ini is still missing, so a rerun would add
    // a second box.
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(ui.asked.size(), 1u);
}

TEST_F(AppTest, AGoodStartBuildsThePaletteAndLabelsTheGamma) {
    write_good_config();
    TMForm& f = start();
    EXPECT_TRUE(ui.asked.empty());
    EXPECT_EQ(closes(), 0);
    ASSERT_NE(f.pal, nullptr);
    // With no gamma stored the bar takes position 6, and 1 + 6 * 0.05 gives the 1.30 in the label.
    EXPECT_EQ(f.TBgma->value(), 6);
    EXPECT_EQ(f.LblGma->text(), QStringLiteral("Gamma (1.30):"));
    EXPECT_EQ(f.background, 144);
    EXPECT_EQ(f.shadow, 136);
    EXPECT_FALSE(f.CBzoom->isChecked());
    EXPECT_EQ(f.help_path, path("help/help_eng.html"));
    // The picture's bitmap has the palette seen through gamma 1.3: UNITS.PAL's third colour,
    // red byte 42, is lifted by the gamma table.
    const PALETTEENTRY& entry = f.img->Bitmap().ColorTable()[130];
    // Entry 130 is the third colour of UNITS.PAL, whose colours therefore start at entry 128.
    EXPECT_EQ(entry.red, f.pal->gamma_table[42]);
    // Needed beside the check above, which a table that maps 42 to itself would also pass.
    EXPECT_GT(entry.red, 42);
}

// A stored gamma text, the bar position it leads to (0 to 20), the label shown, and the text the
// close writes, which comes from the position and not from the stored text.
struct GammaCase {
    const char* stored; // nullptr: no gamma key
    int position;
    const char* label;
    const char* written;
};

void PrintTo(const GammaCase& c, std::ostream* out) {
    *out << (c.stored ? c.stored : "none");
}

class StartupGamma : public AppTest, public ::testing::WithParamInterface<GammaCase> {};

TEST_P(StartupGamma, SetsTheBarLabelsItAndWritesThePositionBack) {
    const GammaCase& c = GetParam();
    // Text given to write_good_config continues the [PATH] section, so keys of another section
    // bring their own header. The null check comes first because a null pointer must not be
    // appended to a std::string.
    write_good_config(c.stored ? std::string("[SETUP]\ngamma=") + c.stored + "\n" : "");
    TMForm& f = start();
    EXPECT_EQ(f.TBgma->value(), c.position);
    EXPECT_EQ(f.LblGma->text().toStdString(), c.label);
    f.close();
    EXPECT_EQ(TIniFile(path("config.ini")).ReadString("SETUP", "gamma", "?"), c.written);
}

// Values outside 1 to 2 end at the nearer end of the bar: 0.5 gives position 0 and 3 gives 20. The
// 1e300 rows need the limit applied before any conversion to int, which C++ leaves undefined for
// so large a value. Text that is no number counts as no key: position 6.
INSTANTIATE_TEST_SUITE_P(Table, StartupGamma,
                         ::testing::Values(GammaCase{"1.2", 4, "Gamma (1.20):", "1.2"},
                                           GammaCase{"0.5", 0, "Gamma (1.00):", "1"},
                                           GammaCase{"3", 20, "Gamma (2.00):", "2"},
                                           GammaCase{"1e300", 20, "Gamma (2.00):", "2"},
                                           GammaCase{"-1e300", 0, "Gamma (1.00):", "1"},
                                           GammaCase{"1.05", 1, "Gamma (1.05):", "1.05"},
                                           GammaCase{"fast", 6, "Gamma (1.30):", "1.3"},
                                           GammaCase{nullptr, 6, "Gamma (1.30):", "1.3"}));

// The default locale is set before start() because it decides both how the stored gamma is parsed
// and how the label and the written value are formatted.
TEST_F(AppTest, ACommaLocaleReadsAndWritesRealsWithAComma) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    write_good_config("[SETUP]\ngamma=1.2\n");
    TMForm& f = start();
    EXPECT_EQ(f.TBgma->value(), 6); // 1.2 does not parse where the separator is a comma
    EXPECT_EQ(f.LblGma->text(), QStringLiteral("Gamma (1,30):"));
    f.TBgma->setValue(4);
    EXPECT_EQ(f.LblGma->text(), QStringLiteral("Gamma (1,20):"));
    f.close();
    EXPECT_EQ(TIniFile(path("config.ini")).ReadString("SETUP", "gamma", "?"), "1,2");

    // Position 4 differs from the default 6, so getting it back proves that "1,2" was parsed and
    // not replaced by the default.
    TMForm& again = start();
    EXPECT_EQ(again.TBgma->value(), 4);
}

struct ColourCase {
    const char* lines;
    uint8_t background;
    uint8_t shadow;
};

void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << '"' << c.lines << '"';
}

class StartupColours : public AppTest, public ::testing::WithParamInterface<ColourCase> {};

// Stored numbers are cut to one byte. 400 is 0x190 and leaves 0x90 = 144, 0x188 leaves 0x88 = 136,
// 256 leaves 0 and -1 leaves 255. Text that is no whole number, such as "dark" or "9.5", gives the
// defaults 144 and 136; the case of a key does not matter.
TEST_P(StartupColours, KeepTheLow8BitsOrTheDefaults) {
    write_good_config(std::string("[COLORS]\n") + GetParam().lines);
    TMForm& f = start();
    EXPECT_EQ(f.background, GetParam().background);
    EXPECT_EQ(f.shadow, GetParam().shadow);
}

INSTANTIATE_TEST_SUITE_P(Table, StartupColours,
                         ::testing::Values(ColourCase{"", 144, 136},
                                           ColourCase{"background=400\nshadow=-1\n", 144, 255},
                                           ColourCase{"background=-1\nshadow=256\n", 255, 0},
                                           ColourCase{"BACKGROUND=0x90\nShadow=0x188\n", 144, 136},
                                           ColourCase{"background=dark\nshadow=9.5\n", 144, 136},
                                           ColourCase{"background=7\nshadow=8\n", 7, 8}));

TEST_F(AppTest, ZoomAbove0TurnsZoomOnAndTheCloseWrites1Or0) {
    for (const char* stored : {"2", "-1"}) {
        write_good_config(std::string("[SETUP]\nzoom=") + stored + "\n");
        TMForm& f = start();
        const bool on = std::string(stored) == "2";
        EXPECT_EQ(f.CBzoom->isChecked(), on) << stored;
        f.close();
        // The fallback 7 is neither 0 nor 1, so a key that was not written fails in both rounds.
        EXPECT_EQ(TIniFile(path("config.ini")).ReadInteger("SETUP", "zoom", 7), on ? 1 : 0);
    }
}

// The directory put in place of the empty value becomes part of the settings: the close stores it,
// so a later start from elsewhere would read this one.
TEST_F(AppTest, AnEmptyExportPathIsTheCurrentDirectoryAndIsWrittenBack) {
    write_good_config("export_path=\n");
    TMForm& f = start();
    const QString cwd = QString::fromStdString(fs::current_path().string());
    EXPECT_EQ(f.SD1.initial_dir, cwd);
    EXPECT_EQ(f.SD1.file_name, cwd);
    EXPECT_TRUE(f.OD1.file_name.isEmpty()); // no last_path
    f.close();
    TIniFile ini(path("config.ini"));
    EXPECT_EQ(ini.ReadString("PATH", "export_path", "?"), cwd.toStdString());
    // last_path was not in the file before; the close adds it with an empty value, which "?" would
    // show as missing.
    EXPECT_EQ(ini.ReadString("PATH", "last_path", "?"), "");
}

TEST_F(AppTest, LastPathBecomesTheOpenDialogsFileAndFolder) {
    write_good_config("last_path=/games/units.fsu\nexport_path=/out\n");
    TMForm& f = start();
    EXPECT_EQ(f.OD1.file_name, QStringLiteral("/games/units.fsu"));
    // The folder field receives the whole stored path, file name included.
    EXPECT_EQ(f.OD1.initial_dir, QStringLiteral("/games/units.fsu"));
    EXPECT_EQ(f.SD1.initial_dir, QStringLiteral("/out"));
    EXPECT_EQ(f.auto_open, 0);
}

TEST_F(AppTest, EveryLineTheProgramDoesNotWriteSurvivesAClose) {
    // The exact text below is written with write_config, so COMMON.FS has to be made separately;
    // without it start-up would stop with a box.
    write_common();
    // The four keys already hold what the close writes, so the file must come back unchanged,
    // byte for byte: comments, blank lines, other sections and keys, case, CRLF endings.
    const std::string text = "; viewer settings\r\n"
                             "[Path]\r\n"
                             "  Last_Path = /games/UNITS.FSU\r\n"
                             "common_path=" +
                             path("COMMON.FS") +
                             "\r\n"
                             "auto_open=0\r\n"
                             "export_path=/out\r\n"
                             "\r\n"
                             "[COLORS]\r\n"
                             "background=144 ; a comment that is part of the value\r\n"
                             "[Mine]\r\n"
                             "gamma=9\r\n"
                             "[SETUP]\r\n"
                             "gamma=1.3\r\n"
                             "zoom=0\r\n"
                             "extra=kept\r\n";
    write_config(text);
    TMForm& f = start();
    EXPECT_TRUE(ui.asked.empty());
    f.close();
    std::string expected = text;
    // The rewritten value follows the "=" directly, so the one space there goes, while the indent,
    // the spelling of the key and the space before "=" stay. 18 is the length of "Last_Path =
    // /games". The gamma=9 under [Mine] must stay too, as the close changes gamma in [SETUP].
    expected.replace(expected.find("Last_Path = /games"), 18, "Last_Path =/games");
    EXPECT_EQ(config(), expected);
}

TEST_F(AppTest, ExitClosesTheWindowAndWritesTheFourKeys) {
    write_good_config("last_path=/a/UNITS.FSU\n");
    TMForm& f = start();
    // Each control is moved away from what start-up read, so the values below can come only from
    // the controls: position 10 is written as 1 + 10 * 0.05 = 1.5.
    f.TBgma->setValue(10);
    f.CBzoom->setChecked(true);
    f.OD1.file_name = QStringLiteral("/b/UNITS.FSU");
    f.SD1.initial_dir = QStringLiteral("/exports/");
    f.MMexit->trigger();
    EXPECT_EQ(closes(), 1);
    TIniFile ini(path("config.ini"));
    EXPECT_EQ(ini.ReadString("PATH", "last_path", "?"), "/b/UNITS.FSU");
    EXPECT_EQ(ini.ReadString("PATH", "export_path", "?"), "/exports/");
    EXPECT_EQ(ini.ReadString("SETUP", "gamma", "?"), "1.5");
    EXPECT_EQ(ini.ReadString("SETUP", "zoom", "?"), "1");
    EXPECT_EQ(ini.ReadString("PATH", "common_path", "?"), path("COMMON.FS"));
}

TEST_F(AppTest, AutoOpenOpensTheLastArchiveWithoutTheDialog) {
    write_units(3, "units.fsu");
    write_good_config("last_path=" + path("units.fsu") + "\nauto_open=1\n");
    TMForm& f = start();
    EXPECT_TRUE(ui.asked.empty());
    ASSERT_NE(f.fsu, nullptr);
    ASSERT_EQ(f.LBfsu->count(), 3);
    EXPECT_EQ(f.LBfsu->item(2)->text(), QStringLiteral("ITEM2"));
    EXPECT_EQ(f.LBfsu->currentRow(), 0);
    EXPECT_EQ(f.SB->panel(0).text, QStringLiteral("3 items"));
    // The flag serves one opening and is then cleared, so the next Open asks for a file.
    EXPECT_EQ(f.auto_open, 0);
    f.close();
    // Closing the window also lets go of the open archive.
    EXPECT_EQ(f.fsu, nullptr);
}

TEST_F(AppTest, AutoOpenOfAMissingFileSaysSoOnceAndTheNextOpenShowsTheDialog) {
    write_good_config("last_path=" + path("gone.fsu") + "\nauto_open=1\n");
    TMForm& f = start();
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].text, QStringLiteral("Auto-opening last FSU archive failed! File:\n") +
                                    qpath("gone.fsu") + QStringLiteral("\nnot exists!"));
    EXPECT_EQ(ui.asked[0].caption, QStringLiteral("Error ..."));
    EXPECT_EQ(closes(), 0);
    EXPECT_EQ(f.auto_open, 0);
    // The flag is cleared after a failed auto-open too; if it were still set, this would try the
    // missing file again and add a box instead of a dialog.
    f.MMopen->trigger();
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[1].kind, Asked::dialog); // cancelled by the script
}

TEST_F(AppTest, AWriteBackThatFailsIsReportedAndTheWindowClosesAnyway) {
    write_units(1);
    write_good_config("last_path=" + path("UNITS.FSU") + "\nauto_open=1\n");
    TMForm& f = start();
    ASSERT_NE(f.fsu, nullptr);
    // Written as it stands, this value would add a second [PATH] section with another common_path
    // to config.ini, so the write has to refuse a line break.
    f.OD1.file_name = QStringLiteral("/a\n[PATH]\ncommon_path=/elsewhere");
    f.TBgma->setValue(20);
    // Makes sure the window is visible, so that isVisible() being false after the close means
    // something.
    f.show();
    f.close();
    EXPECT_FALSE(f.isVisible());
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_TRUE(ui.asked[0].text.contains(QStringLiteral("line break")))
        << ui.asked[0].text.toStdString();
    EXPECT_EQ(ui.asked[0].caption, QStringLiteral("Error ..."));
    EXPECT_EQ(closes(), 1);
    EXPECT_EQ(f.fsu, nullptr);
    TIniFile ini(path("config.ini"));
    EXPECT_EQ(ini.ReadString("PATH", "last_path", "?"), path("UNITS.FSU")); // not broken up
    EXPECT_EQ(ini.ReadString("PATH", "common_path", "?"), path("COMMON.FS"));
    EXPECT_EQ(ini.ReadString("SETUP", "gamma", "?"), "2"); // the later keys are still written
}

} // namespace
