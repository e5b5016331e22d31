// The picture control: it paints its bitmap pixel for pixel at its top-left corner in the
// bitmap's own colours, the window's background beside it, and on a screen of two device pixels
// per pixel every bitmap pixel as a 2 x 2 block of its colour, never smoothed.
#include "PictureBox.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A 40 x 30 control holding a 23 x 11 bitmap: a pattern of indices whose colours stand apart.
class PictureTest : public ::testing::Test {
public:
    void SetUp() override {
        box = std::make_unique<PictureBox>(nullptr);
        box->resize(40, 30);
        TBitmap& bitmap = box->Bitmap();
        bitmap.SetPixelFormat(pf8bit);
        auto palette = bitmap.ReleasePalette();
        for (int i = 0; i < 256; ++i)
            palette->entries[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
        bitmap.SetPalette(std::move(palette));
        bitmap.SetWidth(23); // odd: the rows are padded inside the bitmap
        bitmap.SetHeight(11);
        // Rows 0 and 6 hold one index each, as rows of background do.
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 23; ++x)
                bitmap.ScanLine(y)[x] =
                    y % 6 == 0 ? uint8_t(y + 1) : uint8_t((x * 37 + y * 11) % 256);
        box->Repaint();
    }

    QRgb colour(int x, int y) {
        const TBitmap& bitmap = box->Bitmap();
        const PALETTEENTRY& c = bitmap.ColorTable()[bitmap.ScanLine(y)[x]];
        return qRgb(c.red, c.green, c.blue);
    }

    // The control painted into an image of `scale` device pixels per pixel.
    QImage painted(int scale) {
        QImage out(box->size() * scale, QImage::Format_RGB32);
        out.setDevicePixelRatio(scale);
        out.fill(Qt::magenta);
        box->render(&out);
        return out;
    }

    std::unique_ptr<PictureBox> box;
};

TEST_F(PictureTest, PaintsTheBitmapUnscaledAtTheTopLeftAndTheBackgroundBesideIt) {
    const QImage out = painted(1);
    const QRgb window = box->palette().window().color().rgb();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb want = x < 23 && y < 11 ? colour(x, y) : window;
            ASSERT_EQ(out.pixel(x, y), want) << x << ", " << y;
        }
    // The indexed form keeps the indices and the colour table.
    const QImage indexed = box->picture();
    ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
    EXPECT_EQ(indexed.pixelIndex(5, 7), box->Bitmap().ScanLine(7)[5]);
    EXPECT_EQ(indexed.pixel(5, 7), colour(5, 7));
}

TEST_F(PictureTest, OnADoubleDensityScreenEveryPixelIsABlockOfItsOwnColour) {
    const QImage out = painted(2);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 23; ++x)
            for (int d = 0; d < 4; ++d)
                ASSERT_EQ(out.pixel(2 * x + d % 2, 2 * y + d / 2), colour(x, y)) << x << ", " << y;
}

TEST_F(PictureTest, AChangeShowsAfterRepaintAndAnEmptyBitmapPaintsBackgroundOnly) {
    TBitmap& bitmap = box->Bitmap();
    bitmap.ScanLine(3)[4] = 200;
    auto palette = bitmap.ReleasePalette();
    palette->entries[200] = {1, 2, 3, 0};
    bitmap.SetPalette(std::move(palette));
    box->Repaint();
    EXPECT_EQ(painted(1).pixel(4, 3), qRgb(1, 2, 3));

    bitmap.SetWidth(0);
    box->Repaint();
    const QImage out = painted(1);
    const QRgb window = box->palette().window().color().rgb();
    EXPECT_EQ(out.pixel(0, 0), window);
    EXPECT_EQ(out.pixel(39, 29), window);
}

} // namespace
