// The diff of two archives: a table of B archives made from one A by the writer (added, removed,
// renamed, moved, repacked only, pixels changed, grouping changed), each with the lines the diff
// must give and whether the two draw the same; and damaged input named by its file.
#include "ArchiveDiff.h"
#include "DiffJson.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "ModFixtures.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The same drawing packed otherwise: a row's last plain group of four becomes a masked group
// whose mask draws all four.
FSUwriter::Image repacked(const std::string& name, size_t i, int seed) {
    FSUwriter::Unpacked u = picture(i, seed);
    for (FSUwriter::Row& row : u.records)
        if (!row.plain.empty()) {
            row.masked.insert(row.masked.begin(), FSUwriter::MaskedGroup{row.plain.back(), {}});
            row.plain.pop_back();
            return FSUwriter::image(name, u);
        }
    ADD_FAILURE() << "no row with a plain group";
    return {};
}

struct DiffCase {
    const char* name;
    std::function<void(Items&)> change;
    std::vector<std::string> lines; // a line ending in '*' matches any line it starts
    bool draws_same;
};

void PrintTo(const DiffCase& c, std::ostream* out) {
    *out << c.name;
}

class ArchiveDiffTable : public ::testing::TestWithParam<DiffCase> {};

TEST_P(ArchiveDiffTable, GivesItsLinesAndWhetherTheyDrawTheSame) {
    const DiffCase& c = GetParam();
    Items changed = base;
    c.change(changed);
    const TempFile a(FSUwriter::archive_bytes({0, base}));
    const TempFile b(FSUwriter::archive_bytes({0, changed}));
    const ArchiveDiff diff = diff_archives(a.path(), b.path());
    const std::vector<std::string> lines = diff.lines();
    ASSERT_EQ(lines.size(), c.lines.size()) << ::testing::PrintToString(lines);
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& want = c.lines[k];
        if (!want.empty() && want.back() == '*')
            EXPECT_EQ(lines[k].rfind(want.substr(0, want.size() - 1), 0), 0u) << lines[k];
        else
            EXPECT_EQ(lines[k], want);
    }
    EXPECT_EQ(diff.draws_same(), c.draws_same);
    // Swapped, the same differences come out the other way round.
    EXPECT_EQ(diff_archives(b.path(), a.path()).draws_same(), c.draws_same);

    // Handed over item by item, the report is the gathered one.
    std::vector<std::string> streamed;
    std::string text;
    const std::vector<int32_t> partners =
        diff_archives(a.path(), b.path(), [&](const ItemDiff& item) {
            item.lines(streamed);
            text += diff_text(item);
            return true;
        });
    EXPECT_EQ(streamed, lines);
    EXPECT_EQ(text, diff_text(diff));
    EXPECT_EQ(partners, diff.partners);
    // The JSON written in pieces is laid out as the library lays out the whole object.
    const std::string json = diff_json(diff, "A \"1\".FSU", "B\x01\xff.FSU");
    EXPECT_EQ(nlohmann::ordered_json::parse(json).dump(2) + "\n", json);
}

// A report that returns false is handed nothing more.
TEST(ArchiveDiff, StopsWhenTheReportSaysSo) {
    Items changed = base;
    changed.erase(changed.begin());
    changed.push_back(unit("CART_", {"A0a"}, 4));
    const TempFile a(FSUwriter::archive_bytes({0, base}));
    const TempFile b(FSUwriter::archive_bytes({0, changed}));
    ASSERT_EQ(diff_archives(a.path(), b.path()).items.size(), 2u);
    int handed = 0;
    diff_archives(a.path(), b.path(), [&](const ItemDiff&) { return ++handed > 1; });
    EXPECT_EQ(handed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveDiffTable,
    ::testing::Values(
        DiffCase{"same", [](Items&) {}, {}, true},
        DiffCase{"added",
                 [](Items& i) { i.push_back(unit("CART_", {"A0a"}, 4)); },
                 {"added #4 CART"},
                 false},
        DiffCase{"removed", [](Items& i) { i.erase(i.begin() + 1); }, {"removed #2 SCOUT"}, false},
        DiffCase{"renamed",
                 [](Items& i) { i[1].name = "SPY__"; },
                 {"renamed #2 SCOUT -> #2 SPY"},
                 false},
        DiffCase{"moved",
                 [](Items& i) { std::rotate(i.begin(), i.begin() + 1, i.end()); },
                 {"moved #1 TANK -> #3"},
                 false},
        DiffCase{"repacked_only",
                 [](Items& i) { i[0].images[0] = repacked("A0a", 0, 1); },
                 {"repacked #1 TANK image #1 A0a (drawn the same)"},
                 true},
        // Image 1 of seed 1 lies at x = 5, y = 1; its pixel at column 1 of row 0 changes.
        DiffCase{"pixel_changed",
                 [](Items& i) { i[0].images[1] = FSUwriter::image("B0a", picture(1, 1, 1)); },
                 {"changed #1 TANK image #2 B0a: 1 pixel in x 6..7, y 1..2"},
                 false},
        DiffCase{"standing_image_dropped",
                 [](Items& i) { i[0].images.pop_back(); },
                 {"changed #1 TANK: image_count 5 -> 4, has_stand 1 -> 0, stand_first 4 -> 0, "
                  "stand_count 1 -> 0",
                  "removed #1 TANK image #5 F0a"},
                 false},
        DiffCase{"same_name_twice",
                 [](Items& i) { i.insert(i.begin() + 2, unit("SCOUT", {"A0a"}, 5)); },
                 {"added #3 SCOUT"},
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every item of A has its partner in B (or -1), the same items too, as the viewer follows them.
TEST(ArchiveDiff, PairsEveryItemOfA) {
    const struct {
        const char* name;
        std::function<void(Items&)> change;
        std::vector<int32_t> partners;
    } cases[] = {
        {"same", [](Items&) {}, {0, 1, 2}},
        {"moved", [](Items& i) { std::rotate(i.begin(), i.begin() + 1, i.end()); }, {2, 0, 1}},
        {"removed", [](Items& i) { i.erase(i.begin() + 1); }, {0, -1, 1}},
        {"renamed", [](Items& i) { i[1].name = "SPY__"; }, {0, 1, 2}},
        {"same_name_twice",
         [](Items& i) { i.insert(i.begin() + 1, unit("SCOUT", {"A0a"}, 5)); },
         {0, 1, 3}},
    };
    ASSERT_EQ(base.size(), 3u);
    for (const auto& c : cases) {
        Items changed = base;
        c.change(changed);
        const TempFile a(FSUwriter::archive_bytes({0, base}));
        const TempFile b(FSUwriter::archive_bytes({0, changed}));
        EXPECT_EQ(diff_archives(a.path(), b.path()).partners, c.partners) << c.name;
    }
}

// The mask marks exactly the pixel the diff counts, at its item coordinates.
TEST(ArchiveDiff, ChangedPixelsMarksThePixelThatDiffers) {
    Items changed = base;
    changed[0].images[1] = FSUwriter::image("B0a", picture(1, 1, 1));
    const TempFile a(FSUwriter::archive_bytes({0, base}));
    const TempFile b(FSUwriter::archive_bytes({0, changed}));
    FSUarchive fsu_a(a.path()), fsu_b(b.path());
    ASSERT_EQ(fsu_a.load_item(0), 0);
    ASSERT_EQ(fsu_b.load_item(0), 0);
    const PixelMask mask = changed_pixels(fsu_a, fsu_b, 1, "B");
    EXPECT_EQ(mask.pixels, 1);
    EXPECT_TRUE(mask.differs(6, 1));
    EXPECT_FALSE(mask.differs(5, 1));
    EXPECT_FALSE(mask.differs(mask.frame.x_max, 1)); // outside the frame
    EXPECT_EQ(changed_pixels(fsu_a, fsu_b, 0, "B").pixels, 0);
    try {
        changed_pixels(fsu_a, fsu_b, 1, "\"B\": item #1", 4);
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message().rfind("Cannot compare \"B\": item #1 is too large", 0), 0u)
            << error.Message();
    }
}

// An item too large to draw is named in the file where it is large: A's here, whose first item
// gains an image far from the others (before, B's file was named whatever side it was).
TEST(ArchiveDiff, TooLargeToDrawNamesTheFileWhereTheItemIsLarge) {
    Items large = base;
    large[0].images[1] = FSUwriter::image("B0a", FSUwriter::sprite(900, 900, 4, 4,
                                                                   std::vector<uint8_t>(16, 9)));
    const TempFile a(FSUwriter::archive_bytes({0, large}));
    const TempFile b(FSUwriter::archive_bytes({0, base}));
    for (const auto& [first, second, named] :
         {std::tuple(a.path(), b.path(), a.path()), std::tuple(b.path(), a.path(), a.path())}) {
        try {
            diff_archives(first, second, 100000);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message().rfind("Cannot compare \"" + named + "\": item #1 is too large",
                                            0),
                      0u)
                << error.Message();
        }
    }
}

TEST(ArchiveDiff, ADamagedArchiveIsNamed) {
    const TempFile a(FSUwriter::archive_bytes({0, base}));
    std::vector<uint8_t> bytes = FSUwriter::archive_bytes({0, base});
    bytes.resize(bytes.size() - 3); // the last packed image runs past the end
    const TempFile b(bytes);
    for (const auto& [first, second] :
         {std::pair(a.path(), b.path()), std::pair(b.path(), a.path())}) {
        try {
            diff_archives(first, second);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_NE(error.Message().find(b.path()), std::string::npos) << error.Message();
        }
    }
}

} // namespace
