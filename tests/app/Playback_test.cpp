// Playback: each step is a change of the Frame (or Slope) bar that runs the window's handlers,
// round from the last position to the first; Space from the picture and the bars, not from the
// list; the Azimuth bar stays live; another item with frames keeps it playing, one without stops
// it; the speed is held to 2 to 30 and kept in [VIEW].
#include "ExtrasTest.h"

#include "Playback.h"
#include "ViewMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

namespace {

class PlaybackTest : public ExtrasTest {
public:
    Playback& playback() const { return extras().playback(); }
};

TEST_F(PlaybackTest, EveryStepRunsTheBarsHandlersAndTheStatusFollows) {
    TMForm& f = launch(); // TANK: 3 azimuths, 2 frames
    f.TBlev1->setValue(2);
    QSignalSpy moved(f.TBlev2, &QSlider::valueChanged);
    extras().view_menu().play->trigger();
    ASSERT_TRUE(playback().playing());
    EXPECT_TRUE(extras().view_menu().play->isChecked());
    playback().step();
    EXPECT_EQ(f.TBlev2->value(), 1);
    EXPECT_EQ(panel(4), QStringLiteral("C1a"));
    EXPECT_TRUE(shows(5));
    playback().step();
    EXPECT_EQ(f.TBlev2->value(), 0);
    EXPECT_EQ(panel(4), QStringLiteral("C0a"));
    EXPECT_EQ(moved.count(), 2);
    // The Azimuth bar stays live.
    f.TBlev1->setValue(0);
    playback().step();
    EXPECT_EQ(panel(4), QStringLiteral("A1a"));
    EXPECT_TRUE(playback().playing());
    extras().view_menu().play->trigger();
    EXPECT_FALSE(playback().playing());
    EXPECT_FALSE(extras().view_menu().play->isChecked());
}

TEST_F(PlaybackTest, TheTimerStepsAtTheChosenSpeed) {
    TMForm& f = launch();
    EXPECT_EQ(playback().interval(), 100);
    extras().view_menu().speed_items->actions().back()->trigger(); // 30 per second
    ASSERT_EQ(playback().speed(), 30);
    EXPECT_EQ(playback().interval(), 33);
    QSignalSpy moved(f.TBlev2, &QSlider::valueChanged);
    playback().play();
    EXPECT_TRUE(moved.wait(2000));
    EXPECT_EQ(f.TBlev2->value(), 1);
    playback().stop();
}

TEST_F(PlaybackTest, AnotherItemKeepsItPlayingWhenItHasFramesAndStopsItOtherwise) {
    TMForm& f = launch();
    playback().play();
    select(odd); // 2 frames
    EXPECT_TRUE(playback().playing());
    select(late); // one position
    EXPECT_FALSE(playback().playing());
    playback().play();
    EXPECT_FALSE(playback().playing()); // nothing to play
    EXPECT_FALSE(extras().view_menu().play->isChecked());

    select(tank);
    playback().play();
    f.CBgrp->setCurrentIndex(1); // the standing images: the Frame bar has one position
    f.CBgrpChange();
    EXPECT_FALSE(playback().playing());

    // Opening an archive whose first item has frames keeps it playing.
    f.CBgrp->setCurrentIndex(0);
    f.CBgrpChange();
    playback().play();
    write_archive("OTHER.FSU");
    ui.files.push_back(qpath("OTHER.FSU"));
    f.MMopen->trigger();
    ASSERT_NE(f.fsu, nullptr);
    EXPECT_TRUE(playback().playing());
    playback().step();
    EXPECT_EQ(f.TBlev2->value(), 1);

    // A failed open leaves no archive: the next tick stops.
    f.CBgrp->setCurrentIndex(0);
    f.CBgrpChange();
    playback().play();
    write_file(path("BAD.FSU"), std::vector<uint8_t>{1, 2, 3});
    ui.files.push_back(qpath("BAD.FSU"));
    f.MMopen->trigger();
    ASSERT_EQ(f.fsu, nullptr);
    // Only a hang ends the wait: the next tick comes however loaded the machine is.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !playback().playing(); }, 600'000));
}

TEST_F(PlaybackTest, SpaceOnThePictureOrABarPlaysAndStopsButNotOnTheList) {
    TMForm& f = launch();
    for (QWidget* control : {static_cast<QWidget*>(f.img), static_cast<QWidget*>(f.TBlev1),
                             static_cast<QWidget*>(f.TBlev2), static_cast<QWidget*>(f.TBgma)}) {
        QTest::keyClick(control, Qt::Key_Space);
        EXPECT_TRUE(playback().playing()) << control->objectName().toStdString();
        QTest::keyClick(control, Qt::Key_Space);
        EXPECT_FALSE(playback().playing()) << control->objectName().toStdString();
    }
    QTest::keyClick(f.LBfsu, Qt::Key_Space);
    EXPECT_FALSE(playback().playing());
}

TEST_F(PlaybackTest, SpeedIsHeldToTwoToThirtyAndKeptInTheViewSection) {
    write_good_config("[VIEW]\nspeed=50\n");
    TMForm& f = launch(false);
    EXPECT_EQ(playback().speed(), 30);
    playback().set_speed(1);
    EXPECT_EQ(playback().speed(), 2);
    extras().view_menu().speed_items->actions()[4]->trigger();
    EXPECT_EQ(playback().speed(), 10);
    EXPECT_TRUE(extras().view_menu().speed_items->actions()[4]->isChecked());
    f.close();
    EXPECT_NE(config().find("speed=10"), std::string::npos);
}

} // namespace
