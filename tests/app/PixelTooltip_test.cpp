// The pixel tooltip: column and row in the item's coordinates, the palette index and its colour
// through the gamma, and the kind, over sprite, shadow and background pixels, at every zoom and
// view scale and centred; nothing outside the item's frame or without an item.
#include "ExtrasTest.h"

#include "PictureView.h"
#include "PixelProbe.h"
#include "PixelTooltip.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

#include <tuple>

namespace {

// Checks the tooltip's text against a string rebuilt independently from the window's bitmap, its
// colour table and probe_pixel. The parameters are zoom, view scale and centring, in that order.
// For each combination the test maps every item pixel to a point in the view and compares text_at
// there with expected(). The plain ExtrasTest cases below drive the tooltip by mouse events
// instead, and check the one case where the reported index differs from the bitmap's.
class PixelTooltipTest : public ExtrasTest,
                         public ::testing::WithParamInterface<std::tuple<bool, int, bool>> {
public:
    QString expected(int x, int y) const {
        const int zoom = form->CBzoom->isChecked() ? 2 : 1;
        TBitmap& bitmap = form->img->Bitmap();
        // With the zoom box checked each item pixel covers two bitmap pixels each way, so item
        // pixel (3, 2) is read at (6, 4). The view scale has no part here, as it enlarges only
        // what is painted.
        const uint8_t index = bitmap.ScanLine(y * zoom)[x * zoom];
        const PALETTEENTRY& c = bitmap.ColorTable()[index];
        const PixelProbe probe = probe_pixel(*form->fsu, 0, x, y);
        const char* kind = probe.kind == PixelKind::sprite   ? "sprite pixel"
                           : probe.kind == PixelKind::shadow ? "shadow pixel"
                                                             : "background";
        // The hex colour is padded to six digits, so red 10, green 0, blue 255 gives 0A00FF. Only
        // that part is upper-cased; the words keep their case.
        return QStringLiteral("column %1, row %2\nindex %3, RGB %4 %5 %6, #%7\n%8")
            .arg(form->fsu->x_min + x)
            .arg(form->fsu->y_min + y)
            .arg(index)
            .arg(c.red)
            .arg(c.green)
            .arg(c.blue)
            .arg(QStringLiteral("%1")
                     .arg((c.red << 16) | (c.green << 8) | c.blue, 6, 16, QLatin1Char('0'))
                     .toUpper())
            .arg(QLatin1String(kind));
    }
};

TEST_P(PixelTooltipTest, TellsEachPixelOfTheFrameWhereverTheViewPutsIt) {
    const auto [zoom, scale, centred] = GetParam();
    TMForm& f = launch();
    f.TBgma->setValue(15);
    f.CBzoom->setChecked(zoom);
    PictureView& view = extras().view();
    view.set_scale(scale);
    view.set_centred(centred);
    // Read after zoom, scale and centring are set, since the points below are all measured from
    // this rectangle.
    const QRect at = view.target();
    const int zs = zoom ? 2 : 1;
    const int width = f.fsu->x_max - f.fsu->x_min, height = f.fsu->y_max - f.fsu->y_min;
    ASSERT_EQ(at.size(), QSize(width, height) * zs * scale);
    int kinds[3] = {};
    // At zoom 2 and scale 2 a block is 4 wide, so item column 3 is probed at 3 * 4 + 2 = 14 from
    // the left edge.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The middle of the block the item pixel is painted as.
            const QPoint point = at.topLeft() + QPoint((x * zs * scale) + zs * scale / 2,
                                                       (y * zs * scale) + zs * scale / 2);
            ASSERT_EQ(extras().pixel_tooltip().text_at(point), expected(x, y)) << x << ", " << y;
            ++kinds[int(probe_pixel(*f.fsu, 0, x, y).kind)];
        }
    // Without these counts the loop would also pass on a frame that lacks one of the three kinds.
    EXPECT_GT(kinds[int(PixelKind::background)], 0);
    EXPECT_GT(kinds[int(PixelKind::shadow)], 0);
    EXPECT_GT(kinds[int(PixelKind::sprite)], 0);
    // Outside the frame: nothing.
    EXPECT_TRUE(extras().pixel_tooltip().text_at(at.bottomRight() + QPoint(1, 1)).isEmpty());
    EXPECT_TRUE(extras().pixel_tooltip().text_at(at.topLeft() - QPoint(1, 1)).isEmpty());
}

// Zoom, scale and centring are each tried alone, then all three together.
INSTANTIATE_TEST_SUITE_P(Views, PixelTooltipTest,
                         ::testing::Values(std::tuple{false, 1, false}, std::tuple{true, 1, false},
                                           std::tuple{false, 3, false}, std::tuple{true, 2, true},
                                           std::tuple{false, 1, true}));

TEST_F(ExtrasTest, TooltipShowsItsTextAsTheMouseMovesAndNothingWithoutAnItem) {
    TMForm& f = launch(false);
    QTest::mouseMove(f.img, QPoint(3, 3));
    EXPECT_TRUE(extras().pixel_tooltip().text().isEmpty());
    ui.files.push_back(qpath("UNITS.FSU"));
    f.MMopen->trigger();
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 1), f.img->mapToGlobal(QPointF(2, 1)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent straight to the picture, so the handler has run by the time the text is read. Point (2,
    // 1) reads as column 12, row 21 because the item's x_min and y_min are added.
    QApplication::sendEvent(f.img, &move);
    EXPECT_TRUE(extras().pixel_tooltip().text().startsWith(QStringLiteral("column 12, row 21\n")))
        << extras().pixel_tooltip().text().toStdString();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.img, &leave);
    EXPECT_TRUE(extras().pixel_tooltip().text().isEmpty());
}

TEST_F(ExtrasTest, UnderTheCheckerboardTheBackgroundIsTheChosenIndex) {
    TMForm& f = launch();
    extras().view().set_checker(true);
    const QString text = extras().pixel_tooltip().text_at(QPoint(0, 0) + QPoint(1, 1));
    EXPECT_TRUE(text.contains(QStringLiteral("index 144,"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("background")));
    // The bitmap still holds 254 at this pixel, so the 144 in the text cannot have been read from
    // it.
    EXPECT_EQ(f.img->Bitmap().ScanLine(1)[1], 254);
}

} // namespace
