// The View menu and the picture's view: where the menu stands and that its shortcuts take none of
// the others', the view scale (painting only, nearest neighbour, held to 1 to 8, Ctrl+wheel,
// scroll bars), centring, the checkerboard (drawn with index 254, painted as light and dark
// squares, exports untouched) and the picture painted as before with all of it off.
#include "ExtrasTest.h"

#include "AllImagesWindow.h"
#include "EditMenu.h"
#include "PictureView.h"
#include "ViewMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// Works on three levels at once: palette indices in the form's bitmap, the colours those indices
// stand for, and the pixels really painted in the picture. A test reads an index with bitmap_at,
// turns it into a colour and looks for that colour in grab, so a wrong drawing and a wrong
// painting fail in different places.
class ViewTest : public ExtrasTest {
public:
    PictureView& view() const { return extras().view(); }
    // RGB32 gives every pixel a full alpha byte, as qRgb does, so pixels can be compared directly
    // with colour() and whole grabs with each other.
    QImage grab() const {
        return form->img->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Goes through the bitmap's present colour table, so the expected colour follows whatever
    // palette the form has set.
    QRgb colour(uint8_t index) const {
        const PALETTEENTRY& c = form->img->Bitmap().ColorTable()[index];
        return qRgb(c.red, c.green, c.blue);
    }
    // Coordinates are the bitmap's own, before view scale, scrolling or centring, and they are not
    // range checked here.
    uint8_t bitmap_at(int x, int y) const { return form->img->Bitmap().ScanLine(y)[x]; }
    // Qt counts 120 units to a wheel notch, so -3 becomes one event of -360. sendEvent delivers it
    // before returning, so the caller can check the view at once.
    void wheel(int notches, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(20, 20), form->img->mapToGlobal(QPointF(20, 20)), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(form->img, &event);
    }
};

TEST_F(ViewTest, StandsBetweenFileAndHelpWithShortcutsOfItsOwn) {
    TMForm& f = launch(false);
    const QList<QAction*> menus = f.MM->actions();
    ASSERT_EQ(menus.size(), 4); // File, Edit, View, Help
    EXPECT_EQ(menus[1], extras().edit_menu().menu->menuAction());
    EXPECT_EQ(menus[1]->text().remove(QLatin1Char('&')), QStringLiteral("Edit"));
    EXPECT_EQ(menus[2], extras().view_menu().menu->menuAction());
    EXPECT_EQ(menus[2]->text().remove(QLatin1Char('&')), QStringLiteral("View"));
    // insert reports false in second for a combination already present, so one set shared by both
    // loops catches a clash within a menu as well as between menus.
    std::set<int> taken;
    for (QAction* action : {f.MMopen, f.MMexp, f.MMsheet, f.MMexit, f.MMhelp, f.MMabout})
        for (const QKeySequence& keys : action->shortcuts())
            EXPECT_TRUE(taken.insert(keys[0].toCombined()).second) << keys.toString().toStdString();
    // findChildren searches recursively, so actions owned by submenus are checked too.
    for (QMenu* menu : {extras().view_menu().menu, extras().edit_menu().menu})
        for (QAction* action : menu->findChildren<QAction*>())
            for (const QKeySequence& keys : action->shortcuts())
                EXPECT_TRUE(taken.insert(keys[0].toCombined()).second)
                    << keys.toString().toStdString();
    EXPECT_EQ(f.MMexit->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_F4),
                                                          QKeySequence(Qt::CTRL | Qt::Key_Q)}));
}

TEST_F(ViewTest, ItsShortcutsAndCtrlQReachTheirCommandsFromEveryControlThatTakesTheFocus) {
    TMForm& f = launch();
    f.activateWindow();
    // Qt matches shortcuts only for the active window; without this wait the key clicks below
    // could reach nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ViewMenu& m = extras().view_menu();
    QObject::disconnect(f.MMexit, nullptr, &f, nullptr); // Ctrl+Q is counted, not run
    for (QWidget* control : {static_cast<QWidget*>(f.LBfsu), static_cast<QWidget*>(f.CBgrp),
                             static_cast<QWidget*>(f.TBgma), static_cast<QWidget*>(f.TBlev1),
                             static_cast<QWidget*>(f.CBzoom), static_cast<QWidget*>(f.img)}) {
        control->setFocus();
        ASSERT_TRUE(control->hasFocus()) << control->objectName().toStdString();
        // The order matters: scale_down is disabled at 1 and a disabled action ignores its keys,
        // so scale_up has to run first. The reset at the end brings the scale back to 1 for the
        // next control.
        for (QAction* action : {m.all_images, m.scale_up, m.scale_down, m.scale_reset}) {
            for (const QKeySequence& keys : action->shortcuts()) {
                // A fresh spy for each key sequence keeps the count at one. Two actions sharing
                // the keys would make the shortcut ambiguous, and then triggered is not emitted at
                // all.
                QSignalSpy triggered(action, &QAction::triggered);
                QTest::keyClick(control, keys[0].key(), keys[0].keyboardModifiers());
                EXPECT_EQ(triggered.count(), 1)
                    << control->objectName().toStdString() << " " << keys.toString().toStdString();
            }
            // The command opens another window; it is hidden before the form is activated and the
            // control focused again for the next key.
            if (action == m.all_images) extras().all_images().hide();
            f.activateWindow();
            control->setFocus();
        }
        QSignalSpy exits(f.MMexit, &QAction::triggered);
        QTest::keyClick(control, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(exits.count(), 1) << control->objectName().toStdString();
    }
}

TEST_F(ViewTest, ScaleIsPaintingOnlyEachBitmapPixelABlockAndBackAtOneAsBefore) {
    TMForm& f = launch();
    const QImage before = grab();
    TBitmap& bitmap = f.img->Bitmap();
    // A copy, not a pointer, so that a redraw into the same bitmap could not change the reference
    // along with the result.
    std::vector<uint8_t> drawn(bitmap.ScanLine(0), bitmap.ScanLine(0) + bitmap.Width());
    EXPECT_FALSE(view().active());

    extras().view_menu().scale_up->trigger();
    extras().view_menu().scale_up->trigger();
    extras().view_menu().scale_up->trigger();
    ASSERT_EQ(view().scale(), 4);
    // The items are in order of scale from 1, so index 3 is 4x.
    EXPECT_TRUE(extras().view_menu().scale_items->actions()[3]->isChecked());
    // What the renderer drew is the same; only the painting is larger.
    EXPECT_EQ(f.img->Bitmap().Width(), f.img->width());
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), f.img->Bitmap().ScanLine(0)));
    EXPECT_TRUE(shows(0));
    const QImage big = grab();
    const QRect at = view().target();
    // The frame of the item's images, at 4x.
    EXPECT_EQ(at.size(), QSize(f.fsu->x_max - f.fsu->x_min, f.fsu->y_max - f.fsu->y_min) * 4);
    // Looks at the four corners of each 4 x 4 block, where smoothing would show first. Bitmap
    // pixel (5, 3) is checked at offsets 20 and 23 across, 12 and 15 down.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int dy : {0, 3})
                for (int dx : {0, 3})
                    ASSERT_EQ(big.pixel(at.x() + 4 * x + dx, at.y() + 4 * y + dy),
                              colour(bitmap_at(x, y)))
                        << x << ", " << y;

    extras().view_menu().scale_reset->trigger();
    EXPECT_FALSE(view().active());
    EXPECT_EQ(grab(), before);
}

TEST_F(ViewTest, ScaleIsHeldToOneToEightAndFollowsCtrlWheelAndTheKeys) {
    launch();
    // From 1, seven steps reach 8; the other five must change nothing.
    for (int i = 0; i < 12; ++i)
        extras().view_menu().scale_up->trigger();
    EXPECT_EQ(view().scale(), 8);
    EXPECT_FALSE(extras().view_menu().scale_up->isEnabled());
    // One event of three notches moves three steps, 8 to 5, not one step per event.
    wheel(-3, Qt::ControlModifier);
    EXPECT_EQ(view().scale(), 5);
    wheel(1, Qt::NoModifier); // without Ctrl the wheel scrolls, when there is anything to scroll
    EXPECT_EQ(view().scale(), 5);
    extras().view_menu().scale_items->actions()[1]->trigger();
    EXPECT_EQ(view().scale(), 2);
    // The first step goes from 2 to 1 and the second must stop there.
    extras().view_menu().scale_down->trigger();
    extras().view_menu().scale_down->trigger();
    EXPECT_EQ(view().scale(), 1);
    EXPECT_FALSE(extras().view_menu().scale_down->isEnabled());
}

TEST_F(ViewTest, AFrameLargerThanThePictureScrollsAndTheMappingFollows) {
    TMForm& f = launch();
    select(odd); // a frame of 12 x 5 pixels, images 10 to 22 wide apart
    const QSize frame(f.fsu->x_max - f.fsu->x_min, f.fsu->y_max - f.fsu->y_min);
    view().set_scale(8);
    f.CBzoom->setChecked(true);
    // Zoom doubles the frame as drawn and the view scale multiplies the painting, so 12 x 5
    // becomes 192 x 80.
    const QSize shown = frame * 2 * 8;
    ASSERT_EQ(view().target().size(), shown);
    const bool across = shown.width() > f.img->width() - 20;
    EXPECT_EQ(!view().horizontal()->isHidden(), across);
    view().set_scale(1);
    EXPECT_TRUE(view().horizontal()->isHidden());
    EXPECT_TRUE(view().vertical()->isHidden());

    // A frame made larger than the control by the scale: both bars, and scrolling moves the
    // bitmap pixel under a point by the scrolled amount.
    select(single);
    f.CBzoom->setChecked(false);
    view().set_scale(8);
    ASSERT_FALSE(view().horizontal()->isHidden());
    ASSERT_FALSE(view().vertical()->isHidden());
    // The range is the painted width less the width still visible, and the vertical bar takes its
    // own width from the latter.
    EXPECT_EQ(view().horizontal()->maximum(),
              60 * 8 - (f.img->width() - view().vertical()->width()));
    view().horizontal()->setValue(0);
    view().vertical()->setValue(0);
    const auto left = view().bitmap_at(QPoint(0, 0));
    // At 8x, scrolling 16 and 24 screen pixels moves 2 and 3 bitmap pixels.
    view().horizontal()->setValue(16);
    view().vertical()->setValue(24);
    const auto moved = view().bitmap_at(QPoint(0, 0));
    ASSERT_TRUE(left && moved);
    EXPECT_EQ(*moved, *left + QPoint(2, 3));
    // Under the bars nothing is shown.
    EXPECT_FALSE(view().bitmap_at(QPoint(f.img->width() - 2, 10)));
    EXPECT_FALSE(view().bitmap_at(QPoint(f.img->width() + 5, 0)));
}

TEST_F(ViewTest, CentringPutsTheFrameInTheMiddleAndTheMappingWithIt) {
    TMForm& f = launch();
    extras().view_menu().centre->trigger();
    ASSERT_TRUE(view().centred());
    const QRect at = view().target();
    const QSize frame(f.fsu->x_max - f.fsu->x_min, f.fsu->y_max - f.fsu->y_min);
    EXPECT_EQ(at.size(), frame);
    // One pixel of tolerance, since QRect::center rounds down: a frame 12 wide at 94 in a control
    // 200 wide gives 99, not 100.
    EXPECT_NEAR(at.center().x(), f.img->width() / 2, 1);
    EXPECT_NEAR(at.center().y(), f.img->height() / 2, 1);
    const QImage image = grab();
    EXPECT_EQ(image.pixel(at.x() + 2, at.y() + 3), colour(bitmap_at(2, 3)));
    EXPECT_EQ(image.pixel(2, 2), colour(144)); // around the frame: the background's colour
    // The mapping back from the control must undo the offset that painting added, and give no
    // pixel just outside the frame.
    EXPECT_EQ(view().bitmap_at(at.topLeft() + QPoint(2, 3)), QPoint(2, 3));
    EXPECT_FALSE(view().bitmap_at(at.topLeft() - QPoint(1, 1)));
}

TEST_F(ViewTest, ANewFrameStartsInTheMiddleWhenCentredElseAtTheTopLeft) {
    write_good_config("[VIEW]\nscale=8\ncentre=1\n");
    TMForm& f = launch(); // the scale and centring come before the first item
    select(single);       // 480 x 400 at 8x: larger than the picture
    ASSERT_FALSE(view().horizontal()->isHidden());
    EXPECT_EQ(view().horizontal()->value(), view().horizontal()->maximum() / 2);
    EXPECT_EQ(view().vertical()->value(), view().vertical()->maximum() / 2);
    const QRect at = view().target();
    // The middle is that of the area the two bars leave free, not of the whole control.
    const QSize seen(f.img->width() - view().vertical()->width(),
                     f.img->height() - view().horizontal()->height());
    EXPECT_NEAR(at.center().x(), seen.width() / 2, 1);
    EXPECT_NEAR(at.center().y(), seen.height() / 2, 1);

    view().set_centred(false);
    // Passing through another item makes single a new frame again, which is when the starting
    // position is chosen.
    select(tank);
    select(single);
    EXPECT_EQ(view().horizontal()->value(), 0);
    EXPECT_EQ(view().vertical()->value(), 0);
    EXPECT_EQ(view().target().topLeft(), QPoint(0, 0));
}

TEST_F(ViewTest, CheckerboardDrawsWith254PaintsSquaresAndLeavesTheExportAlone) {
    TMForm& f = launch();
    extras().view_menu().checker->trigger();
    ASSERT_TRUE(view().checker());
    EXPECT_TRUE(shows(0, 254));
    const QImage image = grab();
    const QRgb light = qRgb(204, 204, 204), dark = qRgb(153, 153, 153);
    // Squares are 8 pixels wide, light where column plus row is even: 100 / 8 is 12 and 12 + 12 is
    // even, while 108 / 8 is 13 and 13 + 12 is odd.
    EXPECT_EQ(image.pixel(100, 100), light); // square (12, 12)
    EXPECT_EQ(image.pixel(108, 100), dark);
    EXPECT_EQ(image.pixel(1, 1), light); // the transparent pixel at (1, 1) shows the squares
    EXPECT_EQ(image.pixel(0, 0), colour(bitmap_at(0, 0)));
    EXPECT_EQ(image.pixel(5, 0), colour(136)); // shadow stays the shadow

    // The export writes what the settings say, whatever the picture shows.
    const std::string out = path("a0a.bmp");
    ui.files.push_back(QString::fromStdString(out));
    f.MMexpClick();
    std::ifstream in(out, std::ios::binary);
    std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), {});
    // An 8-bit BMP with a full palette has 14 + 40 + 256 * 4 = 1078 bytes before its pixels. They
    // are skipped because palette bytes may happen to equal 254 or 144, and the check keeps
    // begin() + 1078 inside the data.
    ASSERT_GT(bmp.size(), 1078u);
    EXPECT_EQ(std::count(bmp.begin() + 1078, bmp.end(), uint8_t(254)), 0);
    EXPECT_GT(std::count(bmp.begin() + 1078, bmp.end(), uint8_t(144)), 0);

    extras().view_menu().checker->trigger();
    EXPECT_FALSE(view().checker());
    EXPECT_TRUE(shows(0, 144));
}

TEST_F(ViewTest, SettingsLiveInTheViewSectionAndOnlyChangesAreWritten) {
    write_good_config("[VIEW]\nscale=3\ncentre=1\n");
    TMForm& f = launch(false);
    EXPECT_EQ(view().scale(), 3);
    EXPECT_TRUE(view().centred());
    EXPECT_TRUE(extras().view_menu().centre->isChecked());
    EXPECT_FALSE(view().checker());
    // Settings are written on close, so the file is read only after it. The text searched for has
    // [SETUP] right after centre=1 and a blank line, so a key added to [VIEW] would break the
    // match.
    f.close();
    // The window's own four keys are written; of [VIEW] nothing, since nothing changed.
    EXPECT_NE(config().find("[VIEW]\nscale=3\ncentre=1\n\n[SETUP]"), std::string::npos) << config();
    EXPECT_EQ(config().find("speed="), std::string::npos);

    // Starts from the file the first run left. The scale is held to 8 and stored as such, while
    // centre=1 must survive though this run never touches it.
    launch(false);
    view().set_scale(99);
    extras().view_menu().checker->trigger();
    form->close();
    EXPECT_NE(config().find("scale=8"), std::string::npos);
    EXPECT_NE(config().find("checkerboard=1"), std::string::npos);
    EXPECT_NE(config().find("centre=1"), std::string::npos);
}

} // namespace
