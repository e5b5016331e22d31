// UnitsPal: the checks of the two palette files, the gamma curve and the colours a bitmap gets.
#include "Exception.h"
#include "FSarchive.h"
#include "TBitmap.h"
#include "UnitsPal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The entry borrows the vector's storage, so the vector must outlive it. An empty vector still
// gives an entry, with size 0, which is a different case from a missing one.
FSentry entry_of(const std::vector<uint8_t>& bytes) {
    FSentry e{};
    e.data = bytes.data();
    e.size = int32_t(bytes.size());
    return e;
}

// Distinct bytes, including 0x3F and 0xFF, so a scaled or shifted copy shows.
std::vector<uint8_t> file_bytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // The step of 7 shares no factor with 256, so 256 bytes in a row differ before the pattern
    // repeats. From seed 11 come 25 at index 2 and 53 at index 6.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    bytes[0] = 0x3F;
    bytes[1] = 0xFF;
    return bytes;
}

const std::vector<uint8_t> units_bytes = file_bytes(288, 11);
const std::vector<uint8_t> system_bytes = file_bytes(96, 200);

UnitsPal good_palette() {
    const FSentry units = entry_of(units_bytes);
    const FSentry system = entry_of(system_bytes);
    return UnitsPal(&units, &system);
}

// Returns a copy, because the palette that holds the table ends with this call. The copy also lets
// two whole tables be compared with one ==.
std::array<uint8_t, 256> table_at(double g) {
    UnitsPal pal = good_palette();
    pal.set_gamma(g);
    std::array<uint8_t, 256> t;
    std::copy(std::begin(pal.gamma_table), std::end(pal.gamma_table), t.begin());
    return t;
}

} // namespace

struct PaletteFiles {
    const char* what;
    std::optional<size_t> units_size, system_size; // nullopt: the entry is missing
    const char* message;
};

class UnitsPalFiles : public ::testing::TestWithParam<PaletteFiles> {};

// Each case must throw, and its message shows which check came first: missing entries before
// lengths, and UNITS.PAL's length before SYSTEM.PAL's. Sizes 96 and 288, both wrong, therefore
// give the UNITS.PAL message.
TEST_P(UnitsPalFiles, AreCheckedInOrder) {
    const PaletteFiles& c = GetParam();
    const std::vector<uint8_t> units(c.units_size.value_or(0)), system(c.system_size.value_or(0));
    const FSentry u = entry_of(units), s = entry_of(system);
    try {
        UnitsPal pal(c.units_size ? &u : nullptr, c.system_size ? &s : nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.message);
    }
}

const char* const parameter = "Can't load palettes! Invalid parameter.";
const char* const units_length = "Can't load palettes! Invalid UNITS.PAL file length.";
const char* const system_length = "Can't load palettes! Invalid SYSTEM.PAL file length.";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnitsPalFiles,
    ::testing::Values(PaletteFiles{"both missing", {}, {}, parameter},
                      PaletteFiles{"UNITS.PAL missing", {}, 96, parameter},
                      PaletteFiles{"SYSTEM.PAL missing", 288, {}, parameter},
                      PaletteFiles{"SYSTEM.PAL missing, UNITS.PAL bad", 5, {}, parameter},
                      PaletteFiles{"UNITS.PAL 287", 287, 96, units_length},
                      PaletteFiles{"UNITS.PAL 289", 289, 96, units_length},
                      PaletteFiles{"UNITS.PAL empty", 0, 96, units_length},
                      PaletteFiles{"both lengths wrong", 96, 288, units_length},
                      PaletteFiles{"SYSTEM.PAL 97", 288, 97, system_length},
                      PaletteFiles{"SYSTEM.PAL 95", 288, 95, system_length}),
    [](const auto& info) {
        // Test names may hold just letters, digits and underscores, so "UNITS.PAL 287" becomes
        // UNITS_PAL_287. Two descriptions that differ in punctuation alone would collide.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Three bytes make a colour, so the 768 bytes split at 384 = 3 * 128 and 672 = 3 * 224: black for
// entries 0 to 127, UNITS.PAL for 128 to 223, SYSTEM.PAL for 224 to 255.
TEST(UnitsPal, CopiesBothFilesUnchangedAfterBlack) {
    const UnitsPal pal = good_palette();
    for (int i = 0; i < 384; ++i)
        ASSERT_EQ(pal.palette[i], 0) << i;
    for (int i = 0; i < 288; ++i)
        ASSERT_EQ(pal.palette[384 + i], units_bytes[i]) << i;
    for (int i = 0; i < 96; ++i)
        ASSERT_EQ(pal.palette[672 + i], system_bytes[i]) << i;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(pal.gamma_table[i], i) << "gamma 1 is the identity";
}

// values[k] is the table entry at telling_indices[k], so both arrays must keep the same length and
// order. Index 64 is the fifth, and its values in the four columns are 64, 67, 85 and 134.
struct GammaColumn {
    double gamma;
    std::array<int, 11> values; // at the indices below
};

const std::array<int, 11> telling_indices = {0, 1, 16, 32, 64, 96, 128, 160, 192, 224, 255};

class GammaTable : public ::testing::TestWithParam<GammaColumn> {};

TEST_P(GammaTable, HasTheTellingEntries) {
    const auto table = table_at(GetParam().gamma);
    for (size_t k = 0; k < telling_indices.size(); ++k)
        EXPECT_EQ(table[telling_indices[k]], GetParam().values[k]) << "i = " << telling_indices[k];
}

INSTANTIATE_TEST_SUITE_P(
    Columns, GammaTable,
    ::testing::Values(GammaColumn{1.00, {0, 1, 16, 32, 64, 96, 128, 160, 192, 224, 255}},
                      GammaColumn{1.05, {0, 1, 16, 33, 67, 100, 132, 164, 195, 225, 255}},
                      GammaColumn{1.30, {0, 1, 21, 43, 85, 123, 157, 187, 213, 235, 255}},
                      GammaColumn{2.00, {0, 2, 35, 70, 134, 188, 227, 252, 255, 255, 255}}));

TEST(GammaTable, AtTwoEveryEntryFrom166IsFull) {
    const auto table = table_at(2.0);
    EXPECT_EQ(table[165], 254);
    for (int i = 166; i < 256; ++i)
        EXPECT_EQ(table[i], 255) << i;
}

// Each outside value must give the whole table of the limit it is held to. NaN compares false with
// everything, so a plain range check does not catch it by itself; it has to end at 1.
TEST(GammaTable, ValuesOutsideOneToTwoAreClamped) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double given, used;
    } cases[] = {{0.5, 1}, {-3, 1}, {-inf, 1}, {std::nan(""), 1}, {3, 2}, {2.0001, 2}, {inf, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(table_at(c.given), table_at(c.used)) << c.given;
}

// Positions 0 to 20 give gammas 1.00 to 2.00 in steps of 0.05. Equal neighbours are allowed, since
// at gamma 2 the entries from 166 up are all 255.
TEST(GammaTable, EveryBarPositionGivesARisingTableThatNeverDarkens) {
    for (int position = 0; position <= 20; ++position) {
        const auto table = table_at(1 + 0.05 * position);
        EXPECT_EQ(table[0], 0);
        EXPECT_EQ(table[255], 255);
        for (int i = 1; i < 256; ++i) {
            ASSERT_GE(table[i], table[i - 1]) << "position " << position << ", i " << i;
            ASSERT_GE(table[i], i) << "position " << position;
        }
    }
}

TEST(UnitsPalApply, GivesTheBitmapThePaletteThroughTheGamma) {
    UnitsPal pal = good_palette();
    TBitmap bitmap;
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    // Row 1, column 2 is the last pixel of the 3 x 2 image. Its index has to survive apply, which
    // changes colours and not pixels.
    bitmap.ScanLine(1)[2] = 130;
    bitmap.SetIgnorePalette(true);

    for (double g : {1.0, 1.3, 2.0}) {
        SCOPED_TRACE(g);
        pal.set_gamma(g);
        // Cleared in each round so that a true value afterwards comes from this round's apply.
        bitmap.SetPaletteModified(false);
        ASSERT_EQ(pal.apply(&bitmap), 0);
        EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
        EXPECT_FALSE(bitmap.IgnorePalette());
        EXPECT_TRUE(bitmap.PaletteModified());
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(bitmap.Height(), 2);
        EXPECT_EQ(bitmap.ScanLine(1)[2], 130);

        const auto& colours = bitmap.ColorTable();
        for (int n = 0; n < 128; ++n)
            ASSERT_EQ(colours[n], PALETTEENTRY{}) << n;
        // Entry 130: the third UNITS.PAL colour; entry 224: the first SYSTEM.PAL colour.
        EXPECT_EQ(colours[130],
                  (PALETTEENTRY{pal.gamma_table[units_bytes[6]], pal.gamma_table[units_bytes[7]],
                                pal.gamma_table[units_bytes[8]], 0}));
        EXPECT_EQ(colours[224],
                  (PALETTEENTRY{pal.gamma_table[system_bytes[0]], pal.gamma_table[system_bytes[1]],
                                pal.gamma_table[system_bytes[2]], 0}));
        // Entry n takes red, green and blue from palette bytes 3n, 3n + 1 and 3n + 2, each looked
        // up in the gamma table. For n = 130 these are bytes 390 to 392, which are bytes 6 to 8 of
        // UNITS.PAL.
        for (int n = 128; n < 256; ++n) {
            ASSERT_EQ(colours[n].red, pal.gamma_table[pal.palette[3 * n]]) << n;
            ASSERT_EQ(colours[n].green, pal.gamma_table[pal.palette[3 * n + 1]]) << n;
            ASSERT_EQ(colours[n].blue, pal.gamma_table[pal.palette[3 * n + 2]]) << n;
            ASSERT_EQ(colours[n].flags, 0) << n;
        }
    }
}

// At gamma 1 the table changes nothing, so the raw bytes must come out. Bytes taken as 6-bit
// values and scaled by 4 would turn 63 into 252.
TEST(UnitsPalApply, TakesPaletteBytesAsFullIntensities) {
    const UnitsPal pal = good_palette(); // gamma 1
    TBitmap bitmap;
    pal.apply(&bitmap);
    // The first UNITS.PAL colour begins 0x3F, 0xFF: nothing is multiplied by 4.
    EXPECT_EQ(bitmap.ColorTable()[128].red, 63);
    EXPECT_EQ(bitmap.ColorTable()[128].green, 255);
    EXPECT_EQ(bitmap.ColorTable()[224].red, 63);
    EXPECT_EQ(bitmap.ColorTable()[224].green, 255);
}

// A null bitmap is reported by the return value 1, where success gives 0.
TEST(UnitsPalApply, WithoutABitmapDoesNothing) {
    EXPECT_EQ(good_palette().apply(nullptr), 1);
}
