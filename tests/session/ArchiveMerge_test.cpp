// The merge of mods into their base: a table of mods made from one base by the writer (disjoint
// changes, the same change twice, conflicts of each kind with and without a preferred mod), each
// with the archive it must give, read back and compared image by image in its packed bytes and
// loaded by the reader, or with its conflicts and nothing written; damaged input named.
#include "ArchiveMerge.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "FSUbuilder.h"
#include "ModFixtures.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

using Change = std::function<void(Items&)>;

// The change is built now and run later on a copy of the base, so the numbers are captured by
// value. The image keeps the name it has at that time, and `image` also picks the drawing:
// set_image(0, 2, 1, 1) puts picture(2, 1, 1) in place of image 2 of item 0. Two mods that differ
// only in `changed` give the same image two different contents.
Change set_image(size_t item, size_t image, int seed, int changed) {
    return [=](Items& items) {
        const std::string name = items[item].images[image].name;
        items[item].images[image] = FSUwriter::image(name, picture(image, seed, changed));
    };
}
// Runs `a` before `b` on the same items, so two adds end up in the order given, and an index in
// `b` counts the items as `a` left them.
Change both(Change a, Change b) {
    return [=](Items& items) {
        a(items);
        b(items);
    };
}
// The name is the same for each seed, so two mods that add "CART_" with seeds 4 and 5 collide,
// while the same seed twice gives one and the same unit.
Change add(const std::string& name, int seed) {
    return [=](Items& items) { items.push_back(unit(name, {"A0a", "A1a"}, seed)); };
}
// The items after the removed one move down by one, so in a `both` this shifts the indexes of
// whatever follows it.
Change remove_item(size_t item) {
    return [=](Items& items) { items.erase(items.begin() + ptrdiff_t(item)); };
}
// As a mod it stands for a copy of the base; as the expected change it says that the merge must
// give the base back.
Change none() {
    return [](Items&) {};
}

// One row of the table. `prefer` is 0 for no preferred mod, else the number of the mod counted
// from 1: with 2 the second mod's image wins. `taken` is how many entries the result must list as
// taken; the same change made by two mods counts once. When `conflicts` is not 0, `expected` is
// never applied, so those rows hold none() there.
struct MergeCase {
    const char* name;
    std::vector<Change> mods;
    int prefer;
    Change expected; // applied to the base: what the merge must give
    size_t conflicts;
    size_t taken;
};

// GoogleTest finds this by the argument's type and prints the case's name on a failure; without it
// the struct would be shown as raw bytes.
void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << c.name;
}

class ArchiveMergeTable : public ::testing::TestWithParam<MergeCase> {};

// Writes the base and each mod to its own file, merges them by path, and then takes one of two
// ways: a row with conflicts must leave no bytes, any other row is compared with the base after
// `expected` has been applied to it.
TEST_P(ArchiveMergeTable, GivesTheArchiveItMustOrItsConflicts) {
    const MergeCase& c = GetParam();
    const TempFile base_file(FSUwriter::archive_bytes({0, base}));
    // The merge is given paths only, so the files are held here until the test ends; the pointers
    // let the vector grow without moving a TempFile.
    std::vector<std::unique_ptr<TempFile>> mod_files;
    std::vector<std::string> mod_paths;
    for (const Change& change : c.mods) {
        Items mod = base;
        change(mod);
        mod_files.push_back(std::make_unique<TempFile>(FSUwriter::archive_bytes({0, mod})));
        mod_paths.push_back(mod_files.back()->path());
    }
    const MergeResult result = merge_archives(base_file.path(), mod_paths, c.prefer);
    EXPECT_EQ(result.conflicts.size(), c.conflicts) << ::testing::PrintToString(result.conflicts);
    EXPECT_EQ(result.taken.size(), c.taken) << ::testing::PrintToString(result.taken);
    // The counts above are checked for both kinds of row. With a conflict there is no archive to
    // read back, so the row ends here.
    if (c.conflicts > 0) {
        EXPECT_TRUE(result.bytes().empty());
        return;
    }
    Items expected = base;
    c.expected(expected);
    // Read back with the images still packed, so the loop below compares stored bytes, not
    // drawings: an image packed anew to the same drawing would fail.
    const FSUwriter::Archive got = FSUbuilder::read_packed(result.bytes(), "test");
    // This must be an ASSERT, as is the image count below: the loops index `got` by the expected
    // sizes and would run past its end if it held fewer.
    ASSERT_EQ(got.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got.items[i].name, expected[i].name) << i;
        ASSERT_EQ(got.items[i].images.size(), expected[i].images.size()) << i;
        for (size_t k = 0; k < expected[i].images.size(); ++k)
            EXPECT_EQ(got.items[i].images[k].packed, expected[i].images[k].packed) << i << "/" << k;
    }
    // Equal packed bytes do not show that the archive around them can be used, so the reader opens
    // it from disk and loads each item; 0 is its answer for success.
    const TempFile merged(result.bytes());
    FSUarchive reader(merged.path());
    for (int32_t i = 0; i < reader.item_count; ++i)
        EXPECT_EQ(reader.load_item(i), 0) << i;
}

// The last argument makes each test's name from its row, so the names must differ from one another
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveMergeTable,
    ::testing::Values(
        MergeCase{"nothing_changed", {none(), none()}, 0, none(), 0, 0},
        MergeCase{"disjoint_items",
                  {set_image(0, 0, 1, 1), set_image(1, 1, 2, 1)},
                  0,
                  both(set_image(0, 0, 1, 1), set_image(1, 1, 2, 1)),
                  0,
                  2},
        MergeCase{"disjoint_images_of_one_item",
                  {set_image(0, 0, 1, 1), set_image(0, 2, 1, 1)},
                  0,
                  both(set_image(0, 0, 1, 1), set_image(0, 2, 1, 1)),
                  0,
                  2},
        MergeCase{"the_same_change_twice",
                  {set_image(0, 0, 1, 1), set_image(0, 0, 1, 1)},
                  0,
                  set_image(0, 0, 1, 1),
                  0,
                  1},
        MergeCase{"one_image_changed_two_ways",
                  {set_image(0, 0, 1, 1), set_image(0, 0, 1, 2)},
                  0,
                  none(),
                  1,
                  0},
        MergeCase{"one_image_changed_two_ways_second_preferred",
                  {set_image(0, 0, 1, 1), set_image(0, 0, 1, 2)},
                  2,
                  set_image(0, 0, 1, 2),
                  0,
                  1},
        MergeCase{"added_twice_differently", {add("CART_", 4), add("CART_", 5)}, 0, none(), 1, 0},
        MergeCase{"added_twice_differently_first_preferred",
                  {add("CART_", 4), add("CART_", 5)},
                  1,
                  add("CART_", 4),
                  0,
                  1},
        MergeCase{
            "added_twice_alike", {add("CART_", 4), add("CART_", 4)}, 0, add("CART_", 4), 0, 1},
        MergeCase{"added_in_the_mods_order",
                  {add("CART_", 4), add("JEEP_", 5)},
                  0,
                  both(add("CART_", 4), add("JEEP_", 5)),
                  0,
                  2},
        MergeCase{"removed_by_one_changed_by_other",
                  {remove_item(1), set_image(1, 0, 2, 1)},
                  0,
                  none(),
                  1,
                  0},
        MergeCase{"removed_by_one_changed_by_other_remover_preferred",
                  {remove_item(1), set_image(1, 0, 2, 1)},
                  1,
                  remove_item(1),
                  0,
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveMerge, ADamagedModIsNamed) {
    const TempFile good(FSUwriter::archive_bytes({0, base}));
    std::vector<uint8_t> bytes = FSUwriter::archive_bytes({0, base});
    // Three bytes less cut into the end of the archive while its start stays as written.
    bytes.resize(bytes.size() - 3);
    const TempFile bad(bytes);
    try {
        // The undamaged file serves as both the base and the first mod, so the damaged one is the
        // only input that can raise the error.
        merge_archives(good.path(), {good.path(), bad.path()});
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find(bad.path()), std::string::npos) << error.Message();
    }
}

} // namespace
