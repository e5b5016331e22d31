// The session: the palette from COMMON.FS with the start-up messages, the archive and a failed
// item load, gamma and drawing with the settings, and the browsing rules on a loaded item.
#include "Exception.h"
#include "SessionFiles.h"
#include "TImage.h"
#include "UnitsPal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Gives back the text of the exception that loading this COMMON.FS raises, or "built" when it
// loads. On the way it checks that a session which never had a palette still has none after the
// failure.
std::string palette_failure(const std::vector<uint8_t>& common_file) {
    TempFile common(common_file);
    Session session;
    try {
        session.load_palette(common.path());
    } catch (const Exception& error) {
        EXPECT_EQ(session.palette(), nullptr);
        return error.Message();
    }
    return "built";
}

TEST(SessionPalette, TheMessagesOfStartUp) {
    EXPECT_EQ(palette_failure(common_bytes()), "built");
    // A length of 0 makes common_bytes leave that member out, so these two files each lack one
    // palette. The 287 below is one byte short of the length that loads.
    EXPECT_EQ(palette_failure(common_bytes(0, 96)), "UNITS.PAL not found in COMMON.FS archive!");
    EXPECT_EQ(palette_failure(common_bytes(288, 0)), "SYSTEM.PAL not found in COMMON.FS archive!");
    EXPECT_EQ(palette_failure(common_bytes(287, 96)),
              "Can't load palettes! Invalid UNITS.PAL file length.");
    Session session;
    try {
        session.load_palette("/nonexistent/COMMON.FS");
        FAIL() << "built";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(),
                  "Can't load Quillmarsh FS archive!\n File \"/nonexistent/COMMON.FS\" not found.");
    }
}

TEST(SessionPalette, ARefusedFileLeavesThePaletteInUse) {
    TempFile good(common_bytes());
    Session session;
    session.load_palette(good.path());
    // A copy of the bytes and the address are both kept: a palette rebuilt in place would pass the
    // pointer check, and one swapped for another object would fail it.
    const UnitsPal kept = *session.palette();
    const UnitsPal* held = session.palette();
    for (const std::vector<uint8_t>& bad :
         {common_bytes(0, 96), common_bytes(288, 0), common_bytes(287, 96), std::vector<uint8_t>{}}) {
        TempFile refused(bad);
        EXPECT_THROW(session.load_palette(refused.path()), Exception);
        ASSERT_EQ(session.palette(), held);
        EXPECT_EQ(0, std::memcmp(&kept, session.palette(), sizeof kept));
    }
}

TEST(SessionPalette, TellsACommonArchiveByItsContent) {
    EXPECT_TRUE(Session::holds_palettes(TempFile(common_bytes()).path()));
    // The temporary file lives until the end of the full expression, so it is still there during
    // the call. An empty file and 64 equal bytes must give false, not an exception.
    for (const std::vector<uint8_t>& other :
         {common_bytes(0, 96), common_bytes(288, 0), std::vector<uint8_t>{}, std::vector<uint8_t>(64, 7)})
        EXPECT_FALSE(Session::holds_palettes(TempFile(other).path()));
    EXPECT_FALSE(Session::holds_palettes("/nonexistent/COMMON.FS"));
}

TEST(SessionPalette, TakesTheGammaOfTheSettingsAndOfTheBar) {
    TempFile common(common_bytes());
    Session session;
    EXPECT_EQ(session.settings.gamma_position, 6);
    EXPECT_DOUBLE_EQ(session.settings.gamma(), 1.3);
    session.load_palette(common.path());
    UnitsPal reference = *session.palette();
    // The reference is a copy, so its gamma can be set without touching the session's palette.
    // Equal tables show that loading already applied position 6, which is 1.3.
    reference.set_gamma(1.3);
    EXPECT_EQ(0, std::memcmp(reference.gamma_table, session.palette()->gamma_table, 256));
    // Moving the bar must change the palette already loaded, with no second load_palette.
    session.set_gamma_position(20);
    reference.set_gamma(2.0);
    EXPECT_EQ(0, std::memcmp(reference.gamma_table, session.palette()->gamma_table, 256));
}

TEST(SessionSettings, DefaultsAndBarPositions) {
    const DisplaySettings d;
    EXPECT_EQ(d.zoom, 0);
    EXPECT_EQ(d.background, 144);
    EXPECT_EQ(d.shadow, 136);
    EXPECT_EQ(DisplaySettings::position_of(DisplaySettings::default_gamma), d.gamma_position);
    // Each position must survive the trip through a floating-point gamma, so rounding may not lose
    // a step.
    for (int32_t p = 0; p <= 20; ++p)
        EXPECT_EQ(DisplaySettings::position_of(DisplaySettings::gamma_of(p)), p);
    EXPECT_EQ(DisplaySettings::position_of(1.2), 4);
    EXPECT_EQ(DisplaySettings::position_of(0.5), 0);
    EXPECT_EQ(DisplaySettings::position_of(3), 20);
    // Converting 1e300 straight to an int32_t is undefined, so the value has to be held to the
    // range before it becomes a position.
    EXPECT_EQ(DisplaySettings::position_of(1e300), 20);
    EXPECT_EQ(DisplaySettings::position_of(-1e300), 0);
}

TEST(SessionArchive, AFailedItemDropsTheArchive) {
    FSUwriter::Item broken = item_of({"A0a"});
    // With no packed length the second item fails to load, while the first in the same archive
    // still loads.
    broken.images[0].packed_length = 0;
    TempFile file(FSUwriter::archive_bytes({0, {item_of({"A0a", "B0a"}), broken}}));
    Session session;
    EXPECT_EQ(session.load_item(0), 1); // nothing open
    session.open_archive(file.path());
    ASSERT_NE(session.archive(), nullptr);
    EXPECT_EQ(session.load_item(2), 1); // out of range: the archive stays
    EXPECT_FALSE(session.has_images());
    ASSERT_EQ(session.load_item(0), 0);
    EXPECT_TRUE(session.has_images());
    // Unlike the results of 1 above, this failure comes after an item was loaded, and it takes
    // everything with it: archive, images and grouping.
    EXPECT_EQ(session.load_item(1), 3);
    EXPECT_EQ(session.archive(), nullptr);
    EXPECT_FALSE(session.has_images());
    EXPECT_EQ(session.grouping().image_count, 0);

    try {
        session.open_archive(std::string("/nonexistent.fsu"));
        FAIL() << "opened";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(),
                  "Can't load Quillmarsh FSU archive!\n File \"/nonexistent.fsu\" not found.");
    }
    EXPECT_EQ(session.archive(), nullptr);
}

// An image control of fixed size. The expected bitmap below is set to the same 30 x 20, so the two
// can be compared row by row.
class Picture : public TImage {
public:
    int32_t Width() const override { return 30; }
    int32_t Height() const override { return 20; }
};

TEST(SessionDraw, UsesTheSettings) {
    // Zoom 1, background 7 and shadow 9 all differ from the defaults 0, 144 and 136, so a draw
    // that ignored the settings would not match.
    Loaded loaded(item_of({"A0a", "B0a"}), {1, 7, 9, 6});
    Picture picture;
    ASSERT_EQ(loaded.session.draw(1, &picture), 0);
    TBitmap want;
    want.SetWidth(30);
    want.SetHeight(20);
    ASSERT_EQ(loaded.fsu().render(1, &want, 1, 7, 9), 0);
    for (int32_t y = 0; y < 20; ++y)
        EXPECT_EQ(0, std::memcmp(picture.Bitmap().ScanLine(y), want.ScanLine(y), 30)) << y;
    EXPECT_EQ(loaded.session.draw(2, &picture), 1);
    Session none;
    EXPECT_EQ(none.draw(0, &picture), 1);
}

// The grouping comes from the loaded item's names; the rules are those of BarMapping.
TEST(SessionBrowsing, FollowsTheLoadedItem) {
    Loaded loaded(item_of({"A0a", "B0a", "C0a", "A1a", "B1a", "C1a", "F0a", "F1a"}));
    Session& s = loaded.session;
    EXPECT_TRUE(s.item_roles().group_enabled);
    // A to C give positions 0 to 2 on the first bar and the digits 0 and 1 on the second, so (1,
    // 1) is B1a, image 4. The F images go by their digit on the first bar: position 1 is F1a,
    // image 7.
    EXPECT_EQ(s.bar_ranges(group_moving).lev1_max, 2);
    EXPECT_EQ(s.bar_ranges(group_moving).lev2_max, 1);
    EXPECT_EQ(s.bar_ranges(group_standing).lev1_max, 1);
    EXPECT_EQ(s.image_index(group_moving, 1, 1), 4);
    EXPECT_EQ(s.image_index(group_standing, 1, 0), 7);
    EXPECT_EQ(s.bar_position(4), (BarPosition{group_moving, 1, 1}));
    EXPECT_EQ(s.bar_position(6), (BarPosition{group_standing, 0, 0}));
    // 3 x 2 moving and 2 standing positions cover all 8 images.
    EXPECT_TRUE(s.unreachable_images().empty());
    s.close_archive();
    EXPECT_EQ(s.image_index(group_moving, 0, 0), -1);
    EXPECT_EQ(s.bar_position(0), std::nullopt);
}

} // namespace
