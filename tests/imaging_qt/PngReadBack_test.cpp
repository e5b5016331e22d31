// PNG files and sprite sheets read back by a real PNG reader (Qt's): 8-bit indexed, the same
// size and pixel indices as drawn, the BMP export's colours with entry 254 transparent and the
// shadow entry as set; the PNG of each image matches its BMP index for index once the reserved
// entries are read as the BMP's background and shadow; the sheet's cells are the PNG exports.
#include "ExportNames.h"
#include "ImagingFixtures.h"
#include "PngWriter.h"
#include "Session.h"
#include "SpriteSheet.h"

#include <QImage>
#include <gtest/gtest.h>

#include <random>

namespace {

QImage read(const std::string& path) {
    return QImage(QString::fromStdString(path));
}

// A unit of 3 azimuths x 2 frames and 3 standing images of the made-up sprites.
FSUwriter::Item sample_unit() {
    std::mt19937 random(3);
    SampleUnits::Unit unit = SampleUnits::unit(1, 3, 2, random);
    return unit.item;
}

} // namespace

struct Shadow {
    int32_t alpha;
};

class PngReadBack : public ::testing::TestWithParam<Shadow> {};

TEST_P(PngReadBack, IndicesColoursAndAlphaAsWritten) {
    const int32_t alpha = GetParam().alpha;
    const UnitsPal pal = sample_palette(1.3);
    TBitmap bitmap;
    pal.apply(&bitmap);
    bitmap.SetWidth(37);
    bitmap.SetHeight(11);
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 37; ++c)
            bitmap.ScanLine(r)[c] = uint8_t(r * 31 + c * 7);
    TempDir dir;
    const PngWriter writer(pal, 140, alpha);
    writer.save(bitmap, dir / "A01.png");

    const QImage image = read(dir / "A01.png");
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.width(), 37);
    ASSERT_EQ(image.height(), 11);
    ASSERT_EQ(image.colorCount(), 256);
    const auto& bmp = bitmap.ColorTable();
    for (int n = 0; n < 256; ++n) {
        const PALETTEENTRY& e = bmp[n];
        QRgb expected = qRgb(e.red, e.green, e.blue);
        if (n == 254) expected = qRgba(e.red, e.green, e.blue, 0);
        if (n == 253)
            expected = alpha >= 255 ? qRgb(bmp[140].red, bmp[140].green, bmp[140].blue)
                                    : qRgba(0, 0, 0, alpha);
        ASSERT_EQ(image.color(n), expected) << n;
    }
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 37; ++c)
            ASSERT_EQ(image.pixelIndex(c, r), bitmap.ScanLine(r)[c]) << r << "," << c;
}

INSTANTIATE_TEST_SUITE_P(Alpha, PngReadBack,
                         ::testing::Values(Shadow{255}, Shadow{128}, Shadow{0}));

// Every image exported both ways: where the PNG holds 254 the BMP holds the background, where
// it holds 253 the BMP holds the shadow, everywhere else the same index; the colours agree.
TEST(PngReadBack, PngMatchesTheBmpExportOfEachImage) {
    for (const int32_t zoom : {0, 1}) {
        LoadedItem loaded({sample_unit()});
        Session session;
        session.adopt_palette(std::make_unique<UnitsPal>(sample_palette(1.6)));
        session.adopt_archive(std::move(loaded.fsu));
        session.settings.zoom = zoom;
        TempDir dir;
        const std::vector<std::string> bmp_paths =
            session.plan_export(session.proposed_export_path(dir.str()));
        const std::vector<std::string> png_paths = session.plan_export(
            session.proposed_export_path(dir.str(), ExportFormat::png), ExportFormat::png);
        ASSERT_EQ(png_paths.size(), bmp_paths.size());
        ASSERT_EQ(session.write_export(bmp_paths, ExportFormat::bmp), -1);
        ASSERT_EQ(session.write_export(png_paths, ExportFormat::png), -1);

        for (size_t i = 0; i < bmp_paths.size(); ++i) {
            ASSERT_EQ(png_paths[i].substr(0, png_paths[i].size() - 4),
                      bmp_paths[i].substr(0, bmp_paths[i].size() - 4));
            const QImage bmp = read(bmp_paths[i]), png = read(png_paths[i]);
            ASSERT_EQ(png.format(), QImage::Format_Indexed8);
            ASSERT_EQ(png.size(), bmp.size());
            int transparent = 0, shadow = 0;
            for (int y = 0; y < png.height(); ++y)
                for (int x = 0; x < png.width(); ++x) {
                    const int p = png.pixelIndex(x, y), b = bmp.pixelIndex(x, y);
                    transparent += p == 254;
                    shadow += p == 253;
                    ASSERT_EQ(p == 254 ? 144 : p == 253 ? 136 : p, b) << i << " " << x << "," << y;
                    ASSERT_EQ(qAlpha(png.pixel(x, y)), p == 254 ? 0 : 255);
                }
            EXPECT_GT(transparent, 0) << i;
            EXPECT_GT(shadow, 0) << i;
            for (int n = 0; n < 256; ++n)
                if (n != 253 && n != 254) {
                    ASSERT_EQ(png.color(n), bmp.color(n)) << n;
                }
            EXPECT_EQ(png.color(253), bmp.color(136));
        }
    }
}

// The sheet read by Qt, cut by the layout's rectangles, gives the PNG export of each image.
TEST(PngReadBack, SheetCellsAreThePngExports) {
    LoadedItem loaded({sample_unit()});
    FSUarchive& fsu = *loaded.fsu;
    const UnitsPal pal = sample_palette(1.0);
    TempDir dir;
    SpriteSheet sheet(fsu, pal, {1, 136, 100, 1, false});
    ASSERT_EQ(sheet.render(), 0);
    sheet.write(dir / "U001.png", dir / "U001.json", "U001", 0);
    const QImage image = read(dir / "U001.png");
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.width(), sheet.layout().width);
    EXPECT_EQ(image.color(253), qRgba(0, 0, 0, 100));

    Session session;
    session.adopt_palette(std::make_unique<UnitsPal>(pal));
    session.adopt_archive(std::move(loaded.fsu));
    session.settings.zoom = 1;
    session.shadow_alpha = 100;
    TempDir singles;
    const std::vector<std::string> paths = session.plan_export(
        session.proposed_export_path(singles.str(), ExportFormat::png), ExportFormat::png);
    ASSERT_EQ(session.write_export(paths, ExportFormat::png), -1);
    for (const SheetCell& cell : sheet.layout().cells) {
        const QImage one = read(paths[size_t(cell.index)]);
        ASSERT_EQ(one.size(), QSize(cell.rect.width, cell.rect.height));
        ASSERT_EQ(image.copy(cell.rect.x, cell.rect.y, cell.rect.width, cell.rect.height), one)
            << cell.index;
    }
}
