// "View > Palette": the 256 colours as the picture shows them through the gamma, following its
// changes; the marked entries; hovering names a colour; a click marks every pixel of that index
// in the picture (and only those), a second click or closing the window takes the mark away.
#include "ExtrasTest.h"

#include "PaletteWindow.h"
#include "ViewMenu.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

namespace {

class PaletteTest : public ExtrasTest {
public:
    PaletteWindow& open_palette() {
        QTest::keyClick(form.get(), Qt::Key_F3);
        return extras().palette_window();
    }
    void expect_colours_of_the_picture(const PaletteWindow& w) {
        const TBitmap& shown = form->img->Bitmap();
        for (int i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = shown.ColorTable()[size_t(i)];
            ASSERT_EQ(w.colours()[size_t(i)], QColor(e.red, e.green, e.blue)) << i;
        }
    }
};

TEST_F(PaletteTest, ShowsThePicturesColoursThroughTheGammaAndFollowsIt) {
    launch();
    PaletteWindow& w = open_palette();
    ASSERT_TRUE(w.isVisible());
    expect_colours_of_the_picture(w);
    const QColor before = w.colours()[130];
    form->TBgma->setValue(form->TBgma->value() + 6);
    expect_colours_of_the_picture(w);
    EXPECT_NE(w.colours()[130], before);
}

TEST_F(PaletteTest, HoverNamesTheColourAndItsRole) {
    launch();
    PaletteWindow& w = open_palette();
    struct Hover {
        int index;
        const char* role;
    };
    for (const Hover h : {Hover{144, ", background"}, Hover{136, ", shadow colour"},
                          Hover{254, ", transparent"}, Hover{253, ", shadow"}, Hover{7, ""}}) {
        // A move without buttons, as the pointer makes it (QTest's would move the cursor only).
        const QPointF at = PaletteWindow::swatch_rect(h.index).center();
        QMouseEvent move(QEvent::MouseMove, at, w.grid()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.grid(), &move);
        const QColor c = w.colours()[size_t(h.index)];
        EXPECT_EQ(w.line()->text(), QStringLiteral("%1: RGB %2, %3, %4 (%5)%6")
                                        .arg(h.index)
                                        .arg(c.red())
                                        .arg(c.green())
                                        .arg(c.blue())
                                        .arg(c.name().toUpper())
                                        .arg(QString::fromLatin1(h.role)));
    }
}

TEST_F(PaletteTest, AClickMarksEveryPixelOfThatIndexInThePictureUntilClickedAgain) {
    launch();
    const QImage plain = form->img->shown().copy();
    const TBitmap& bitmap = form->img->Bitmap();
    int index = -1; // a sprite colour of the tank's first image
    for (int y = 0; y < bitmap.Height() && index < 0; ++y)
        for (int x = 0; x < bitmap.Width() && index < 0; ++x)
            if (bitmap.ScanLine(y)[x] >= 130 && bitmap.ScanLine(y)[x] < 136)
                index = bitmap.ScanLine(y)[x];
    ASSERT_GE(index, 130);
    PaletteWindow& w = open_palette();
    QTest::mouseClick(w.grid(), Qt::LeftButton, {}, PaletteWindow::swatch_rect(index).center());
    const QImage marked = form->img->shown();
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const bool of_index = bitmap.ScanLine(y)[x] == index;
            count += of_index;
            ASSERT_EQ(marked.pixel(x, y),
                      of_index ? PictureBox::highlight_colour : plain.pixel(x, y))
                << x << "," << y;
        }
    EXPECT_GT(count, 0);
    // It stays on through a change of the image, and goes with a second click.
    form->TBlev1->setValue(1);
    EXPECT_EQ(form->img->highlight_index(), index);
    QTest::mouseClick(w.grid(), Qt::LeftButton, {}, PaletteWindow::swatch_rect(index).center());
    form->TBlev1->setValue(0);
    EXPECT_EQ(form->img->shown(), plain);
    // Closing the window takes it away too.
    QTest::mouseClick(w.grid(), Qt::LeftButton, {}, PaletteWindow::swatch_rect(index).center());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(form->img->shown(), plain);
}

} // namespace
