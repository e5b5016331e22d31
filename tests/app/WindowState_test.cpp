// What the window tells and shows follows its state: the status texts of a copy or an export go
// when what they describe changes, the palette's hover line goes with the hover, the list keeps
// the shown item highlighted, a frame larger than the picture scrolls at every scale, and the
// messages of Find and the COMMON.FS question say what they are about.
#include "ExtrasTest.h"

#include "EditMenu.h"
#include "FindBox.h"
#include "PaletteWindow.h"
#include "PictureView.h"
#include "RealDialogs.h"
#include "ViewMenu.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class WindowState : public ExtrasTest {};

TEST_F(WindowState, StatusTextsGoWhenWhatTheyDescribeChanges) {
    launch();
    // "Image copied" is of the image copied: another image, gamma or Zoom ends it.
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { form->TBlev1->setValue(1); }, [&] { form->TBgma->setValue(12); },
             [&] { form->CBzoom->setChecked(!form->CBzoom->isChecked()); }, [&] { select(odd); }}) {
        extras().edit_menu().copy_image->trigger();
        ASSERT_EQ(panel(2), QStringLiteral(" Image copied"));
        change();
        EXPECT_EQ(panel(2), QString());
    }
    // "Export done!" is of the item exported: it stays while the bars move, and goes with
    // another item or archive.
    select(tank);
    fs::create_directory(dir / "out");
    for (const bool other_archive : {false, true}) {
        ui.files.push_back(QString::fromStdString((dir / "out" / "A0a.bmp").string()));
        ui.answers = {MsgResult::yes};
        form->MMexp->trigger();
        ASSERT_EQ(panel(2), QStringLiteral(" Export done!"));
        form->TBlev1->setValue(2);
        EXPECT_EQ(panel(2), QStringLiteral(" Export done!"));
        if (other_archive) {
            ui.files.push_back(qpath("UNITS.FSU"));
            form->MMopen->trigger();
        } else {
            select(late);
        }
        EXPECT_EQ(panel(2), QString());
        select(tank);
    }
}

TEST_F(WindowState, ThePalettesHoverLineGoesWithTheHover) {
    launch();
    QTest::keyClick(form.get(), Qt::Key_F3);
    PaletteWindow& w = extras().palette_window();
    const QPointF at = PaletteWindow::swatch_rect(7).center();
    QMouseEvent move(QEvent::MouseMove, at, w.grid()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w.grid(), &move);
    ASSERT_FALSE(w.line()->text().isEmpty());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w.grid(), &leave);
    EXPECT_EQ(w.line()->text(), QString());

    QApplication::sendEvent(w.grid(), &move);
    w.close();
    QTest::keyClick(form.get(), Qt::Key_F3);
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.line()->text(), QString());
}

TEST_F(WindowState, TheShownItemStaysHighlightedWhereverTheListIsClicked) {
    launch();
    select(late);
    QWidget* lines = form->LBfsu->viewport();
    const QRect last = form->LBfsu->visualItemRect(form->LBfsu->item(form->LBfsu->count() - 1));
    ASSERT_LT(last.bottom() + 20, lines->height());
    QTest::mouseClick(lines, Qt::LeftButton, {}, QPoint(20, last.bottom() + 20)); // blank area
    EXPECT_EQ(form->LBfsu->currentRow(), int(late));
    EXPECT_TRUE(form->LBfsu->item(late)->isSelected());
    const QPoint on_late = form->LBfsu->visualItemRect(form->LBfsu->item(late)).center();
    QTest::mouseClick(lines, Qt::LeftButton, Qt::ControlModifier, on_late);
    EXPECT_TRUE(form->LBfsu->item(late)->isSelected());
    EXPECT_EQ(form->LBfsu->selectedItems().size(), 1);
}

TEST_F(WindowState, FindSaysWhenNothingMatches) {
    launch();
    extras().edit_menu().find->trigger();
    FindBox& box = extras().find_box();
    auto* none = box.findChild<QLabel*>(QStringLiteral("FindNone"));
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isVisible());
    QTest::keyClicks(box.field(), QStringLiteral("ta"));
    EXPECT_FALSE(none->isVisible());
    QTest::keyClicks(box.field(), QStringLiteral("zz"));
    EXPECT_TRUE(none->isVisible());
    EXPECT_EQ(none->text(), QStringLiteral("No match"));
    QTest::keyClick(box.field(), Qt::Key_Backspace);
    QTest::keyClick(box.field(), Qt::Key_Backspace);
    EXPECT_FALSE(none->isVisible());
}

TEST_F(WindowState, ARefusedCommonFsIsNamedInItsMessage) {
    write_common(0, 96, "NOUNITS.FS");
    write_config("[PATH]\ncommon_path=\n");
    ui.files = {qpath("NOUNITS.FS"), std::nullopt};
    form = std::make_unique<Windows>(ui);
    form->choose_common = true;
    form->FormShow();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0], QStringLiteral("UNITS.PAL not found in COMMON.FS archive!\n"
                                            "The file chosen:\n") +
                                 qpath("NOUNITS.FS"));
}

// The dialog of Export all items is worked from the keyboard as the menus are: its buttons have
// mnemonics of their own.
TEST_F(WindowState, ExportAllItemsButtonsHaveMnemonics) {
    launch();
    QStringList texts;
    when_modal<QDialog>([&](QDialog& d) {
        for (const QPushButton* button : d.findChildren<QPushButton*>())
            texts << button->text();
        d.reject();
    });
    extras().export_all_action()->trigger();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Export")))
        << texts.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Browse...")))
        << texts.join(QLatin1Char(' ')).toStdString();
}

// At 1x as at 2x: a frame larger than the picture scrolls, and one that fits has no bars.
TEST_F(WindowState, AFrameLargerThanThePictureScrollsAtEveryScale) {
    FSUwriter::Archive archive;
    FSUwriter::Item big{"BIG", {}, {}, {}};
    big.images.push_back(FSUwriter::image(
        "A0a", FSUwriter::sprite(0, 0, 200, 190, std::vector<uint8_t>(200 * 190, 130))));
    archive.items.push_back(big);
    FSUwriter::Item small{"SMALL", {}, {}, {}};
    small.images.push_back(
        FSUwriter::image("A0a", FSUwriter::sprite(0, 0, 8, 8, std::vector<uint8_t>(64, 131))));
    archive.items.push_back(small);
    write_file(path("UNITS.FSU"), FSUwriter::archive_bytes(archive));
    launch();
    form->CBzoom->setChecked(true); // 400 x 380, larger than the picture
    PictureView& view = extras().view();
    ASSERT_GT(400, form->img->width());
    for (const int scale : {1, 2, 1}) {
        SCOPED_TRACE(scale);
        view.set_scale(scale);
        EXPECT_FALSE(view.horizontal()->isHidden());
        EXPECT_FALSE(view.vertical()->isHidden());
        EXPECT_EQ(view.horizontal()->maximum(),
                  400 * scale - (form->img->width() - view.vertical()->width()));
    }
    select(1);
    EXPECT_TRUE(view.horizontal()->isHidden());
    EXPECT_TRUE(view.vertical()->isHidden());
}

// A bounding box far beyond any unit's (a damaged archive) is drawn whole only while its memory
// stays modest; past that the picture is cut at the control, as it always was, without a box.
TEST_F(WindowState, AnEnormousFrameIsCutAtThePictureInsteadOfDrawnWhole) {
    FSUwriter::Archive archive;
    FSUwriter::Item tall{"TALL", {}, {}, {}};
    for (const int32_t y : {0, 30000})
        tall.images.push_back(FSUwriter::image(
            y == 0 ? "A0a" : "B0a",
            FSUwriter::sprite(0, y, 200, 10, std::vector<uint8_t>(200 * 10, 130))));
    archive.items.push_back(tall);
    write_file(path("UNITS.FSU"), FSUwriter::archive_bytes(archive));
    launch();
    EXPECT_EQ(form->img->Bitmap().Height(), 30010); // 6 Mi pixels: drawn whole, and scrolls
    EXPECT_FALSE(extras().view().vertical()->isHidden());
    form->CBzoom->setChecked(true); // 400 x 60020: more than 16 Mi pixels
    EXPECT_EQ(form->img->Bitmap().Height(), form->img->height());
    EXPECT_TRUE(ui.boxes().empty());
}

} // namespace
