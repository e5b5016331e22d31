// The About box (its layout, which keys close it and that a click does not), the About command
// showing it modally and centred, and the Help command.
#include "AppTest.h"

#include "About.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <ostream>

namespace fs = std::filesystem;

namespace {

// One key press and its expected effect: `closes` is true when the press must hide the box, so a
// new key needs only a new row in the table below.
struct KeyCase {
    const char* name;
    Qt::Key key;
    bool closes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class AboutKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AboutKeys, CloseTheBoxOnlyWhenTheyProduceACharacter) {
    TAForm box(nullptr);
    box.show();
    ASSERT_TRUE(box.isVisible());
    QTest::keyClick(&box, GetParam().key);
    // Visible must be the opposite of `closes`: for Letter (true) the box has to be hidden, for
    // Left (false) still shown.
    EXPECT_EQ(box.isVisible(), !GetParam().closes);
    if (GetParam().closes) {
        EXPECT_EQ(box.result(), QDialog::Rejected);
    }
}

// The last argument turns `name` into the test's suffix, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, AboutKeys,
    ::testing::Values(KeyCase{"Letter", Qt::Key_Q, true}, KeyCase{"Digit", Qt::Key_7, true},
                      KeyCase{"Space", Qt::Key_Space, true}, KeyCase{"Enter", Qt::Key_Return, true},
                      KeyCase{"Escape", Qt::Key_Escape, true}, KeyCase{"Left", Qt::Key_Left, false},
                      KeyCase{"Down", Qt::Key_Down, false}, KeyCase{"Shift", Qt::Key_Shift, false},
                      KeyCase{"Control", Qt::Key_Control, false}, KeyCase{"F2", Qt::Key_F2, false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(AboutBox, AClickAnywhereLeavesItOpen) {
    TAForm box(nullptr);
    box.show();
    // The casts give the braced list one element type, which the range loop needs to deduce it.
    // The box itself, a text and a picture are tried because a child can handle a click before its
    // parent sees it.
    for (QWidget* where : {static_cast<QWidget*>(&box), static_cast<QWidget*>(box.Label1),
                           static_cast<QWidget*>(box.Image1)}) {
        QTest::mouseClick(where, Qt::LeftButton);
        QTest::mouseDClick(where, Qt::LeftButton);
        QTest::mouseClick(where, Qt::RightButton);
    }
    EXPECT_TRUE(box.isVisible());
}

TEST(AboutBox, LaidOutBorderlessOnTopWithTextsThatFit) {
    TAForm box(nullptr);
    EXPECT_EQ(box.size(), QSize(435, 154));
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    // The panels tile the box without a gap: the first takes columns 0 to 95, the second starts at
    // 96, and 96 + 339 is the full width of 435.
    EXPECT_EQ(box.Panel1->geometry(), QRect(0, 0, 96, 154));
    EXPECT_EQ(box.Panel2->geometry(), QRect(96, 0, 339, 154));
    EXPECT_EQ(box.Image1->geometry(), QRect(13, 8, 79, 65));
    EXPECT_EQ(box.Image2->geometry(), QRect(20, 71, 68, 76));
    EXPECT_EQ(box.Image1->pixmap().size(), QSize(75, 68));
    EXPECT_EQ(box.Image2->pixmap().size(), QSize(64, 78));
    EXPECT_EQ(box.Label1->text(), QStringLiteral("Quillmarsh UNITS.FSU viewer"));
    EXPECT_EQ(box.Label2->text(), QStringLiteral("Freeware  "));
    EXPECT_EQ(box.Label3->text(), QStringLiteral("V1.00  "));
    EXPECT_EQ(box.Label10->text(), QStringLiteral("2011-08-22  "));
    EXPECT_TRUE(box.Label1->font().bold());
    EXPECT_EQ(box.Label1->font().pixelSize(), 21);
    EXPECT_TRUE(box.Label2->font().italic());
    EXPECT_EQ(box.Label2->font().pixelSize(), 13);
    EXPECT_TRUE(box.Label4->font().bold());
    EXPECT_EQ(box.Label7->font().pixelSize(), 11);
    // Every label keeps its place, shows its whole text and stays inside its panel's border.
    const struct {
        // Positions are relative to the label's parent, not to the screen.
        QLabel* label;
        QPoint at;
    } labels[] = {{box.Label1, {17, 16}},   {box.Label2, {16, 47}},  {box.Label3, {141, 47}},
                  {box.Label10, {248, 47}}, {box.Label4, {16, 71}},  {box.Label5, {16, 90}},
                  {box.Label6, {17, 109}},  {box.Label7, {80, 71}},  {box.Label8, {80, 90}},
                  {box.Label9, {80, 109}},  {box.Label11, {80, 128}}};
    for (const auto& [label, at] : labels) {
        const std::string name = label->objectName().toStdString();
        EXPECT_EQ(label->pos(), at) << name;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << name;
        // QRect::right() is the last column inside the rectangle, so with a panel 339 wide the
        // limit is 336, which keeps columns 337 and 338 free for the border.
        EXPECT_LE(label->geometry().right(), box.Panel2->width() - 3) << name;
        EXPECT_FALSE(label->text().trimmed().isEmpty()) << name;
    }
    // From x 16 to the next label at 141, this lets Label2 be at most 126 wide (16 + 126 - 1 =
    // 141).
    EXPECT_LE(box.Label2->geometry().right(), box.Label3->x());
    EXPECT_LE(box.Label3->geometry().right(), box.Label10->x());
}

TEST_F(AppTest, AboutShowsTheBoxModallyCentredOnTheMainWindowUntilAKey) {
    Windows windows(ui);
    TMForm& main_window = windows.main();
    main_window.show();
    main_window.move(100, 60);
    TAForm* box = new TAForm(&main_window);
    AForm = box;
    bool was_modal = false;
    QPoint centre_offset;
    // Queued before the command is triggered, because the modal box holds up the code after it;
    // the lambda runs in the box's own event loop. It measures first and presses Escape last, as
    // the key ends the modal state and lets the trigger return.
    QTimer::singleShot(0, [&] {
        was_modal = QApplication::activeModalWidget() == box;
        centre_offset = box->frameGeometry().center() - main_window.frameGeometry().center();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    main_window.MMabout->trigger();
    AForm = nullptr;
    EXPECT_TRUE(was_modal);
    // The sum of the horizontal and vertical offsets, so one pixel of rounding each way still
    // passes.
    EXPECT_LE(centre_offset.manhattanLength(), 2);
    EXPECT_FALSE(box->isVisible());
}

TEST_F(AppTest, HelpOpensTheGuideUnderTheCurrentDirectoryOrSaysItIsMissing) {
    write_good_config();
    TMForm& f = start();
    f.MMhelp->trigger();
    ASSERT_EQ(ui.asked.size(), 1u);
    expect_error_box(ui.asked[0], QStringLiteral("Help file not found!"));

    fs::create_directory(dir / "help");
    // The temporary stream closes at the end of the statement, so the guide is on disk before the
    // second trigger, which must find it without a restart.
    std::ofstream(path("help/help_eng.html")) << "<html></html>";
    f.MMhelp->trigger();
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[1].kind, Asked::document);
    EXPECT_EQ(ui.asked[1].text, qpath("help/help_eng.html"));
    EXPECT_EQ(ui.asked[1].owner, &f);
}

TEST_F(AppTest, HelpLooksInTheDirectoryCurrentAtStartUpNotThatOfTheProgram) {
    write_good_config();
    fs::create_directories(dir / "elsewhere" / "help");
    std::ofstream(path("elsewhere/help/help_eng.html")) << "<html></html>";
    TMForm& f = start();
    // The guide exists only here, so a lookup that followed the directory current at the time of
    // the command would open it and show no error box.
    fs::current_path(dir / "elsewhere");
    f.MMhelp->trigger();
    ASSERT_EQ(ui.boxes(), std::vector<QString>{QStringLiteral("Help file not found!")});
}

} // namespace
