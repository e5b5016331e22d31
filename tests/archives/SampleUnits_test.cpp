// The made-up units of the benchmarks and demo data: each loads with the grouping of a real unit
// (azimuths x frames moving images, then one standing image per azimuth) and no two of its
// images share a name, so an export of it writes one file per image.
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "SampleUnits.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

class SampleUnitGrouping : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(SampleUnitGrouping, LoadsAsMovingFramesThenStandingImages) {
    const auto [azimuths, frames] = GetParam();
    std::mt19937 random(3);
    SampleUnits::Unit unit = SampleUnits::unit(5, azimuths, frames, random);
    TempFile file(FSUwriter::archive_bytes({0, {unit.item}}));
    FSUarchive archive(file.wide().c_str());
    ASSERT_EQ(archive.load_item(0), 0);

    ASSERT_EQ(archive.image_count, azimuths * frames + azimuths);
    EXPECT_EQ(archive.has_stand, 1);
    EXPECT_EQ(archive.stand_first, azimuths * frames);
    EXPECT_EQ(archive.stand_count, azimuths);
    EXPECT_EQ(archive.azimuth_count, frames > 0 ? azimuths : 0);
    EXPECT_EQ(archive.frame_count, frames);
    EXPECT_EQ(archive.slope_count, 0);
    std::set<std::string> names;
    for (int32_t i = 0; i < archive.image_count; ++i)
        names.insert(archive.images[i].name);
    EXPECT_EQ(names.size(), static_cast<size_t>(archive.image_count));
}

INSTANTIATE_TEST_SUITE_P(Shapes, SampleUnitGrouping,
                         ::testing::Values(std::tuple{8, 8}, std::tuple{8, 24}, std::tuple{16, 36},
                                           std::tuple{1, 1}, std::tuple{6, 0}));

TEST(SampleUnitLimits, MoreAzimuthsOrFramesThanNamesCarryAreRefused) {
    std::mt19937 random(3);
    EXPECT_THROW(SampleUnits::unit(0, 17, 8, random), std::invalid_argument);
    EXPECT_THROW(SampleUnits::unit(0, 8, 37, random), std::invalid_argument);
}

} // namespace
