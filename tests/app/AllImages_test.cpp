// The all-images window: its grid (azimuth rows by frame columns, the standing row, a last row of
// the images no bar reaches), every cell as the renderer draws it through the gamma, the choice of
// a cell by click and by arrows and Enter (through the group and bars when a position reaches the
// image, drawn directly with its name otherwise), and following item, Zoom, gamma and the bars.
#include "ExtrasTest.h"

#include "AllImagesWindow.h"
#include "ListBox.h"
#include "UnitsPal.h"
#include "ViewMenu.h"

#include <QAction>
#include <QComboBox>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

class AllImagesTest : public ExtrasTest {
public:
    AllImagesWindow& window() {
        extras().view_menu().all_images->trigger();
        return extras().all_images();
    }
    // Image index by (row, column).
    static std::map<std::pair<int, int>, int32_t> grid(const AllImagesWindow& w) {
        std::map<std::pair<int, int>, int32_t> cells;
        for (const AllImagesWindow::Cell& cell : w.cells())
            cells[{cell.row, cell.column}] = cell.image;
        return cells;
    }
    // Image `index` rendered afresh at the frame's size, through the palette, in true colour.
    QImage fresh(int32_t index) const {
        TBitmap bitmap;
        EXPECT_EQ(form->fsu->render(index, &bitmap, form->CBzoom->isChecked() ? 1 : 0, 144, 136),
                  0);
        form->pal->apply(&bitmap);
        QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) {
                const PALETTEENTRY& c = bitmap.ColorTable()[bitmap.ScanLine(y)[x]];
                image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
            }
        return image;
    }
};

TEST_F(AllImagesTest, RowsOfAzimuthsColumnsOfFramesTheStandingRowAndTheUnreachableLast) {
    launch();
    AllImagesWindow& w = window();
    EXPECT_TRUE(w.isVisible());
    using Grid = std::map<std::pair<int, int>, int32_t>;
    // TANK: A0a B0a C0a A1a B1a C1a, then F0a F1a.
    EXPECT_EQ(grid(w), (Grid{{{0, 0}, 0},
                             {{1, 0}, 1},
                             {{2, 0}, 2},
                             {{0, 1}, 3},
                             {{1, 1}, 4},
                             {{2, 1}, 5},
                             {{3, 0}, 6},
                             {{3, 1}, 7}}));
    EXPECT_EQ(w.rows(), 4);
    select(odd); // the seventh image has no bar position
    EXPECT_EQ(grid(w), (Grid{{{0, 0}, 0},
                             {{1, 0}, 1},
                             {{2, 0}, 2},
                             {{0, 1}, 3},
                             {{1, 1}, 4},
                             {{2, 1}, 5},
                             {{3, 0}, 6}}));
    EXPECT_TRUE(w.cells()[6].unreached);
    EXPECT_FALSE(w.cells()[5].unreached);
    // Only the first image is reachable, at every position of the bars: it has the first row,
    // the others the row of the unreached.
    select(late);
    EXPECT_EQ(grid(w), (Grid{{{0, 0}, 0}, {{1, 0}, 1}, {{1, 1}, 2}}));
    EXPECT_FALSE(w.cells()[0].unreached);
    EXPECT_TRUE(w.cells()[1].unreached);
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("LATE (#3)")));
}

TEST_F(AllImagesTest, EveryCellIsItsImageAsDrawnThroughTheGammaAndFollowsZoomAndGamma) {
    TMForm& f = launch();
    AllImagesWindow& w = window();
    auto expect_cells = [&] {
        for (const AllImagesWindow::Cell& cell : w.cells())
            EXPECT_EQ(cell.picture, fresh(cell.image)) << cell.image;
    };
    expect_cells();
    const QSize frame = w.cells().front().picture.size();
    f.CBzoom->setChecked(true);
    EXPECT_EQ(w.cells().front().picture.size(), frame * 2);
    expect_cells();
    f.TBgma->setValue(20);
    expect_cells();
    EXPECT_GE(w.scale(), 1);
    EXPECT_LE(w.scale(), 8);
    // Crisp: the picture's rectangle is a whole multiple of the frame.
    EXPECT_EQ(w.picture_rect(0).size(), w.cells().front().picture.size() * w.scale());
}

TEST_F(AllImagesTest, ACellWithABarPositionMovesTheGroupAndBarsThere) {
    TMForm& f = launch();
    AllImagesWindow& w = window();
    w.choose(7); // F1a: the standing group, azimuth bar 1
    EXPECT_EQ(f.CBgrp->currentText(), QStringLiteral("Unit stands"));
    EXPECT_EQ(f.TBlev1->value(), 1);
    EXPECT_EQ(panel(4), QStringLiteral("F1a"));
    EXPECT_TRUE(shows(7));
    EXPECT_EQ(w.selected(), 7);

    // A click on a cell's picture, and the selection follows the bars.
    const QRect at = w.picture_rect(4);
    QTest::mouseClick(w.widget(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(f.CBgrp->currentText(), QStringLiteral("Unit in movement"));
    EXPECT_EQ(f.TBlev1->value(), 1);
    EXPECT_EQ(f.TBlev2->value(), 1);
    EXPECT_EQ(panel(4), QStringLiteral("B1a"));
    f.TBlev1->setValue(2);
    EXPECT_EQ(w.selected(), 5);
}

TEST_F(AllImagesTest, AnImageNoBarReachesIsDrawnWithItsNameUntilTheNextRedraw) {
    TMForm& f = launch();
    select(odd);
    AllImagesWindow& w = window();
    const int lev1 = f.TBlev1->value(), lev2 = f.TBlev2->value();
    w.choose(6);
    EXPECT_EQ(panel(4), QStringLiteral("A2a"));
    EXPECT_TRUE(shows(6));
    EXPECT_EQ(f.TBlev1->value(), lev1);
    EXPECT_EQ(f.TBlev2->value(), lev2);
    EXPECT_EQ(extras().shown_image(), 6);
    EXPECT_EQ(f.img->accessibleName(), QStringLiteral("image A2a"));
    f.TBlev1->setValue(1);
    EXPECT_EQ(extras().shown_image(), 1);
    EXPECT_TRUE(shows(1));
}

TEST_F(AllImagesTest, ArrowsMoveTheSelectionAndEnterShowsIt) {
    TMForm& f = launch();
    AllImagesWindow& w = window();
    ASSERT_EQ(w.selected(), 0);
    QTest::keyClick(&w, Qt::Key_Right); // frame 1 of azimuth 0
    EXPECT_EQ(w.selected(), 3);
    QTest::keyClick(&w, Qt::Key_Down);
    EXPECT_EQ(w.selected(), 4);
    EXPECT_EQ(panel(4), QStringLiteral("A0a")); // not shown before Enter
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(panel(4), QStringLiteral("B1a"));
    QTest::keyClick(&w, Qt::Key_Down);
    QTest::keyClick(&w, Qt::Key_Down); // into the standing row
    EXPECT_EQ(w.selected(), 7);
    QTest::keyClick(&w, Qt::Key_Down); // nothing below
    EXPECT_EQ(w.selected(), 7);
    QTest::keyClick(&w, Qt::Key_Enter);
    EXPECT_EQ(panel(4), QStringLiteral("F1a"));
    EXPECT_EQ(f.CBgrp->currentText(), QStringLiteral("Unit stands"));
}

TEST_F(AllImagesTest, WithoutAnArchiveTheGridIsEmptyAndClosingTheWindowClosesIt) {
    TMForm& f = launch(false);
    AllImagesWindow& w = window();
    EXPECT_TRUE(w.cells().empty());
    QTest::keyClick(&w, Qt::Key_Return); // nothing to show
    ui.files.push_back(qpath("UNITS.FSU"));
    f.MMopen->trigger();
    EXPECT_EQ(w.cells().size(), 8u);
    f.close();
    EXPECT_FALSE(w.isVisible());
}

// A step of the bars paints again only the cell left and the cell reached, and their cells are
// found by image, wherever they are in the grid.
TEST_F(AllImagesTest, AStepRepaintsOnlyTheTwoCellsWhoseSelectionChanged) {
    TMForm& f = launch();
    AllImagesWindow& w = window();
    QApplication::processEvents();
    ASSERT_EQ(w.painted_cells(), 8);
    for (int step = 1; step <= 2; ++step) {
        f.TBlev1->setValue(step);
        QApplication::processEvents();
        EXPECT_EQ(w.painted_cells(), 2) << step;
        EXPECT_EQ(w.selected(), step);
    }
    for (const AllImagesWindow::Cell& cell : w.cells()) {
        const QRect r = w.cell_rect(cell.image);
        EXPECT_EQ(r.topLeft(), QPoint(cell.column * r.width(), cell.row * r.height()));
        EXPECT_TRUE(r.contains(w.picture_rect(cell.image)));
    }
}

// Where the window first shows: wholly on the main window's screen, beside the main window where
// there is room (right, else left), and wide enough for the widest row at 1x when the screen
// allows; where neither side has room for it, in the wider room beside the main window and no
// more, scrolling, and sized anew for a narrower item. Esc closes it.
struct PlaceCase {
    const char* name;
    bool wide;  // an item of 8 standing images 60 pixels wide, else the tank
    double at;  // the main window's left edge, as a share of the room the screen leaves it
    int beside; // 1 right of the main window, -1 left of it, 0 over it
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class AllImagesPlace : public AllImagesTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(AllImagesPlace, WhollyOnTheScreenBesideTheWindowAndShowingTheWidestRow) {
    const PlaceCase& c = GetParam();
    if (c.wide) {
        FSUwriter::Item wide{"WIDE_", {}, {}, {}};
        for (int i = 0; i < 8; ++i)
            wide.images.push_back(FSUwriter::image(
                {'F', char('0' + i), 'a'},
                FSUwriter::sprite(0, 0, 60, 20, std::vector<uint8_t>(60 * 20, uint8_t(140 + i)))));
        FSUwriter::Item narrow{"NARROW", {}, {}, {}};
        narrow.images.push_back(FSUwriter::image(
            "A0a", FSUwriter::sprite(0, 0, 10, 10, std::vector<uint8_t>(100, uint8_t(150)))));
        FSUwriter::Archive archive;
        archive.items = {wide, narrow};
        write_file(path("UNITS.FSU"), FSUwriter::archive_bytes(archive));
    }
    TMForm& f = launch();
    const QRect screen = f.screen()->availableGeometry();
    f.move(screen.left() + int(c.at * (screen.width() - f.frameGeometry().width())), screen.top());
    QApplication::processEvents();
    AllImagesWindow& w = window();
    QApplication::processEvents();
    const QRect main = f.frameGeometry(), all = w.frameGeometry();
    EXPECT_TRUE(screen.contains(all))
        << all.x() << "," << all.y() << " " << all.width() << "x" << all.height();
    if (c.beside > 0) {
        EXPECT_GT(all.left(), main.right());
    } else if (c.beside < 0) {
        EXPECT_LT(all.right(), main.left());
    }
    if (c.wide) {
        EXPECT_GT(w.horizontalScrollBar()->maximum(), 0) << "the widest row is whole";
        const int width = w.width();
        f.LBfsu->setCurrentRow(1);
        f.LBfsuClick();
        EXPECT_LT(w.width(), width);
        EXPECT_TRUE(screen.contains(w.frameGeometry()));
        if (c.beside > 0) {
            EXPECT_GT(w.frameGeometry().left(), main.right());
        }
        if (c.beside < 0) {
            EXPECT_LT(w.frameGeometry().right(), main.left());
        }
    }
    EXPECT_EQ(w.horizontalScrollBar()->maximum(), 0) << "the widest row is cut";
    EXPECT_EQ(w.verticalScrollBar()->maximum(), 0);

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(f.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Places, AllImagesPlace,
                         ::testing::Values(PlaceCase{"RoomOnTheRight", false, 0.0, 1},
                                           PlaceCase{"RoomOnlyOnTheLeft", false, 1.0, -1},
                                           PlaceCase{"WideRowScrollsOnTheRight", true, 0.0, 1},
                                           PlaceCase{"WideRowScrollsOnTheLeft", true, 1.0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
