// The view state: each change with the parts it names, the status texts that go with the state
// they tell of, observers told once per change, playback that stops by itself.
#include "ViewState.h"

#include "Captions.h"
#include "Exception.h"
#include "ViewStateFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// TANK: 3 azimuths, 2 frames, 2 standing; TOWER: standing only; HAWK: 2 x 3; BROKE; EMPTY;
// CART: slopes.
struct Fixture {
    // In the order of the items in the archive, as the values are passed to select_item() as
    // indices.
    enum { tank, tower, hawk, broken, empty, cart };
    TempFile common{common_bytes()};
    // The 8 images are A0a, B0a, C0a, A1a, B1a, C1a, then F0a and F1a, so the standing ones start
    // at 6.
    TempFile archive{archive_of({item_named("TANK_", with_standing(moving(2, 3), 2)),
                                 item_named("TOWER", with_standing({}, 3)),
                                 item_named("HAWK_", moving(3, 2)),
                                 item_named("BROKE", moving(1, 2), true),
                                 item_named("EMPTY", {}),
                                 item_named("CART_", {"A0a", "A0b", "B0a", "B0b"})})};
    TempFile other{archive_of({item_named("ONE__", moving(1, 1))})};
    TempFile bad{std::vector<uint8_t>{1, 2, 3}};
    Session session;
    // Built on the session, which therefore has to be declared before it.
    ViewState state{session};
    Recorder recorder;
    Fixture() {
        state.load_palette(common.path());
        // Added after the palette is loaded, so the recorder starts without a notification.
        state.add_observer(recorder);
    }
};

TEST(ViewState, AnOpenSelectsTheFirstItemAndEachBrowsingChangeNamesItsParts) {
    Fixture f;
    ViewState& s = f.state;
    EXPECT_EQ(s.items_text(), "0 items");
    EXPECT_EQ(s.item_text(), "#0");
    EXPECT_EQ(s.images_text(), "0 images");
    EXPECT_EQ(s.ranges().lev1_max, 10);
    EXPECT_TRUE(s.group_enabled());
    ASSERT_TRUE(s.open_archive(f.archive.path()));
    EXPECT_EQ(f.recorder.take(), part::archive | part::item | part::image | part::status);
    EXPECT_EQ(s.items_text(), "6 items");
    EXPECT_EQ(s.item_text(), "#1");
    EXPECT_EQ(s.images_text(), "8 images");
    EXPECT_EQ(s.image(), 0);
    EXPECT_EQ(s.image_text(), "A0a");
    EXPECT_TRUE(s.group_enabled());
    // Three azimuths give positions 0 to 2 and two frames 0 to 1, in place of the idle range up to
    // 10.
    EXPECT_EQ(s.ranges().lev1_max, 2);
    EXPECT_EQ(s.ranges().lev2_max, 1);

    s.set_lev1(2);
    EXPECT_EQ(f.recorder.take(), part::image | part::status);
    s.set_lev2(5); // held to the range
    EXPECT_EQ(f.recorder.take(), part::image | part::status);
    EXPECT_EQ(s.lev2(), 1);
    // Frame 1 of 3 azimuths at azimuth 2: 1 * 3 + 2 = 5, the name C1a.
    EXPECT_EQ(s.image(), 5);
    EXPECT_EQ(s.image_text(), "C1a");
    // The bar was clamped to 1 before, so this is no change and nobody is told.
    s.set_lev2(1);
    EXPECT_EQ(f.recorder.take(), 0u);
    s.set_group(group_standing);
    EXPECT_EQ(f.recorder.take(), part::image | part::status);
    // The standing images start after the six moving ones. The two of them lie on the first bar
    // and the second has only position 0.
    EXPECT_EQ(s.image(), 6);
    EXPECT_EQ(s.ranges().lev1_max, 1);
    EXPECT_EQ(s.ranges().lev2_max, 0);
    s.set_lev1(1);
    f.recorder.forget();
    s.set_group(group_standing); // the same group again: the bars back at 0
    EXPECT_EQ(f.recorder.take(), part::image | part::status);
    EXPECT_EQ(s.lev1(), 0);
    // Group and bars are already as asked, so this time nothing is told.
    s.set_group(group_standing);
    EXPECT_EQ(f.recorder.take(), 0u);

    ASSERT_TRUE(s.select_item(Fixture::tower));
    // The archive stays the same and is not named. With only standing images the group goes to
    // standing by itself and the box is disabled.
    EXPECT_EQ(f.recorder.take(), part::item | part::image | part::status);
    EXPECT_FALSE(s.group_enabled());
    EXPECT_EQ(s.group(), group_standing);
    s.set_group(group_moving); // a disabled group box takes no choice
    EXPECT_EQ(f.recorder.take(), 0u);
    // Selecting the item shown decodes it anew.
    ASSERT_TRUE(s.select_item(Fixture::tower));
    // No status part, as none of the texts has changed.
    EXPECT_EQ(f.recorder.take(), part::item | part::image);
    ASSERT_TRUE(s.select_item(Fixture::cart));
    f.recorder.forget();
    EXPECT_EQ(s.lev2_role(), Lev2Role::slope);
    // The archive has items 0 to 5. An index outside them is refused and leaves the item shown as
    // it was.
    EXPECT_FALSE(s.select_item(6));
    EXPECT_FALSE(s.select_item(-1));
    EXPECT_EQ(f.recorder.take(), 0u);

    s.set_gamma_position(30);
    EXPECT_EQ(f.recorder.take(), part::display);
    EXPECT_EQ(s.display().gamma_position, DisplaySettings::gamma_position_max);
    s.set_zoom(true);
    EXPECT_EQ(f.recorder.take(), part::display);
    s.set_zoom(true);
    EXPECT_EQ(f.recorder.take(), 0u);
    s.set_checkerboard(true);
    EXPECT_EQ(f.recorder.take(), part::view);
    // The checkerboard is set as part of the view, but the picture's background in the display
    // settings follows it.
    EXPECT_EQ(s.display().picture_background(), DisplaySettings::checker_index);
}

TEST(ViewState, AnImageNoBarShowsIsShownAloneUntilTheGroupOrABarChanges) {
    Fixture f;
    ViewState& s = f.state;
    // Two azimuths with two whole frames are images 0 to 3. A2a begins a third frame that has no
    // second image, so the bars do not reach it.
    const TempFile odd(archive_of({item_named("ODD__", {"A0a", "B0a", "A1a", "B1a", "A2a"})}));
    s.open_archive(odd.path());
    s.set_lev1(1);
    f.recorder.forget();
    s.show_image(4); // after the last whole frame
    EXPECT_EQ(f.recorder.take(), part::image | part::status);
    EXPECT_EQ(s.image(), 4);
    EXPECT_TRUE(s.image_chosen_alone());
    EXPECT_EQ(s.image_text(), "A2a");
    // Showing an image alone does not move the bars.
    EXPECT_EQ(s.lev1(), 1);
    s.set_gamma_position(10); // a redraw keeps it
    EXPECT_EQ(s.image(), 4);
    s.show_image(2); // a bar position: the bars go there
    EXPECT_FALSE(s.image_chosen_alone());
    EXPECT_EQ(s.lev1(), 0);
    // Image 2 is frame 1 at azimuth 0, as 1 * 2 + 0 = 2.
    EXPECT_EQ(s.lev2(), 1);
    s.show_image(4);
    s.set_lev1(0); // no change of the bar: still shown alone
    EXPECT_EQ(s.image(), 4);
    s.set_lev1(1);
    // The second bar still stands at 1 from the image shown before, so the move gives 1 * 2 + 1 =
    // 3.
    EXPECT_EQ(s.image(), 3);
    f.recorder.forget();
    // The item has images 0 to 4; an index just outside either end changes nothing.
    s.show_image(5);
    s.show_image(-1);
    EXPECT_EQ(f.recorder.take(), 0u);
}

TEST(ViewState, AFailedDecodeOrOpenLeavesTheStateOfNoArchiveWithItsReason) {
    Fixture f;
    ViewState& s = f.state;
    s.open_archive(f.archive.path());
    // Sets up what a lost archive has to take with it: a comparison, a moved bar, running playback
    // and a message that hangs on the archive. The message is checked after the failure, so it has
    // to be set before it.
    s.set_comparison(f.other.path(), "OTHER.FSU");
    s.select_item(Fixture::hawk);
    s.set_lev1(1);
    s.play();
    s.export_done(part::archive);
    ASSERT_TRUE(s.view().playing);
    f.recorder.forget();

    EXPECT_FALSE(s.select_item(Fixture::broken));
    // All of it comes in one notification. The display is not named, since gamma, zoom and colours
    // do not depend on the archive.
    EXPECT_EQ(f.recorder.take(), part::archive | part::item | part::image | part::view |
                                     part::comparison | part::status);
    EXPECT_FALSE(s.has_archive());
    EXPECT_EQ(s.failure(), load_item_failed);
    EXPECT_EQ(s.message(), "");
    // Nothing tells of the archive gone.
    EXPECT_EQ(s.items_text(), "0 items");
    EXPECT_EQ(s.item_text(), "#0");
    EXPECT_EQ(s.images_text(), "0 images");
    EXPECT_EQ(s.image_text(), "");
    EXPECT_EQ(s.image(), -1);
    EXPECT_FALSE(s.comparing());
    EXPECT_FALSE(s.view().playing);
    EXPECT_EQ(s.ranges().lev1_max, ViewState::idle_ranges.lev1_max);
    EXPECT_EQ(s.lev1(), 0);
    // With no archive the browsing changes do nothing more than keep the group box's choice.
    s.select_item(0);
    s.show_image(0);
    s.set_comparison(f.other.path(), "OTHER.FSU");
    s.play();
    EXPECT_EQ(f.recorder.take(), 0u);

    ASSERT_TRUE(s.open_archive(f.archive.path()));
    // The failure told of the archive part, so the next open that succeeds takes it away.
    EXPECT_EQ(s.failure(), "");
    std::string message;
    // The reason expected is the one a session gives for the same file, so the test does not
    // depend on its wording.
    try {
        Session probe;
        probe.open_archive(f.bad.path());
    } catch (const Exception& error) {
        message = error.Message();
    }
    ASSERT_FALSE(message.empty());
    s.select_item(Fixture::hawk);
    f.recorder.forget();
    EXPECT_FALSE(s.open_archive(f.bad.path()));
    // Neither view nor comparison this time, as nothing was playing or compared.
    EXPECT_EQ(f.recorder.take(), part::archive | part::item | part::image | part::status);
    EXPECT_EQ(s.failure(), message);
    EXPECT_EQ(s.items_text(), "0 items");
    EXPECT_EQ(s.item_text(), "#0");
    EXPECT_EQ(s.image_text(), "");
    // An archive whose first item cannot be decoded does not stay open either.
    const TempFile first_broken(archive_of({item_named("BROKE", moving(1, 2), true)}));
    // The open selects the first item, and its failed decode drops the archive, so the open itself
    // returns false.
    EXPECT_FALSE(s.open_archive(first_broken.path()));
    EXPECT_EQ(s.failure(), load_item_failed);
}

TEST(ViewState, AnItemWithoutImagesKeepsTheNameOfTheImageLastShown) {
    Fixture f;
    ViewState& s = f.state;
    s.open_archive(f.archive.path());
    s.select_item(Fixture::hawk);
    s.set_lev1(1);
    s.select_item(Fixture::empty);
    EXPECT_EQ(s.image(), -1);
    EXPECT_EQ(s.images_text(), "0 images");
    // B0a is the image the bar showed in the item before. The empty item gives no name to replace
    // it.
    EXPECT_EQ(s.image_text(), "B0a");
    // An item is loaded, even if empty, so the maxima are 0 and not the idle 10.
    EXPECT_EQ(s.ranges().lev1_max, 0);
    EXPECT_EQ(s.ranges().lev2_max, 0);
    s.open_archive(f.other.path());
    EXPECT_EQ(s.image_text(), "A0a");
    const TempFile none(archive_of({}));
    s.open_archive(none.path());
    EXPECT_EQ(s.items_text(), "0 items");
    // A newly opened archive clears the name even when it has no item to give another.
    EXPECT_EQ(s.image_text(), "");
}

// Which change takes a status text away: the ones that change what it tells of.
TEST(ViewState, AStatusTextGoesWithTheChangeOfWhatItTellsOf) {
    using Change = std::function<void(Fixture&)>;
    // One row: set brings up a status text, text is the method that reads it, change is applied
    // after it, and goes tells whether the text must then be empty.
    struct Case {
        const char* what;
        Change set;
        const std::string& (ViewState::*text)() const;
        Change change;
        bool goes;
    };
    // A real move, as the first item of the archive has three azimuths. A change that left the bar
    // in place would take no text away.
    const Change bar = [](Fixture& f) { f.state.set_lev1(1); };
    const Change item = [](Fixture& f) { f.state.select_item(Fixture::hawk); };
    const Change open = [](Fixture& f) { f.state.open_archive(f.other.path()); };
    const Change gamma = [](Fixture& f) { f.state.set_gamma_position(12); };
    const Change colours = [](Fixture& f) { f.state.set_colours(3, 4); };
    const Change scale = [](Fixture& f) { f.state.set_scale(3); };
    const Change palette = [](Fixture& f) { f.state.load_palette(f.common.path()); };
    const Change item_done = [](Fixture& f) { f.state.export_done(part::item); };
    const Change all_done = [](Fixture& f) { f.state.export_done(part::archive); };
    const Change copied = [](Fixture& f) { f.state.image_copied(); };
    const Change exporting = [](Fixture& f) { f.state.exporting_image(0); };
    const Change hover = [](Fixture& f) { f.state.set_palette_line("144: RGB 1, 2, 3"); };
    const Change bad_common = [](Fixture& f) { f.state.load_palette(f.bad.path()); };
    const Change pointed = [](Fixture& f) { f.state.set_pixel_line("3, 4: index 144"); };
    // Makes two changes and so may bring two notifications, which take() would fail on. Its row
    // expects the text to stay, and take() is not called again then.
    const Change mark = [](Fixture& f) {
        f.state.set_comparison(f.other.path(), "OTHER.FSU");
        f.state.set_mark_changed(true);
    };
    const auto message = &ViewState::message;
    const auto line = &ViewState::palette_line;
    const auto failure = &ViewState::failure;
    const auto pixel = &ViewState::pixel_line;
    // The rows for one text show its limits. The message of an exported item outlives a bar move
    // but not another item; that of a whole archive outlives the item and goes with the next open.
    const Case cases[] = {
        {"export done, bar", item_done, message, bar, false},
        {"export done, gamma", item_done, message, gamma, false},
        {"export done, item", item_done, message, item, true},
        {"export done, open", item_done, message, open, true},
        {"progress, item", exporting, message, item, true},
        {"all exported, item", all_done, message, item, false},
        {"all exported, open", all_done, message, open, true},
        {"image copied, scale", copied, message, scale, false},
        {"image copied, bar", copied, message, bar, true},
        {"image copied, gamma", copied, message, gamma, true},
        {"image copied, item", copied, message, item, true},
        {"hover, bar", hover, line, bar, false},
        {"hover, gamma", hover, line, gamma, true},
        {"hover, colours", hover, line, colours, true},
        {"hover, palette", hover, line, palette, true},
        {"pixel, comparison", pointed, pixel, mark, false},
        {"pixel, bar", pointed, pixel, bar, true},
        {"pixel, zoom", pointed, pixel, [](Fixture& f) { f.state.set_zoom(true); }, true},
        {"pixel, scale", pointed, pixel, scale, true},
        {"palette failure, gamma", bad_common, failure, gamma, false},
        {"palette failure, open", bad_common, failure, open, false},
        {"palette failure, palette", bad_common, failure, palette, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fixture for each row, so no text or setting of one row reaches the next.
        Fixture f;
        f.state.open_archive(f.archive.path());
        f.recorder.forget();
        c.set(f);
        // Without this check a text that was never set would pass as one that has gone.
        ASSERT_FALSE((f.state.*c.text)().empty());
        EXPECT_EQ(f.recorder.take() & part::status, part::status);
        c.change(f);
        EXPECT_EQ((f.state.*c.text)().empty(), c.goes);
        // A text that goes has to be told of as well, or an observer would keep showing it.
        if (c.goes) {
            EXPECT_NE(f.recorder.take() & part::status, 0u);
        }
    }
}

TEST(ViewState, ObserversHearOfAChangeOnceWhenItIsCompleteAndOfTheirOwnAfterIt) {
    Fixture f;
    ViewState& s = f.state;
    Recorder second;
    s.add_observer(second);
    // The first observer answers a new item with a move of the bar, as a window might.
    f.recorder.also = [&](const ViewState& state, Parts parts) {
        // The move of the bar brings a notification without the item part, so the answer does not
        // call itself again.
        if ((parts & part::item) != 0 && state.has_archive()) s.set_lev1(1);
    };
    s.open_archive(f.archive.path());
    // Asserted, not just expected, because the entries are read by index below.
    ASSERT_EQ(f.recorder.told.size(), 2u);
    ASSERT_EQ(second.told.size(), 2u);
    // Each heard of the open, complete (the first before it moved the bar), then of the bar.
    EXPECT_EQ(f.recorder.told[0].image, 0);
    // The recorder copies the values before it calls also, so this is the state before the bar
    // moved.
    EXPECT_EQ(f.recorder.told[0].image_text, "A0a");
    for (const Recorder* r : {&f.recorder, &second}) {
        EXPECT_EQ(r->told[0].parts, part::archive | part::item | part::image | part::status);
        // Both recorders get the open before the move of the bar, though the move was made while
        // the open was being told.
        EXPECT_EQ(r->told[1].parts, part::image | part::status);
        EXPECT_EQ(r->told[1].image, 1);
    }
    f.recorder.also = nullptr;

    // One removed while they are told hears nothing more; the others go on.
    Recorder third;
    s.add_observer(third);
    // The first recorder was added before the second, and removes it before its turn has come. The
    // third, added later, must still be told.
    f.recorder.also = [&](const ViewState&, Parts) { s.remove_observer(second); };
    second.told.clear();
    third.told.clear();
    s.set_lev1(2);
    EXPECT_TRUE(second.told.empty());
    EXPECT_EQ(third.told.size(), 1u);
    f.recorder.also = nullptr;
    // A change after the removal: the second stays silent and the third counts one more.
    s.set_lev1(0);
    EXPECT_TRUE(second.told.empty());
    EXPECT_EQ(third.told.size(), 2u);
}

TEST(ViewState, PlaybackRunsWhileTheSecondBarHasPositionsAndStopsByItself) {
    Fixture f;
    ViewState& s = f.state;
    s.play();
    // Without an archive there is no image, so the call leaves playback off and tells nobody.
    EXPECT_FALSE(s.view().playing); // nothing to play
    EXPECT_EQ(f.recorder.take(), 0u);
    s.open_archive(f.archive.path());
    s.set_lev1(2);
    f.recorder.forget();
    s.play();
    EXPECT_EQ(f.recorder.take(), part::view);
    s.step();
    // From frame 0 to 1 at azimuth 2: 1 * 3 + 2 = 5.
    EXPECT_EQ(s.image(), 5);
    s.step();
    // Frame 1 is the last, so the step returns to frame 0 and image 2.
    EXPECT_EQ(s.image(), 2);
    s.select_item(Fixture::hawk); // frames: it goes on
    EXPECT_TRUE(s.view().playing);
    s.open_archive(f.other.path()); // one frame
    // One frame leaves the second bar only position 0. Playback stops within the open, and the
    // last notification names the view with the rest.
    EXPECT_FALSE(s.view().playing);
    EXPECT_EQ(f.recorder.told.back().parts & part::view, part::view);
    s.set_speed(100);
    // Values outside the limits are held to them, not refused: 100 becomes the highest speed, and
    // a scale of 0 the lowest scale.
    EXPECT_EQ(s.view().speed, ViewSettings::max_speed);
    s.set_scale(0);
    EXPECT_EQ(s.view().scale, ViewSettings::min_scale);
}

} // namespace
