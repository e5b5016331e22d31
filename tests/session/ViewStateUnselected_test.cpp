// The view state's open without a selection (the web module's openArchive): the archive and its
// items are open with no item loaded, an item is then selected alone, and what belonged to the
// archive before is gone as with open_archive.
#include "ViewState.h"

#include "Captions.h"
#include "ViewStateFixtures.h"

#include <gtest/gtest.h>

TEST(ViewState, AnOpenWithoutSelectionListsTheItemsAndLoadsNoneUntilOneIsSelected) {
    TempFile common{common_bytes()};
    // The first item does not decode: the open still holds the archive.
    TempFile archive{archive_of({item_named("BROKE", moving(1, 2), true),
                                 item_named("HAWK_", moving(3, 2))})};
    TempFile other{archive_of({item_named("ONE__", moving(1, 1))})};
    TempFile bad{std::vector<uint8_t>{1, 2, 3}};
    Session session;
    ViewState s{session};
    Recorder recorder;
    s.load_palette(common.path());
    ASSERT_TRUE(s.open_archive(other.path()));
    s.set_comparison(other.path(), "OTHER.FSU");
    s.export_done(part::item);
    s.add_observer(recorder);

    ASSERT_TRUE(s.open_archive_unselected(archive.path()));
    EXPECT_EQ(recorder.take(),
              part::archive | part::item | part::image | part::comparison | part::status);
    EXPECT_TRUE(s.has_archive());
    EXPECT_EQ(s.archive_path(), archive.path());
    EXPECT_EQ(s.items_text(), "2 items");
    EXPECT_EQ(s.item(), -1);
    EXPECT_EQ(s.item_text(), "#0");
    EXPECT_EQ(s.images_text(), "0 images");
    EXPECT_EQ(s.image(), -1);
    EXPECT_EQ(s.image_text(), "");
    EXPECT_EQ(s.message(), "");
    EXPECT_FALSE(s.comparing());
    EXPECT_EQ(s.ranges().lev1_max, ViewState::idle_ranges.lev1_max);

    ASSERT_TRUE(s.select_item(1));
    EXPECT_EQ(s.item_text(), "#2");
    EXPECT_EQ(s.image(), 0);
    EXPECT_EQ(s.ranges().lev1_max, 1);
    EXPECT_EQ(s.ranges().lev2_max, 2);
    EXPECT_FALSE(s.select_item(0));
    EXPECT_EQ(s.failure(), load_item_failed);
    EXPECT_FALSE(s.has_archive());

    // A file that is no archive: nothing open, its reason kept.
    recorder.forget();
    EXPECT_FALSE(s.open_archive_unselected(bad.path()));
    EXPECT_FALSE(s.has_archive());
    EXPECT_FALSE(s.failure().empty());
    EXPECT_NE(s.failure(), load_item_failed);
    EXPECT_EQ(s.items_text(), "0 items");
    EXPECT_EQ(s.archive_path(), "");
}

TEST(ViewState, AnArchiveTheSessionDroppedLeavesTheStateOfNoArchiveWithTheReason) {
    TempFile common{common_bytes()};
    TempFile archive{archive_of({item_named("HAWK_", moving(3, 2)),
                                 item_named("BROKE", moving(1, 2), true)})};
    Session session;
    ViewState s{session};
    Recorder recorder;
    s.load_palette(common.path());
    ASSERT_TRUE(s.open_archive(archive.path()));
    s.set_comparison(archive.path(), "SAME.FSU");
    s.set_lev2(2);
    s.add_observer(recorder);
    ASSERT_NE(session.load_item(1), 0); // the session's own decode, which drops the archive
    s.archive_lost(load_item_failed);
    EXPECT_EQ(recorder.take(),
              part::archive | part::item | part::image | part::comparison | part::status);
    EXPECT_EQ(s.failure(), load_item_failed);
    EXPECT_EQ(s.item_text(), "#0");
    EXPECT_EQ(s.items_text(), "0 items");
    EXPECT_EQ(s.image_text(), "");
    EXPECT_EQ(s.lev2(), 0);
    EXPECT_FALSE(s.comparing());
}
