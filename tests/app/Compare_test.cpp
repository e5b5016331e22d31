// File > Compare with...: the second archive chosen in the real open dialog, its picture following
// the main window's item (paired by name, also when the second archive orders them otherwise),
// image, Zoom and gamma; the changed pixels marked; the all-images window's cells of the images
// that differ; a damaged second archive named; and the main window as it was once it closes.
#include "ExtrasTest.h"

#include "AllImagesWindow.h"
#include "CompareWindow.h"
#include "QtUi.h"
#include "TestFiles.h"
#include "UnitsPal.h"
#include "ViewMenu.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {

// Builds a second archive beside the fixture's own and checks how the comparison window follows
// the main window. A test writes the second archive, launches the viewer, selects an item and
// starts the comparison, either through Qt's own dialog or with a queued file name. What the
// comparison window shows is then held against a drawing made straight from the second file with
// the main window's present zoom and palette, so that drawing must be made after each change of
// either. The same state drives the marks in the all-images window, which have to vanish when the
// comparison ends.
class CompareTest : public ExtrasTest {
public:
    // B.FSU: ODD__ first, then TANK_ with one pixel of its second image changed, no LATE_, ONE__.
    void write_second(const std::string& name = "B.FSU") {
        const char* const names[] = {"TANK_", "ODD__", "LATE_", "ONE__"};
        FSUwriter::Archive archive;
        // The loop order becomes the item order in the file, while each value also indexes names,
        // so names must stay in the order of the item constants.
        for (int item : {odd, tank, single}) {
            FSUwriter::Item entry{names[item], {}, {}, {}};
            int i = 0;
            for (const std::string& image : extras_image_names(ExtrasItem(item))) {
                // Each image starts as the fixture's own sprite, and one alone is replaced below,
                // so a difference reported anywhere else is a failure.
                FSUwriter::Unpacked u = sprite(item, i);
                if (item == tank && i == 1) {
                    // Pixel (2, 2) of the image, at item coordinates (13, 23).
                    std::vector<uint8_t> pixels(size_t(7 * 5));
                    // Apart from the changed pixel these values must repeat the fixture's sprite,
                    // or the later count of one changed pixel no longer holds.
                    for (int y = 0; y < 5; ++y)
                        for (int x = 0; x < 7; ++x)
                            pixels[size_t(y * 7 + x)] = x == 6 ? 253 : uint8_t(131 + (x + y) % 3);
                    pixels[8] = 254;
                    // Row 2, column 2 is index 16, which the pattern had filled with 131 + (2 + 2)
                    // % 3 = 132.
                    pixels[2 * 7 + 2] = 200;
                    u = FSUwriter::sprite(11, 21, 7, 5, pixels);
                }
                entry.images.push_back(FSUwriter::image(image, u));
                ++i;
            }
            archive.items.push_back(entry);
        }
        write_file(path(name), FSUwriter::archive_bytes(archive));
    }

    // Compare with... answered in Qt's own dialog: the name typed into its field, then Open.
    CompareWindow* compare_in_dialog(const std::string& name) {
        // The hook must be in place before the action is triggered, because the dialog runs inside
        // that call.
        ui.real_dialog = [this, name](QWidget* owner, FileDialog& dialog) {
            auto* timer = new QTimer;
            QString title;
            // The dialog blocks in its own event loop, so a repeating timer answers it from
            // within. The lambda holds title by reference, which is valid because the timer is
            // deleted before title goes out of scope.
            QObject::connect(timer, &QTimer::timeout, [&title, timer, this, name] {
                auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                // Ticks that come before the dialog is up do nothing, and the timer tries again 20
                // ms later.
                if (!box || !box->isVisible()) return;
                timer->stop();
                title = box->windowTitle();
                auto* edit = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(edit, nullptr);
                edit->setText(qpath(name));
                QMetaObject::invokeMethod(box, "accept");
            });
            timer->start(20);
            QtUi real;
            const bool accepted = real.run_file_dialog(owner, dialog);
            delete timer;
            EXPECT_EQ(title, QStringLiteral("Compare with"));
            return accepted;
        };
        extras().compare_action()->trigger();
        // Cleared so that later dialogs in the same test are not answered with this name.
        ui.real_dialog = nullptr;
        return extras().comparison();
    }

    // Image `index` of item `item` of `file`, drawn as the main window draws it now, in true
    // colour.
    QImage fresh(const std::string& file, int32_t item, int32_t index) const {
        // The file is opened afresh, so the expected picture owes nothing to the comparison
        // window's own state.
        FSUarchive fsu(path(file));
        EXPECT_EQ(fsu.load_item(item), 0);
        TBitmap bitmap;
        EXPECT_EQ(fsu.render(index, &bitmap, form->CBzoom->isChecked() ? 1 : 0, 144, 136), 0);
        // The palette is the main window's live one, which carries the gamma set at the time of
        // the call.
        form->pal->apply(&bitmap);
        QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) {
                // The bitmap holds palette indices, so each pixel is looked up in the colour table
                // before the images can be compared.
                const PALETTEENTRY& c = bitmap.ColorTable()[bitmap.ScanLine(y)[x]];
                image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
            }
        return image;
    }
};

TEST_F(CompareTest, FollowsTheMainWindowsItemImageZoomAndGamma) {
    write_second();
    launch();
    select(tank);
    CompareWindow* c = compare_in_dialog("B.FSU");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Compare with B.FSU"));
    EXPECT_EQ(c->item(), 1); // TANK_ is B's second item
    EXPECT_EQ(c->image(), 0);
    EXPECT_EQ(c->picture(), fresh("B.FSU", 1, 0));
    EXPECT_EQ(c->note()->text(), QStringLiteral("Item #2, image A0a: drawn the same."));

    form->TBlev2->setValue(1); // the second image of a 3-azimuth bar
    form->TBlev2Change();
    // The number is read from the main window, so the test requires agreement between the two
    // windows rather than a fixed image.
    const int32_t shown = extras().shown_image();
    EXPECT_EQ(c->image(), shown);
    EXPECT_EQ(c->picture(), fresh("B.FSU", 1, shown));

    const int width = c->picture().width();
    form->CBzoom->click();
    EXPECT_EQ(c->picture(), fresh("B.FSU", 1, shown));
    // Equality with the fresh drawing alone would not show that the zoom took effect, so the
    // doubled width is checked as well.
    EXPECT_EQ(c->picture().width(), 2 * width);
    form->TBgma->setValue(form->TBgma->value() + 5);
    form->TBgmaChange();
    EXPECT_EQ(c->picture(), fresh("B.FSU", 1, shown));

    select(odd);
    EXPECT_EQ(c->item(), 0);
    EXPECT_EQ(c->picture(), fresh("B.FSU", 0, extras().shown_image()));
    select(late);
    // An item missing from the second archive gives -1 and a null picture, and the window stays
    // open with a note that uses the main list's name.
    EXPECT_EQ(c->item(), -1);
    EXPECT_TRUE(c->picture().isNull());
    EXPECT_EQ(c->note()->text(),
              form->LBfsu->item(late)->text() + QStringLiteral(" is not in B.FSU."));
    select(single); // third in B
    EXPECT_EQ(c->item(), 2);
}

TEST_F(CompareTest, MarksTheChangedPixelsAndTheCellsThatDifferAndLeavesTheMainWindowAsItWas) {
    write_second();
    launch();
    select(tank);
    extras().show_image(1);
    AllImagesWindow& all = extras().all_images();
    // Taken before the comparison opens, at image 1 and unzoomed; the test must return to that
    // state before the last checks.
    const QImage main_before = form->img->picture();
    CompareWindow* c = compare_in_dialog("B.FSU");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->note()->text(), QStringLiteral("Item #2, image B0a: 1 changed pixel."));

    const QImage plain = c->picture();
    c->mark()->click();
    const QImage marked = c->picture();
    // The second archive is loaded here for its x_min and y_min, which turn item coordinates into
    // picture coordinates.
    FSUarchive b(path("B.FSU"));
    ASSERT_EQ(b.load_item(1), 0);
    std::vector<QPoint> changed;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != marked.pixel(x, y)) {
                changed.push_back(QPoint(x, y));
                EXPECT_EQ(marked.pixel(x, y), CompareWindow::mark_colour);
            }
    // Comparing the whole list checks the place and the number at once: one pixel, at (13, 23)
    // less the item's top left corner.
    EXPECT_EQ(changed, std::vector<QPoint>{QPoint(13 - b.x_min, 23 - b.y_min)});
    form->CBzoom->click(); // marked at the doubled size too
    int doubled = 0;
    for (int y = 0; y < c->picture().height(); ++y)
        for (int x = 0; x < c->picture().width(); ++x)
            doubled += c->picture().pixel(x, y) == CompareWindow::mark_colour;
    // One changed pixel covers 2 by 2 pixels at the doubled size, which makes 4.
    EXPECT_EQ(doubled, 4);
    // Zoom goes back to actual size, or the main picture could not equal main_before at the end.
    form->CBzoom->click();

    // The cells are read anew on each call, so the same lambda serves after every selection and
    // after closing.
    auto differing = [&all] {
        std::vector<int32_t> images;
        for (const AllImagesWindow::Cell& cell : all.cells())
            if (cell.differs) images.push_back(cell.image);
        return images;
    };
    EXPECT_EQ(differing(), std::vector<int32_t>{1});
    select(late); // not in B: every image differs
    EXPECT_EQ(differing(), (std::vector<int32_t>{0, 1, 2}));
    select(odd);
    EXPECT_TRUE(differing().empty());

    // Back to the item and image of main_before, with the list row and both sliders noted just
    // before the window closes.
    select(tank);
    extras().show_image(1);
    const int row = form->LBfsu->currentRow();
    const int lev1 = form->TBlev1->value(), lev2 = form->TBlev2->value();
    c->close();
    // Lets events queued by the close run before the state is checked.
    QApplication::processEvents();
    EXPECT_EQ(extras().comparison(), nullptr);
    EXPECT_TRUE(differing().empty());
    EXPECT_EQ(form->LBfsu->currentRow(), row);
    EXPECT_EQ(form->TBlev1->value(), lev1);
    EXPECT_EQ(form->TBlev2->value(), lev2);
    EXPECT_EQ(form->img->picture(), main_before);
    EXPECT_TRUE(shows(1));
}

TEST_F(CompareTest, OpeningAnotherArchiveEndsTheComparisonAndItsMarks) {
    write_second();
    launch();
    select(late); // not in B: every cell is marked
    AllImagesWindow& all = extras().all_images();
    // A QPointer turns null if the window is destroyed, so the later check can accept either a
    // deleted window or a hidden one.
    QPointer<CompareWindow> c = compare_in_dialog("B.FSU");
    ASSERT_NE(c, nullptr);
    auto marked = [&all] {
        return std::count_if(all.cells().begin(), all.cells().end(),
                             [](const AllImagesWindow::Cell& cell) { return cell.differs; });
    };
    // Confirms that there are marks to lose: the item has three images, and all three count as
    // different.
    ASSERT_EQ(marked(), 3);
    // This name answers the main window's Open dialog, which replaces the first archive with the
    // second.
    ui.files.push_back(qpath("B.FSU"));
    form->MMopen->trigger();
    QApplication::processEvents();
    EXPECT_EQ(extras().comparison(), nullptr);
    EXPECT_TRUE(c.isNull() || !c->isVisible());
    EXPECT_EQ(marked(), 0);
    EXPECT_EQ(form->LBfsu->count(), 3); // B's items
}

TEST_F(CompareTest, ADamagedSecondArchiveIsNamedAndNothingOpens) {
    write_second();
    std::vector<uint8_t> bytes = read_file(path("B.FSU"));
    // Cutting the last 3 bytes leaves a file that exists and can be read but is incomplete.
    bytes.resize(bytes.size() - 3);
    write_file(path("BAD.FSU"), bytes);
    launch();
    ui.files.push_back(qpath("BAD.FSU"));
    extras().compare_action()->trigger();
    EXPECT_EQ(extras().comparison(), nullptr);
    // Stops the test here when no box was shown, since back() on an empty list is undefined.
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.boxes().back().contains(qpath("BAD.FSU"))) << ui.boxes().back().toStdString();
    // Cancelled: nothing asked beyond the dialog, nothing opened.
    const size_t asked = ui.asked.size();
    extras().compare_action()->trigger();
    // The queued name was used up by the first attempt, so this one counts as cancelled and adds a
    // single entry, the dialog itself, with no error box after it.
    EXPECT_EQ(ui.asked.size(), asked + 1);
    EXPECT_EQ(extras().comparison(), nullptr);
}

} // namespace
