// The window's settings beyond the classic window's: [VIEW] read with every value held to its
// range, written only where it changed (round trip through TIniFile); the playback rule; the recent
// list's rule, its reading and its writing only when it changed.
#include "RecentList.h"
#include "TIniFile.h"
#include "TestFiles.h"
#include "ViewSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The raw text of the file, so that a test sees comments, untouched keys and missing keys, which
// reading the settings back would hide.
std::string text_of(const TempDir& dir) {
    const std::vector<uint8_t> bytes = read_file(dir / "config.ini");
    return std::string(bytes.begin(), bytes.end());
}

void write_config(const TempDir& dir, const std::string& text) {
    write_file(dir / "config.ini", std::vector<uint8_t>(text.begin(), text.end()));
}

// One row of the table: the name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores; section is the whole text of the file.
struct ViewCase {
    const char* name;
    const char* section;
    ViewSettings expected;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside ViewCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const ViewCase& c, std::ostream* out) {
    *out << c.name;
}

class ViewRead : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewRead, HoldsEveryValueToItsRange) {
    TempDir dir("view");
    write_config(dir, GetParam().section);
    EXPECT_EQ(ViewSettings::read(TIniFile(dir / "config.ini")), GetParam().expected);
}

// A number out of range goes to the nearest bound (speed 31 to 30, 1 to 2; scale 9 to 8, 0 to 1),
// but text that is no number gives the default, 10 or 1. The "all" row also shows that section and
// key names match in either case and that a switch of 2 counts as on.
INSTANTIATE_TEST_SUITE_P(
    Table, ViewRead,
    ::testing::Values(
        ViewCase{"missing", "[PATH]\nx=1\n", {10, 1, false, false, {}, {}, {}}},
        ViewCase{"all",
                 "[view]\nSpeed=25\nscale=4\ncentre=1\ncheckerboard=2\npalette_used=1\n",
                 {25, 4, true, true, {}, {}, {}, true}},
        ViewCase{"too_high", "[VIEW]\nspeed=31\nscale=9\n", {30, 8, false, false, {}, {}, {}}},
        ViewCase{
            "too_low", "[VIEW]\nspeed=1\nscale=0\ncentre=-1\n", {2, 1, false, false, {}, {}, {}}},
        ViewCase{"no_number", "[VIEW]\nspeed=fast\nscale=x2\n", {10, 1, false, false, {}, {}, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewWrite, OnlyWhatChangedAndItReadsBack) {
    const std::string original = "[VIEW]\nscale=3\n; mine\n";
    TempDir dir("view");
    write_config(dir, original);
    TIniFile ini(dir / "config.ini");
    const ViewSettings read = ViewSettings::read(ini);
    // The second argument is the state to compare with. Nothing differs, so the file stays byte
    // for byte: the comment is kept and no defaults are added for the missing keys.
    read.write(ini, read);
    EXPECT_EQ(text_of(dir), original);

    ViewSettings changed = read;
    changed.speed = 20;
    changed.checkerboard = true;
    changed.palette_used = true;
    changed.write(ini, read);
    EXPECT_EQ(ViewSettings::read(ini), changed);
    // centre was missing and did not change, so writing the three other settings must not bring
    // its key in.
    EXPECT_EQ(text_of(dir).find("centre"), std::string::npos);
}

TEST(WindowPlaces, ParseFourBoundedIntegersOrNoPlace) {
    struct Case {
        const char* text;
        WindowPlace place;
    };
    // Left and top may be negative, but width and height must be at least 1, and 32767 is the
    // largest number taken. One bad part refuses the whole place instead of being held to a bound.
    // The twenty digits overflow even 64 bits, so the parser must notice that rather than wrap.
    for (const Case& c : std::vector<Case>{{"10,20,500,480", {10, 20, 500, 480}},
                                           {"-1280,-5,1,32767", {-1280, -5, 1, 32767}},
                                           {"", {}},
                                           {"10,20,500", {}},
                                           {"10,20,500,480,1", {}},
                                           {"10,20,0,480", {}},
                                           {"10,20,-5,480", {}},
                                           {"32768,0,10,10", {}},
                                           {"99999999999999999999,0,10,10", {}},
                                           {"1, 2,3,4", {}},
                                           {"a,b,c,d", {}},
                                           {"-,1,2,3", {}}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WindowPlace::parse(c.text), c.place);
        // Only an accepted text has to come back unchanged; the refused ones all end as the same
        // empty place.
        if (c.place.known()) {
            EXPECT_EQ(c.place.text(), c.text);
        }
    }
}

TEST(WindowPlaces, AreReadAndWrittenWhenMovedAndNeverWhenUnknown) {
    TempDir dir("view");
    write_config(dir, "[VIEW]\nwindow=10,20,500,480\npalette=oops\n");
    TIniFile ini(dir / "config.ini");
    // An unreadable place reads as unknown and does not disturb the good one beside it.
    const ViewSettings read = ViewSettings::read(ini);
    EXPECT_EQ(read.window, (WindowPlace{10, 20, 500, 480}));
    EXPECT_FALSE(read.palette.known());
    ViewSettings now = read;
    now.all_images = {600, 0, 300, 200};
    now.palette = {}; // never shown: the key stays as it is
    now.write(ini, read);
    const std::string text = text_of(dir);
    EXPECT_NE(text.find("all_images=600,0,300,200"), std::string::npos) << text;
    EXPECT_NE(text.find("window=10,20,500,480"), std::string::npos) << text;
    EXPECT_NE(text.find("palette=oops"), std::string::npos) << text;
}

TEST(PlaybackRule, NextPositionGoesRoundFromTheLastToTheFirst) {
    // The second argument is the last position, not the number of positions: 3 means 0 to 3, so 2
    // still goes on to 3. With a last position of 0 the bar stays where it is.
    EXPECT_EQ(ViewSettings::next_position(0, 3), 1);
    EXPECT_EQ(ViewSettings::next_position(2, 3), 3);
    EXPECT_EQ(ViewSettings::next_position(3, 3), 0);
    EXPECT_EQ(ViewSettings::next_position(0, 0), 0);
    EXPECT_EQ(ViewSettings::next_position(7, 3), 0);  // a position the bar no longer has
    EXPECT_EQ(ViewSettings::next_position(-1, 3), 0); // nor this one
}

TEST(RecentRule, NewestFirstWithoutDoublesAndAtMostTheCap) {
    std::vector<std::string> list;
    // The list grows to c, b, a; the second b then moves to the front instead of being added,
    // giving b, c, a. Adding d pushes out a, the oldest.
    for (const char* path : {"a", "b", "c", "b"})
        list = RecentList::with_first(list, path, 3);
    EXPECT_EQ(list, (std::vector<std::string>{"b", "c", "a"}));
    list = RecentList::with_first(list, "d", 3);
    EXPECT_EQ(list, (std::vector<std::string>{"d", "b", "c"}));
}

TEST(RecentList, ReadsSkippingGapsAndDoublesAndWritesOnlyAChangedList) {
    const std::string original = "[RECENT]\nfile1=/a.fsu\nfile2=\nfile3=/b.fsu\nfile4=/a.fsu\n";
    TempDir dir("view");
    write_config(dir, original);
    TIniFile ini(dir / "config.ini");
    RecentList recent;
    recent.read(ini);
    EXPECT_EQ(recent.entries(), (std::vector<std::string>{"/a.fsu", "/b.fsu"}));
    // Reading dropped the empty file2 and the repeated /a.fsu, but that alone does not count as a
    // change, so the file keeps its gap and its double.
    recent.write(ini);
    EXPECT_EQ(text_of(dir), original);

    recent.add("/b.fsu"); // to the top
    recent.add("");       // nothing
    for (int i = 0; i < 10; ++i)
        recent.add("/n" + std::to_string(i) + ".fsu");
    ASSERT_EQ(recent.entries().size(), RecentList::max_entries);
    // The ten new paths have filled the list to its cap with /n9.fsu in front. Removing that one
    // puts /n8.fsu first and leaves one place free.
    recent.remove("/n9.fsu");
    recent.write(ini);
    RecentList again;
    again.read(ini);
    EXPECT_EQ(again.entries(), recent.entries());
    EXPECT_EQ(again.entries().front(), "/n8.fsu");
    EXPECT_EQ(text_of(dir).find("file8"), std::string::npos); // no empty key for a free place
}

} // namespace

TEST(ViewSettings, OfferedSpeedIsTheNearestTheMenuOffers) {
    // 13 is nearer to 12 and 14 to 15; 22 goes down to 20 and 23 up to 25. Speeds beyond either
    // end take the end itself, 2 or 30, even a negative one.
    for (const auto& [given, offered] : std::vector<std::pair<int32_t, int32_t>>{
             {7, 6}, {13, 12}, {14, 15}, {1, 2}, {31, 30}, {22, 20}, {23, 25}, {-5, 2}, {10, 10}})
        EXPECT_EQ(ViewSettings::offered_speed(given), offered) << given;
    // An offered speed must map to itself, or choosing it would end on another entry.
    for (int32_t speed : ViewSettings::offered_speeds)
        EXPECT_EQ(ViewSettings::offered_speed(speed), speed);
}
