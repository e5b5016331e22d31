// A saved bitmap read back by a real BMP reader (Qt's): the same size, the same pixel indices and
// the same 256 colours, for widths that need row padding and for a palette set by UnitsPal.
#include "FSarchive.h"
#include "TBitmap.h"
#include "TestFiles.h"
#include "UnitsPal.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Size {
    int32_t width, height;
};

class BmpReadBack : public ::testing::TestWithParam<Size> {
protected:
    TempDir scratch{"bmpread"};
    const fs::path dir = scratch.path();
};

// A palette whose every colour differs, seen through gamma 1.3.
std::unique_ptr<UnitsPal> test_palette() {
    std::vector<uint8_t> units(288), system(96);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = uint8_t(i * 37 + 5);
    for (size_t i = 0; i < system.size(); ++i)
        system[i] = uint8_t(i * 11 + 200);
    FSentry u{}, s{};
    u.data = units.data();
    u.size = 288;
    s.data = system.data();
    s.size = 96;
    auto pal = std::make_unique<UnitsPal>(&u, &s);
    pal->set_gamma(1.3);
    return pal;
}

} // namespace

TEST_P(BmpReadBack, GivesIdenticalPixelsAndColours) {
    const auto [width, height] = GetParam();
    TBitmap bitmap;
    ASSERT_EQ(test_palette()->apply(&bitmap), 0);
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            bitmap.ScanLine(r)[c] = uint8_t(r * 31 + c * 7);
    const fs::path path = dir / "A01.bmp";
    bitmap.SaveToFile(path.string());

    const QImage image(QString::fromStdString(path.string()));
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
    ASSERT_EQ(image.colorCount(), 256);
    for (int n = 0; n < 256; ++n) {
        const PALETTEENTRY& e = bitmap.ColorTable()[n];
        ASSERT_EQ(image.color(n), qRgb(e.red, e.green, e.blue)) << n;
    }
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            ASSERT_EQ(image.pixelIndex(c, r), bitmap.ScanLine(r)[c]) << r << "," << c;
}

INSTANTIATE_TEST_SUITE_P(Sizes, BmpReadBack,
                         ::testing::Values(Size{1, 1}, Size{5, 3}, Size{6, 2}, Size{7, 9},
                                           Size{64, 64}, Size{293, 320}));
