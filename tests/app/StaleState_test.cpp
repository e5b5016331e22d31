// What the window says stays true after what it said it of changes: the status texts of a copy
// or an export go with an item that has no images to draw, the palette's hover line goes when
// the gamma changes the colour it described, and an item that fails to load takes with it the
// all-images grid, the pixel report and the picture's name of the archive it drops; another
// archive takes the picture of the one before also when its first item draws nothing. Everything is
// driven through the list, the bars, the menus and their keys, as a person drives them.
#include "ExtrasTest.h"

#include "AllImagesWindow.h"
#include "EditMenu.h"
#include "PaletteWindow.h"
#include "PixelTooltip.h"
#include "ViewMenu.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// UNITS.FSU here: a unit of 3 azimuths and 2 frames with 2 standing images, one whose second
// image the decoder refuses, and one without images.
enum StaleItem { unit, broken, empty };

class StaleState : public ExtrasTest {
public:
    void SetUp() override {
        ExtrasTest::SetUp();
        write_stale("UNITS.FSU");
    }
    // `order`: the items and the order they are written in.
    void write_stale(const std::string& name,
                     std::vector<StaleItem> order = {unit, broken, empty}) {
        FSUwriter::Archive archive;
        const char* const names[] = {"TANK_", "BROKE", "EMPTY"};
        for (int item : order) {
            FSUwriter::Item entry{names[item], {}, {}, {}};
            if (item != empty) {
                int i = 0;
                for (const std::string& image : extras_image_names(tank))
                    entry.images.push_back(FSUwriter::image(image, sprite(tank, i++)));
            }
            // Packed well, but too short for an image's header: the decode refuses it.
            if (item == broken)
                entry.images[1] = FSUwriter::image("B0a", std::vector<uint8_t>{1, 2, 3});
            archive.items.push_back(entry);
        }
        write_file(path(name), FSUwriter::archive_bytes(archive));
    }
    // A click on the item's line, as the person selects it.
    void click(int item) {
        const QRect line = form->LBfsu->visualItemRect(form->LBfsu->item(item));
        QTest::mouseClick(form->LBfsu->viewport(), Qt::LeftButton, {}, line.center());
        ASSERT_EQ(form->LBfsu->currentRow(), item);
    }
};

TEST_F(StaleState, CopyAndExportTextsGoWithAnItemThatHasNoImages) {
    launch();
    fs::create_directory(dir / "out");
    struct Case {
        const char* name;
        QString said;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"copy", QStringLiteral(" Image copied"),
         [&] { QTest::keySequence(form->img, QKeySequence::Copy); }},
        {"export", QStringLiteral(" Export done!"),
         [&] {
             ui.files.push_back(QString::fromStdString((dir / "out" / "A0a.bmp").string()));
             ui.answers = {MsgResult::yes};
             QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(unit);
        form->img->setFocus();
        c.act();
        ASSERT_EQ(panel(2), c.said);
        // Nothing is drawn for the empty item, and the text of the image and item before goes.
        click(empty);
        EXPECT_EQ(panel(3), QStringLiteral("0 images"));
        EXPECT_EQ(panel(2), QString());
    }
}

TEST_F(StaleState, ThePalettesHoverLineGoesWhenTheGammaChangesItsColour) {
    launch();
    QTest::keyClick(form.get(), Qt::Key_F3);
    PaletteWindow& w = extras().palette_window();
    ASSERT_TRUE(w.isVisible());
    const QPointF at = PaletteWindow::swatch_rect(140).center();
    QMouseEvent move(QEvent::MouseMove, at, w.grid()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w.grid(), &move);
    const QString before = w.line()->text();
    ASSERT_TRUE(before.startsWith(QStringLiteral("140: RGB "))) << before.toStdString();
    form->TBgma->setFocus();
    QTest::keyClick(form->TBgma, Qt::Key_Right);
    ASSERT_NE(w.describe(140), before); // the colour it named is another now
    EXPECT_EQ(w.line()->text(), QString());
    // The next hover names the colour as it is.
    QApplication::sendEvent(w.grid(), &move);
    EXPECT_EQ(w.line()->text(), w.describe(140));
}

TEST_F(StaleState, AnItemThatFailsToLoadTakesTheGridThePixelAndThePicturesNameWithIt) {
    launch();
    QTest::keyClick(form.get(), Qt::Key_F2);
    AllImagesWindow& all = extras().all_images();
    ASSERT_FALSE(all.cells().empty());
    ASSERT_EQ(form->img->accessibleName(), QStringLiteral("image A0a"));
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 1), form->img->mapToGlobal(QPointF(2, 1)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form->img, &move);
    ASSERT_FALSE(extras().pixel_tooltip().text().isEmpty());

    form->LBfsu->setFocus();
    QTest::keyClick(form->LBfsu, Qt::Key_Down); // the broken item
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.boxes().back(), QStringLiteral("Loading unit failed!"));
    EXPECT_EQ(form->fsu, nullptr);
    EXPECT_TRUE(all.cells().empty());
    EXPECT_EQ(all.windowTitle(), QStringLiteral("All images"));
    EXPECT_EQ(extras().pixel_tooltip().text(), QString());
    EXPECT_EQ(form->img->accessibleName(), QStringLiteral("image"));
    EXPECT_EQ(form->img->Bitmap().Width(), 0);
    EXPECT_EQ(panel(0), QStringLiteral("0 items"));
    EXPECT_EQ(panel(4), QString());
}

TEST_F(StaleState, AnotherArchiveWhoseFirstItemHasNoImagesTakesThePictureBefore) {
    write_stale("EMPTY.FSU", {empty, unit});
    launch();
    ASSERT_GT(form->img->Bitmap().Width(), 0);
    ui.files.push_back(qpath("EMPTY.FSU"));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(form->LBfsu->count(), 2);
    EXPECT_EQ(panel(3), QStringLiteral("0 images"));
    EXPECT_EQ(form->img->Bitmap().Width(), 0);
    EXPECT_EQ(panel(4), QString());
    click(1);
    EXPECT_TRUE(shows(0));
}

} // namespace
