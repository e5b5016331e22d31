// Opening beyond the Open dialog: an archive named on the command line (in place of auto_open),
// a dropped file, Open recent with its [RECENT] section, the command line's words, the program
// itself with --help, --version and without a display; the Help command that finds no program
// for HTML files; Ctrl+Q, the bars' own names and the picture's.
#include "ExtrasTest.h"

#include "CommandLine.h"
#include "ListBox.h"
#include "RecentFiles.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSlider>
#include <QTest>
#include <QUrl>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Tests three layers in turn: the command line's parser alone, on a table of words; the built
// program as a child process, by its exit code and output; and the window inside the test process,
// where start paths, drops and menu commands are driven by hand. The window tests go through
// ExtrasTest, whose SetUp writes UNITS.FSU and a good config.ini, and several of them close the
// window and read config.ini back to see what was kept. A start path has to be set after the
// window is created and before it is shown.
struct Words {
    std::vector<std::string> words;
    CommandLine::Action action;
    std::string path;
    // Last and defaulted, so the rows of the table that do not use the option can leave it out.
    bool choose_common = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Words;
// a failing row then prints its words instead of the raw bytes of the struct.
void PrintTo(const Words& w, std::ostream* out) {
    for (const std::string& word : w.words)
        *out << word << " ";
}

class CommandLineWords : public ::testing::TestWithParam<Words> {};

TEST_P(CommandLineWords, GiveTheirActionAndArchive) {
    const CommandLine line = CommandLine::parse(GetParam().words);
    EXPECT_EQ(line.action, GetParam().action);
    EXPECT_EQ(line.path, GetParam().path);
    EXPECT_EQ(line.choose_common, GetParam().choose_common);
    // Holds in both directions: a usage error must carry a message, and the other actions must
    // leave it empty.
    EXPECT_EQ(line.message.empty(), line.action != CommandLine::usage_error);
}

// The rows fix the precedence: of --version and --help the first one given wins, help drops an
// archive already named, and after "--" even "--help" is a file name. An empty word is an error
// and not the same as no word, and two archives leave the path empty rather than keeping the
// first.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineWords,
    ::testing::Values(Words{{}, CommandLine::run, ""},
                      Words{{"UNITS.FSU"}, CommandLine::run, "UNITS.FSU"},
                      Words{{"--help"}, CommandLine::help, ""},
                      Words{{"a.fsu", "-h"}, CommandLine::help, ""},
                      Words{{"--version", "--help"}, CommandLine::version, ""},
                      Words{{"--", "-odd.fsu"}, CommandLine::run, "-odd.fsu"},
                      Words{{"--", "--help"}, CommandLine::run, "--help"},
                      Words{{"--choose-common", "a.fsu"}, CommandLine::run, "a.fsu", true},
                      Words{{"--", "--choose-common"}, CommandLine::run, "--choose-common"},
                      Words{{"--zoom"}, CommandLine::usage_error, ""},
                      Words{{"a.fsu", "b.fsu"}, CommandLine::usage_error, ""},
                      Words{{""}, CommandLine::usage_error, ""}));

struct Outcome {
    int status;
    QString out;
    QString err;
};

// Runs the program and waits for its end. The three variables are removed first, so the outcome
// does not depend on the desktop or xvfb the tests themselves run under; with `display` Qt's
// offscreen platform stands in for a screen. FSUVIEW must be a macro giving a string literal,
// since QStringLiteral takes nothing else.
Outcome run_program(const QStringList& arguments, bool display) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (display) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(FSUVIEW), arguments);
    // In milliseconds: a program that hangs, say by opening a window and waiting, fails here after
    // 20 seconds instead of blocking the whole run.
    EXPECT_TRUE(program.waitForFinished(20000));
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

TEST(Program, HelpAndVersionPrintBeforeAnyWindowAndNoDisplayIsOneLine) {
    // Run without a display on purpose: an answer here shows that the option is handled before Qt
    // needs a screen.
    const Outcome help = run_program({QStringLiteral("--help")}, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: fsuview [ARCHIVE]\n")));
    const Outcome version = run_program({QStringLiteral("--version")}, false);
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("fsuview ")));
    const Outcome bare = run_program({}, false);
    EXPECT_EQ(bare.status, 1);
    // The whole of the error output is compared, so a further line from Qt about its platform
    // plugins would fail this too.
    EXPECT_EQ(bare.err, QStringLiteral("fsuview: no display; set DISPLAY or run under xvfb-run\n"));
    // With a display, so that the missing screen cannot be the reason for the exit code 1.
    const Outcome wrong = run_program({QStringLiteral("--zoom")}, true);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err, QStringLiteral("fsuview: unknown option --zoom (see fsuview --help)\n"));
}

// The list the documents are checked against: each menu's commands, a submenu as one.
TEST(Program, ListCommandsNamesEveryMenuCommandOnceAndNoSubmenuEntry) {
    const Outcome listed = run_program({QStringLiteral("--list-commands")}, true);
    EXPECT_EQ(listed.status, 0);
    const QStringList lines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const char* command :
         {"File > Open FSU archive", "File > Open recent", "File > Export sprite sheet...",
          "File > Exit", "View > Play", "View > Speed", "View > View scale", "Help > About"})
        EXPECT_EQ(lines.count(QString::fromLatin1(command)), 1) << command;
    // In a Qt menu text "&" marks the mnemonic and a tab sets off the shortcut; both have to be
    // stripped from the listed names.
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QLatin1Char('&')) || line.contains(QLatin1Char('\t')))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("per second"))) << line.toStdString();
    }
}

class OpeningTest : public ExtrasTest {
public:
    // Sends the window the two events of a drag directly, without a mouse. Only the answer to the
    // enter event is checked, but the drop follows even after a refusal, which Qt would not
    // deliver in a real drag; so the drop handler has to turn down unsuitable data by itself.
    // `data` may live on the stack because sendEvent returns only when the event is handled.
    void drop(const QList<QUrl>& urls, bool expect_accepted) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), expect_accepted);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
    }
};

TEST_F(OpeningTest, TheCommandLinesArchiveTakesThePlaceOfAutoOpen) {
    write_archive("OTHER.FSU");
    // Two rivals for the start path: a last_path that exists and an auto_open of 0. Opening
    // OTHER.FSU shows that the named archive overrides both.
    write_good_config("last_path=" + path("UNITS.FSU") + "\nauto_open=0\n");
    form = std::make_unique<Windows>(ui);
    extras().set_start_path("OTHER.FSU"); // relative to the current folder
    form->FormShow();
    ASSERT_NE(form->fsu, nullptr);
    EXPECT_TRUE(ui.asked.empty());
    // The relative name has become a full path, which is also what close() stores as last_path
    // below.
    EXPECT_EQ(form->OD1.file_name, qpath("OTHER.FSU"));
    EXPECT_EQ(form->auto_open, 0);
    form->close();
    EXPECT_NE(config().find("last_path=" + path("OTHER.FSU")), std::string::npos);

    form = std::make_unique<Windows>(ui);
    extras().set_start_path(path("GONE.FSU"));
    form->FormShow();
    EXPECT_EQ(form->fsu, nullptr);
    // A missing archive from the command line gets the same message as a failed auto-open, with no
    // Open dialog after it.
    EXPECT_EQ(ui.boxes(), std::vector<QString>{
                              QStringLiteral("Auto-opening last FSU archive failed! File:\n%1\nnot "
                                             "exists!")
                                  .arg(qpath("GONE.FSU"))});
}

TEST_F(OpeningTest, AnArchiveNamedInBytesThatAreNotUtf8OpensAndTravelsBackAsItsBytes) {
    // The byte 0xe9 is é in Latin-1 but begins a three-byte sequence in UTF-8, so followed by "/"
    // it is invalid there. A plain conversion to QString and back would lose it, and the file
    // would not be found.
    const fs::path latin1 = dir / "caf\xe9";
    fs::create_directory(latin1);
    write_archive("caf\xe9/UNITS.FSU");
    const std::string archive = (latin1 / "UNITS.FSU").string();
    form = std::make_unique<Windows>(ui);
    extras().set_start_path(archive);
    form->FormShow();
    ASSERT_NE(form->fsu, nullptr);
    EXPECT_TRUE(ui.boxes().empty());
    // As text the odd byte becomes the one character U+00E9, while the recent list below holds the
    // original bytes.
    EXPECT_EQ(form->OD1.file_name, QString::fromLatin1(archive.c_str()));
    EXPECT_EQ(extras().recent().entries().front(), archive);
    // The recent list opens it again by its bytes.
    select(odd);
    extras().recent().choose(0);
    // The row had been moved to 1 by select(odd), so row 0 shows that the archive was really
    // opened again.
    EXPECT_EQ(form->LBfsu->currentRow(), 0);
    form->close();
    EXPECT_NE(config().find("last_path=" + archive + "\n"), std::string::npos);
    EXPECT_NE(config().find("file1=" + archive + "\n"), std::string::npos);
}

TEST_F(OpeningTest, ADroppedFileOpensAsTheOpenCommandOpensIt) {
    write_archive("OTHER.FSU");
    TMForm& f = launch(false);
    drop({QUrl::fromLocalFile(qpath("OTHER.FSU"))}, true);
    ASSERT_NE(f.fsu, nullptr);
    EXPECT_EQ(f.LBfsu->count(), 4);
    EXPECT_EQ(f.OD1.file_name, qpath("OTHER.FSU"));
    EXPECT_EQ(f.auto_open, 0);
    EXPECT_EQ(panel(0), QStringLiteral("4 items"));
    EXPECT_TRUE(ui.asked.empty());
    // The group box's edit field leaves a drop to the window instead of taking the name as text.
    EXPECT_FALSE(f.CBgrp->lineEdit()->acceptDrops());
    // Two files, or something that is not a local file, are not taken.
    FSUarchive* before = f.fsu;
    // Each refused drop is sent in full, and the unchanged pointer below shows that the open
    // archive stayed in place.
    drop({QUrl::fromLocalFile(qpath("OTHER.FSU")), QUrl::fromLocalFile(qpath("UNITS.FSU"))}, false);
    drop({QUrl(QStringLiteral("https://example.org/UNITS.FSU"))}, false);
    EXPECT_EQ(f.fsu, before);
}

TEST_F(OpeningTest, OpenRecentListsTheLastEightKeepsThemAndDropsAMissingOneWithAMessage) {
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i) {
        names.push_back("U" + std::to_string(i) + ".FSU");
        write_archive(names.back());
    }
    TMForm& f = launch(false);
    RecentFiles& recent = extras().recent();
    EXPECT_EQ(recent.menu()->actions().size(), 1); // "(none)"
    EXPECT_FALSE(recent.menu()->actions()[0]->isEnabled());
    for (const std::string& name : names) {
        ui.files.push_back(qpath(name));
        f.MMopen->trigger();
    }
    ASSERT_EQ(recent.entries().size(), 8u);
    // Newest first: nine were opened into eight places, so U0 has fallen off the end.
    EXPECT_EQ(recent.entries().front(), path("U8.FSU"));
    EXPECT_EQ(recent.entries().back(), path("U1.FSU"));
    // The menu runs the Open command on its file.
    QApplication::processEvents();
    // The entries run U8, U7, U6, U5 and so on, so action 3 is U5. Opening it moves it to the
    // front without a duplicate: U5, U8, U7, U6, U4.
    recent.menu()->actions()[3]->trigger();
    EXPECT_EQ(f.OD1.file_name, qpath("U5.FSU"));
    EXPECT_EQ(recent.entries().front(), path("U5.FSU"));
    EXPECT_TRUE(ui.asked.size() == 9); // only the nine dialogs
    f.close();
    EXPECT_NE(config().find("[RECENT]\nfile1=" + path("U5.FSU") + "\nfile2=" + path("U8.FSU")),
              std::string::npos);

    // U8 is second in the stored list by now, hence choose(1) below.
    fs::remove(path("U8.FSU"));
    ui.asked.clear();
    // A new window, which reads the list back from config.ini. It replaces the one `f` refers to,
    // so `f` must not be used from here on.
    TMForm& again = launch(false);
    ASSERT_EQ(extras().recent().entries().size(), 8u);
    extras().recent().choose(1);
    EXPECT_EQ(again.fsu, nullptr);
    EXPECT_EQ(ui.boxes(), std::vector<QString>{
                              QStringLiteral("The archive\n%1\nno longer exists; it is taken off "
                                             "the list of recent archives.")
                                  .arg(qpath("U8.FSU"))});
    EXPECT_EQ(extras().recent().entries().size(), 7u);
    again.close();
    // Seven entries are left, but the eighth key is still written, empty; otherwise the old file8,
    // U1, would stay in the file beside its new place as file7.
    EXPECT_NE(config().find("file8=\n"), std::string::npos);
}

TEST_F(OpeningTest, HelpThatNoProgramOpensSaysWhereTheFileIs) {
    fs::create_directory(dir / "help");
    // The file exists, so what fails is opening it and not finding it. The temporary stream closes
    // at the end of the statement, before the command runs.
    std::ofstream(path("help/help_eng.html")) << "<html></html>";
    TMForm& f = launch(false);
    ui.document_opens = false;
    f.MMhelp->trigger();
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0].kind, Asked::document);
    EXPECT_EQ(ui.asked[1].text,
              QStringLiteral("No program to show HTML files is set up on this system, so the help "
                             "cannot be opened. The help file is:\n%1")
                  .arg(qpath("help/help_eng.html")));
    EXPECT_EQ(ui.asked[1].caption, QStringLiteral("Error ..."));
}

TEST_F(OpeningTest, CtrlQExitsAndTheBarsAndPictureCarryTheirOwnNames) {
    TMForm& f = launch();
    // Qt takes a slider's accessible name from the label whose buddy it is, so these links are
    // what give the bars the names checked below.
    EXPECT_EQ(f.LblLev1->buddy(), f.TBlev1);
    EXPECT_EQ(f.LblLev2->buddy(), f.TBlev2);
    EXPECT_EQ(f.LblGma->buddy(), f.TBgma);
    QAccessibleInterface* azimuth = QAccessible::queryAccessibleInterface(f.TBlev1);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(f.TBlev2);
    ASSERT_TRUE(azimuth && frame);
    EXPECT_EQ(azimuth->text(QAccessible::Name), QStringLiteral("Azimuth:"));
    EXPECT_EQ(frame->text(QAccessible::Name), QStringLiteral("Frame:"));
    EXPECT_EQ(f.img->accessibleName(), QStringLiteral("image A0a"));
    f.TBlev1->setValue(1);
    EXPECT_EQ(f.img->accessibleName(), QStringLiteral("image B0a"));
    // The third panel is empty and is left out of the joined name, yet it still counts among the
    // five children below.
    EXPECT_EQ(f.SB->accessibleName(), QStringLiteral("4 items, #1, 8 images, B0a"));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(f.SB);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->role(), QAccessible::StatusBar);
    ASSERT_EQ(bar->childCount(), 5);
    const QString panels[] = {QStringLiteral("4 items"), QStringLiteral("#1"), QString(),
                              QStringLiteral("8 images"), QStringLiteral("B0a")};
    // Running left edge of the panels: child 0 starts at 0, child 1 at the width of panel 0, and
    // so on, compared in screen coordinates.
    int left = 0;
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* panel = bar->child(i);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->text(QAccessible::Name), panels[i]);
        EXPECT_EQ(panel->role(), QAccessible::StaticText);
        EXPECT_EQ(panel->parent(), bar);
        EXPECT_EQ(bar->indexOfChild(panel), i);
        EXPECT_EQ(panel->rect().left(), f.SB->mapToGlobal(QPoint(left, 0)).x());
        left += f.SB->panel(i).width;
    }
    // childAt takes screen coordinates, and pointers are compared, so the bar has to hand out the
    // same interface object for a panel each time.
    EXPECT_EQ(
        bar->childAt(f.SB->mapToGlobal(QPoint(1, 1)).x(), f.SB->mapToGlobal(QPoint(1, 1)).y()),
        bar->child(0));
    // Menu icons drawn for screens of two device pixels per pixel too.
    for (const QIcon& icon : f.ImageList1)
        EXPECT_EQ(icon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));

    // Qt matches a window's shortcuts only while that window is active, so the key must wait for
    // the activation.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.TBlev1->setFocus();
    // Sent to a focused bar rather than the window, to show that the shortcut works from within a
    // control.
    QTest::keyClick(f.TBlev1, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(f.isVisible());
}

} // namespace
