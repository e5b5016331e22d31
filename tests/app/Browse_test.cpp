// Browsing: the Open command, item selection by code, mouse and keyboard, the roles of the group
// combo box and the two bars for every kind of item, the redraw with its status panels, zoom,
// resize and gamma, and every failure with the state it leaves. What the picture shows is
// compared with the same image rendered into a fresh bitmap.
#include "AppTest.h"

#include "Heap.h"
#include "Playback.h"
#include "Windows.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "ListBox.h"
#include "PictureBox.h"
#include "StatusBar.h"
#include "TBitmap.h"
#include "UnitsPal.h"
#include "WriteFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <functional>
#include <ostream>
#include <vector>

namespace {

// The test archive's items, in this order. A moving item has `frames` frames of `azimuths`
// images named A0a, B0a, C0a, A1a, ...; a slope item has slopes A, B, ... of azimuths A0a, A0b,
// ...; standing images F0a, F1a, ... come last.
enum Item { tank, tower, hawk, broken, empty, cart, item_total };

const char* const item_names[] = {"TANK_", "TOWER", "HAWK_", "BROKE", "EMPTY", "CART_"};

std::vector<std::string> image_names(Item item) {
    std::vector<std::string> names;
    auto moving = [&](int frames, int azimuths) {
        for (int f = 0; f < frames; ++f)
            for (int a = 0; a < azimuths; ++a)
                names.push_back({char('A' + a), char('0' + f), 'a'});
    };
    auto standing = [&](int count) {
        for (int s = 0; s < count; ++s)
            names.push_back({'F', char('0' + s), 'a'});
    };
    switch (item) {
    case tank:
        moving(2, 3), standing(2);
        break;
    case tower:
        standing(3);
        break;
    case hawk:
        moving(3, 2);
        break;
    case broken:
        moving(1, 2);
        break;
    case empty:
        break;
    case cart:
        for (int s = 0; s < 2; ++s)
            for (int a = 0; a < 3; ++a)
                names.push_back({char('A' + s), '0', char('a' + a)});
        break;
    default:
        break;
    }
    return names;
}

// Image `i` of an item: a block of its own size, place and colour, with a shadow pixel and a
// transparent one, so that any two images of the archive draw differently.
FSUwriter::Unpacked image_of(int item, int i) {
    const int width = 5 + i, height = 3 + i % 4;
    std::vector<uint8_t> pixels(size_t(width * height), uint8_t(16 + item * 20 + i));
    pixels[1] = 253;
    pixels[size_t(width + 2)] = 254;
    return FSUwriter::sprite(2 * i + item, 3 * i, width, height, pixels);
}

class BrowseTest : public AppTest {
public:
    void SetUp() override {
        AppTest::SetUp();
        FSUwriter::Archive archive;
        for (int item = 0; item < item_total; ++item) {
            FSUwriter::Item entry{item_names[item], {}, {}, {}};
            int i = 0;
            for (const std::string& name : image_names(Item(item)))
                entry.images.push_back(FSUwriter::image(name, image_of(item, i++)));
            if (item == broken) entry.images[1].packed_length = 0; // the decoder refuses it
            archive.items.push_back(entry);
        }
        write_file(path("UNITS.FSU"), FSUwriter::archive_bytes(archive));
        write_good_config();
    }

    // The Open command through the menu, the dialog answered with `file`.
    void open(const std::string& file = "UNITS.FSU") {
        ui.files.push_back(qpath(file));
        form->MMopen->trigger();
    }
    TMForm& launch_and_open() {
        launch();
        open();
        EXPECT_NE(form->fsu, nullptr);
        return *form;
    }
    // Selects `item` as the person does, with a click on its line.
    void select(int item) {
        ASSERT_LT(item, form->LBfsu->count());
        const QRect line = form->LBfsu->visualItemRect(form->LBfsu->item(item));
        QTest::mouseClick(form->LBfsu->viewport(), Qt::LeftButton, {}, line.center());
        ASSERT_EQ(form->LBfsu->currentRow(), item);
    }
    QString panel(int index) const { return form->SB->panel(index).text; }

    static std::vector<uint8_t> pixels(const TBitmap& bitmap) {
        std::vector<uint8_t> all;
        for (int row = 0; row < bitmap.Height(); ++row)
            all.insert(all.end(), bitmap.ScanLine(row), bitmap.ScanLine(row) + bitmap.Width());
        return all;
    }
    std::vector<uint8_t> shown() const { return pixels(form->img->Bitmap()); }

    // Expects the picture to be image `index` of the loaded item as the renderer draws it at the
    // control's size, with panel 4 naming it.
    void expect_image(int index, int zoom = 0) const {
        TMForm& f = *form;
        TBitmap expected;
        expected.SetWidth(f.img->width());
        expected.SetHeight(f.img->height());
        ASSERT_EQ(f.fsu->render(index, &expected, zoom, f.background, f.shadow), 0) << index;
        const std::vector<uint8_t> want = pixels(expected);
        ASSERT_NE(std::count(want.begin(), want.end(), f.background), ptrdiff_t(want.size()));
        EXPECT_EQ(f.img->Bitmap().Width(), f.img->width());
        EXPECT_EQ(f.img->Bitmap().Height(), f.img->height());
        EXPECT_TRUE(shown() == want) << "not image " << index;
        const FSUimage* image = nullptr;
        ASSERT_EQ(f.fsu->get_image(index, &image), 0);
        EXPECT_EQ(panel(4), QString::fromLatin1(image->name)) << index;
    }
};

// The roles of the controls for each kind of item, and the image every pair of bar positions
// draws.
struct RoleCase {
    const char* name;
    Item item;
    bool combo_enabled;
    int combo_index;
    int lev1_max, lev2_max;
    const char* lev2_label;
    std::function<int(int lev1, int lev2)> image;
};

void PrintTo(const RoleCase& c, std::ostream* out) {
    *out << c.name;
}

class BrowseRoles : public BrowseTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(BrowseRoles, SetTheControlsAndDrawTheImageOfEveryBarPosition) {
    const RoleCase& c = GetParam();
    TMForm& f = launch_and_open();
    select(c.item);
    EXPECT_EQ(panel(1), QStringLiteral("#%1").arg(int(c.item) + 1));
    EXPECT_EQ(panel(3), QStringLiteral("%1 images").arg(image_names(c.item).size()));
    EXPECT_EQ(f.CBgrp->isEnabled(), c.combo_enabled);
    EXPECT_EQ(f.CBgrp->currentIndex(), c.combo_index);
    EXPECT_EQ(f.TBlev1->minimum(), 0);
    EXPECT_EQ(f.TBlev1->maximum(), c.lev1_max);
    EXPECT_EQ(f.TBlev2->minimum(), 0);
    EXPECT_EQ(f.TBlev2->maximum(), c.lev2_max);
    EXPECT_EQ(f.TBlev1->value(), 0);
    EXPECT_EQ(f.TBlev2->value(), 0);
    EXPECT_EQ(f.LblLev1->text(), QStringLiteral("Azimuth:"));
    EXPECT_EQ(f.LblLev2->text().toStdString(), c.lev2_label);
    expect_image(c.image(0, 0));

    // Positions set from code raise the bars' change events, which redraw at once.
    std::vector<bool> reached(image_names(c.item).size());
    for (int lev2 = 0; lev2 <= c.lev2_max; ++lev2)
        for (int lev1 = 0; lev1 <= c.lev1_max; ++lev1) {
            f.TBlev2->setValue(lev2);
            f.TBlev1->setValue(lev1);
            SCOPED_TRACE(testing::Message() << lev1 << ", " << lev2);
            expect_image(c.image(lev1, lev2));
            reached[size_t(c.image(lev1, lev2))] = true;
        }
    // Every image of the group can be reached; the standing images of an item with a moving
    // group are reached through "Unit stands".
    const size_t group = c.item == tank ? 6 : reached.size();
    EXPECT_EQ(std::count(reached.begin(), reached.begin() + ptrdiff_t(group), true), group);
}

INSTANTIATE_TEST_SUITE_P(
    Items, BrowseRoles,
    ::testing::Values(RoleCase{"MovingAndStanding", tank, true, 0, 2, 1,
                               "Frame:", [](int lev1, int lev2) { return lev2 * 3 + lev1; }},
                      RoleCase{"StandingOnly", tower, false, 1, 2, 0,
                               "Frame:", [](int lev1, int) { return lev1; }},
                      RoleCase{"MovingOnly", hawk, false, 0, 1, 2,
                               "Frame:", [](int lev1, int lev2) { return lev2 * 2 + lev1; }},
                      RoleCase{"Slopes", cart, false, 0, 2, 1,
                               "Slope:", [](int lev1, int lev2) { return lev2 * 3 + lev1; }}),
    [](const ::testing::TestParamInfo<RoleCase>& info) { return std::string(info.param.name); });

TEST_F(BrowseTest, SwitchingToUnitStandsStepsThroughTheStandingImages) {
    TMForm& f = launch_and_open();
    f.TBlev1->setValue(2);
    f.TBlev2->setValue(1);
    expect_image(5);
    // The person picks the second entry with the keyboard.
    QTest::keyClick(f.CBgrp, Qt::Key_Down);
    EXPECT_EQ(f.CBgrp->currentIndex(), 1);
    EXPECT_EQ(f.TBlev1->maximum(), 1); // stand_count - 1
    EXPECT_EQ(f.TBlev2->maximum(), 0);
    EXPECT_EQ(f.TBlev1->value(), 0);
    EXPECT_EQ(f.TBlev2->value(), 0);
    expect_image(6);
    f.TBlev1->setValue(1);
    expect_image(7);
    // And back: the moving group's ranges, from its first image.
    QTest::keyClick(f.CBgrp, Qt::Key_Up);
    EXPECT_EQ(f.TBlev1->maximum(), 2);
    EXPECT_EQ(f.TBlev2->maximum(), 1);
    expect_image(0);
}

// The group's field is always one of its two lines: typing changes neither it nor the picture.
TEST_F(BrowseTest, TheGroupFieldTakesNoTyping) {
    TMForm& f = launch_and_open();
    for (const char* typed : {"hello", "unit stands"}) {
        SCOPED_TRACE(typed);
        f.CBgrp->lineEdit()->setFocus();
        QTest::keyClick(f.CBgrp->lineEdit(), Qt::Key_End);
        QTest::keyClicks(f.CBgrp->lineEdit(), QString::fromLatin1(typed));
        QTest::keyClick(f.CBgrp->lineEdit(), Qt::Key_Backspace);
        EXPECT_EQ(f.CBgrp->currentText(), QStringLiteral("Unit in movement"));
        expect_image(0);
    }
}

// An item without standing images greys the box out on "Unit in movement", whatever the item
// before it showed; one of standing images only on "Unit stands".
TEST_F(BrowseTest, TheComboFollowsTheItemAndNamesTheGroupItsBarsShow) {
    TMForm& f = launch_and_open();
    f.CBgrp->setCurrentIndex(1);
    f.CBgrpChange();
    expect_image(6);

    select(tower); // standing images only
    EXPECT_FALSE(f.CBgrp->isEnabled());
    EXPECT_EQ(f.CBgrp->currentText(), QStringLiteral("Unit stands"));

    select(hawk); // no standing group: disabled, on the moving images
    EXPECT_FALSE(f.CBgrp->isEnabled());
    EXPECT_EQ(f.CBgrp->currentText(), QStringLiteral("Unit in movement"));
    expect_image(0);
    f.TBlev2->setValue(2);
    expect_image(4);
    select(cart); // slopes
    EXPECT_EQ(f.CBgrp->currentText(), QStringLiteral("Unit in movement"));

    select(tank); // moving and standing: enabled, back on the moving group
    EXPECT_TRUE(f.CBgrp->isEnabled());
    EXPECT_EQ(f.CBgrp->currentIndex(), 0);
    EXPECT_EQ(f.CBgrp->currentText(), QStringLiteral("Unit in movement"));
    expect_image(0);
}

TEST_F(BrowseTest, TheSecondBarReadsSlopeForASlopeItemAndFrameAgainAfterIt) {
    TMForm& f = launch_and_open();
    for (const auto& [item, label] : {std::pair(cart, "Slope:"), std::pair(hawk, "Frame:"),
                                      std::pair(cart, "Slope:"), std::pair(tank, "Frame:")}) {
        select(item);
        EXPECT_EQ(f.LblLev2->text().toStdString(), label) << item;
    }
}

TEST_F(BrowseTest, EveryKeyThatMovesTheSelectionDecodesTheItem) {
    TMForm& f = launch_and_open();
    struct Step {
        Qt::Key key;
        int row;
    };
    // The list shows all six lines, so a page goes to the end.
    const Step steps[] = {{Qt::Key_Down, tower}, {Qt::Key_End, cart},      {Qt::Key_Up, empty},
                          {Qt::Key_Home, tank},  {Qt::Key_PageDown, cart}, {Qt::Key_PageUp, tank}};
    for (const Step& s : steps) {
        QTest::keyClick(f.LBfsu, s.key);
        SCOPED_TRACE(s.key);
        ASSERT_EQ(f.LBfsu->currentRow(), s.row);
        EXPECT_EQ(panel(1), QStringLiteral("#%1").arg(s.row + 1));
        EXPECT_EQ(f.fsu->image_count, int(image_names(Item(s.row)).size()));
    }
}

TEST_F(BrowseTest, AClickDecodesTheItemAndASelectionFromCodeDoesNot) {
    TMForm& f = launch_and_open();
    f.LBfsu->setCurrentRow(hawk);
    EXPECT_EQ(panel(1), QStringLiteral("#1"));
    EXPECT_EQ(f.fsu->image_count, 8); // still the tank's
    select(cart);
    EXPECT_EQ(panel(1), QStringLiteral("#6"));
    expect_image(0);
    EXPECT_EQ(f.LblLev2->text(), QStringLiteral("Slope:"));

    // A click on the selected line decodes it again and puts the bars back to the start.
    f.TBlev1->setValue(1);
    ASSERT_NE(f.TBlev1->value(), 0);
    const long before = heap_allocations();
    select(cart);
    EXPECT_GT(heap_allocations(), before);
    EXPECT_EQ(f.TBlev1->value(), 0);
    expect_image(0);
}

TEST_F(BrowseTest, AnOpenSelectsTheFirstItemAndAnotherArchiveReplacesTheFirst) {
    TMForm& f = launch_and_open();
    EXPECT_EQ(f.LBfsu->count(), item_total);
    EXPECT_EQ(f.LBfsu->item(tower)->text(), QStringLiteral("TOWER"));
    EXPECT_EQ(f.LBfsu->item(tank)->text(), QStringLiteral("TANK"));
    EXPECT_EQ(f.LBfsu->currentRow(), 0);
    EXPECT_EQ(panel(0), QStringLiteral("6 items"));
    EXPECT_EQ(panel(1), QStringLiteral("#1"));
    EXPECT_EQ(panel(3), QStringLiteral("8 images"));
    expect_image(0);
    EXPECT_TRUE(ui.boxes().empty());

    write_units(2, "OTHER.FSU");
    select(cart);
    open("OTHER.FSU");
    EXPECT_EQ(f.LBfsu->count(), 2);
    EXPECT_EQ(f.LBfsu->currentRow(), 0);
    EXPECT_EQ(panel(0), QStringLiteral("2 items"));
    EXPECT_EQ(panel(1), QStringLiteral("#1"));
    EXPECT_EQ(panel(3), QStringLiteral("1 images"));
    EXPECT_FALSE(f.CBgrp->isEnabled());
    expect_image(0);
    EXPECT_EQ(f.OD1.file_name, qpath("OTHER.FSU"));
}

TEST_F(BrowseTest, ATypedFileThatDoesNotExistChangesNothing) {
    TMForm& f = launch_and_open();
    select(hawk);
    FSUarchive* const before = f.fsu;
    const std::vector<uint8_t> picture = shown();
    open("NONE.FSU");
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(f.fsu, before);
    EXPECT_EQ(f.LBfsu->count(), item_total);
    EXPECT_EQ(f.LBfsu->currentRow(), hawk);
    EXPECT_EQ(panel(0), QStringLiteral("6 items"));
    EXPECT_EQ(panel(1), QStringLiteral("#3"));
    EXPECT_EQ(shown(), picture);
}

TEST_F(BrowseTest, AnArchiveWithNoItemsListsAndSelectsNothing) {
    TMForm& f = launch();
    write_units(0, "NONE.FSU");
    open("NONE.FSU");
    ASSERT_NE(f.fsu, nullptr);
    EXPECT_EQ(f.LBfsu->count(), 0);
    EXPECT_EQ(f.LBfsu->currentRow(), -1);
    EXPECT_EQ(panel(0), QStringLiteral("0 items"));
    EXPECT_EQ(panel(1), QStringLiteral("#0"));
    EXPECT_EQ(panel(3), QStringLiteral("0 images"));
    EXPECT_EQ(f.fsu->image_count, 0);
    EXPECT_EQ(f.img->Bitmap().Width(), 0);
    EXPECT_TRUE(ui.boxes().empty());
}

// After an open that failed the window is as a start without an archive leaves it.
TEST_F(BrowseTest, AnArchiveThatCannotBeReadIsReportedAndLeavesTheWindowAsAtAStart) {
    launch();
    struct Controls {
        std::vector<QString> panels;
        int lev1, lev1_max, lev2, lev2_max;
        QString lev2_label, group;
        bool group_enabled;
        int picture_width, picture_height;
        bool operator==(const Controls&) const = default;
    };
    auto controls = [&] {
        TMForm& f = *form;
        std::vector<QString> panels;
        for (int i = 0; i < f.SB->panel_count(); ++i)
            panels.push_back(panel(i));
        return Controls{panels,
                        f.TBlev1->value(),
                        f.TBlev1->maximum(),
                        f.TBlev2->value(),
                        f.TBlev2->maximum(),
                        f.LblLev2->text(),
                        f.CBgrp->currentText(),
                        f.CBgrp->isEnabled(),
                        f.img->Bitmap().Width(),
                        f.img->Bitmap().Height()};
    };
    const Controls at_start = controls();
    open();
    TMForm& f = *form;
    select(tower);
    select(cart);
    f.TBlev1->setValue(1);
    extras().playback().play();
    ASSERT_TRUE(extras().playback().playing());
    ASSERT_FALSE(controls() == at_start);

    write_file(path("SHORT.FSU"), std::vector<uint8_t>{1, 2, 3});
    std::wstring message;
    try {
        FSUarchive probe(qpath("SHORT.FSU").toStdWString().c_str());
    } catch (const Exception& error) {
        message = error.wide_message();
    }
    ASSERT_FALSE(message.empty());
    ui.asked.clear();
    open("SHORT.FSU");
    ASSERT_EQ(ui.asked.size(), 2u); // the dialog, then the box
    const Asked& box = ui.asked[1];
    expect_error_box(box, QString::fromStdWString(message));
    EXPECT_EQ(box.owner, &f);
    EXPECT_EQ(f.fsu, nullptr);
    EXPECT_EQ(f.LBfsu->count(), 0);
    EXPECT_TRUE(controls() == at_start);
    EXPECT_FALSE(extras().playback().playing());
    // With no archive every browsing handler does nothing.
    f.LBfsuClick();
    f.CBgrpChange();
    f.TBlev2Change();
    f.CBzoom->setChecked(true);
    EXPECT_TRUE(controls() == at_start);
}

TEST_F(BrowseTest, AnArchiveTooLargeForTheFormatIsRefusedWithItsReason) {
    TMForm& f = launch_and_open();
    // Sparse: before the size was checked, the open read all 5 GiB of it.
    write_file(path("HUGE.FSU"), std::vector<uint8_t>(8));
    std::filesystem::resize_file(path("HUGE.FSU"), 5ull << 30);
    open("HUGE.FSU");
    ASSERT_EQ(ui.asked.size(), 3u); // two dialogs, then the box
    expect_error_box(ui.asked[2], QStringLiteral("Can't load Quillmarsh FSU archive!\n File \"") +
                                      qpath("HUGE.FSU") +
                                      QStringLiteral("\" is too large for an FSU archive (more "
                                                     "than 4 GiB)."));
    EXPECT_EQ(f.fsu, nullptr);
}

TEST_F(BrowseTest, AnItemThatFailsToLoadEmptiesTheListAndTheNextOpenStartsAgain) {
    TMForm& f = launch_and_open();
    select(hawk);
    f.TBlev1->setValue(1);
    const std::vector<uint8_t> picture = shown();
    QTest::keyClick(f.LBfsu, Qt::Key_Down); // the broken item, after the hawk
    ASSERT_EQ(ui.asked.size(), 2u);
    const Asked& box = ui.asked[1];
    expect_error_box(box, QStringLiteral("Loading unit failed!"));
    EXPECT_EQ(box.owner, &f);
    EXPECT_EQ(f.fsu, nullptr);
    EXPECT_EQ(f.LBfsu->count(), 0);
    // Nothing of the archive stays: the window is as after an open that failed.
    EXPECT_EQ(panel(0), QStringLiteral("0 items"));
    EXPECT_EQ(panel(1), QStringLiteral("#0"));
    EXPECT_EQ(panel(3), QStringLiteral("0 images"));
    EXPECT_EQ(panel(4), QString());
    EXPECT_EQ(f.TBlev1->value(), 0);
    EXPECT_EQ(f.TBlev1->maximum(), 10);
    EXPECT_EQ(f.img->Bitmap().Width(), 0);
    EXPECT_NE(shown(), picture);
    f.FormResize();
    EXPECT_EQ(f.img->Bitmap().Width(), 0);

    open();
    EXPECT_EQ(ui.asked.size(), 3u);
    ASSERT_NE(f.fsu, nullptr);
    EXPECT_EQ(f.LBfsu->count(), item_total);
    expect_image(0);
}

TEST_F(BrowseTest, AFailedAutoOpenLeavesTheNextOpenToTheDialog) {
    write_good_config("last_path=" + path("GONE.FSU") + "\nauto_open=1\n");
    TMForm& f = launch();
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(f.fsu, nullptr);
    open();
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[1].kind, Asked::dialog);
    EXPECT_EQ(ui.asked[1].text, qpath("GONE.FSU")); // the dialog starts on the stored name
    ASSERT_NE(f.fsu, nullptr);
    expect_image(0);
}

TEST_F(BrowseTest, AnItemWithoutImagesDrawsNothingAndKeepsThePicture) {
    TMForm& f = launch_and_open();
    select(cart);
    f.TBlev1->setValue(1);
    const std::vector<uint8_t> picture = shown();
    select(empty);
    EXPECT_EQ(panel(1), QStringLiteral("#5"));
    EXPECT_EQ(panel(3), QStringLiteral("0 images"));
    EXPECT_EQ(panel(4), QStringLiteral("A0b"));
    EXPECT_EQ(f.TBlev1->maximum(), 0);
    EXPECT_EQ(f.TBlev2->maximum(), 0);
    EXPECT_EQ(shown(), picture);
    f.CBzoom->setChecked(true);
    f.resize(f.width() + 40, f.height());
    EXPECT_EQ(shown(), picture);
}

TEST_F(BrowseTest, AnIndexOutsideTheItemIsRefusedAndChangesNothing) {
    TMForm& f = launch_and_open();
    select(hawk);
    f.TBlev1->setValue(1);
    const std::vector<uint8_t> picture = shown();
    EXPECT_EQ(panel(4), QStringLiteral("B0a"));
    // Ranges wider than the item, as a change event inside a handler may briefly see them.
    f.TBlev2->setMaximum(1000);
    f.TBlev1->setMaximum(1000);
    // Each step alone points outside the item's six images.
    for (const auto& [bar, position] :
         {std::pair(f.TBlev2, 3), std::pair(f.TBlev1, 6), std::pair(f.TBlev1, 1000),
          std::pair(f.TBlev2, 1000), std::pair(f.TBlev2, 0), std::pair(f.TBlev1, 6)}) {
        bar->setValue(position);
        EXPECT_EQ(panel(4), QStringLiteral("B0a"));
        EXPECT_EQ(shown(), picture);
    }
    select(tank);
    f.CBgrp->setCurrentIndex(1);
    f.CBgrpChange();
    f.TBlev1->setMaximum(5);
    f.TBlev1->setValue(2); // stand_first + 2 is past the last image
    EXPECT_EQ(panel(4), QStringLiteral("F0a"));
    expect_image(6);
}

TEST_F(BrowseTest, ZoomAndResizeRedrawAtOnce) {
    TMForm& f = launch_and_open();
    f.TBlev1->setValue(2);
    const std::vector<uint8_t> actual = shown();
    f.CBzoom->click();
    EXPECT_NE(shown(), actual);
    expect_image(2, 1);
    const QSize before = f.img->size();
    f.resize(f.width() + 100, f.height() + 60);
    ASSERT_EQ(f.img->size(), before + QSize(100, 60));
    expect_image(2, 1);
    f.CBzoom->click();
    expect_image(2, 0);
}

TEST_F(BrowseTest, WithNoItemDecodedZoomAndResizeDrawNothing) {
    TMForm& f = launch();
    f.CBzoom->click();
    f.resize(f.width() + 100, f.height());
    EXPECT_EQ(f.img->Bitmap().Width(), 0);
    EXPECT_EQ(f.img->Bitmap().Height(), 0);
}

TEST_F(BrowseTest, GammaChangesTheColoursAndNeverThePixels) {
    TMForm& f = launch_and_open();
    f.TBlev1->setValue(1);
    const std::vector<uint8_t> indices = shown();
    const auto colours = f.img->Bitmap().ColorTable();
    f.TBgma->setValue(20);
    EXPECT_EQ(f.LblGma->text(), QStringLiteral("Gamma (2.00):"));
    EXPECT_EQ(shown(), indices);
    expect_image(1);
    EXPECT_NE(f.img->Bitmap().ColorTable(), colours);
    TBitmap reference;
    UnitsPal gamma_2 = *f.pal;
    gamma_2.set_gamma(2.0);
    gamma_2.apply(&reference);
    EXPECT_EQ(f.img->Bitmap().ColorTable(), reference.ColorTable());
    // What the control paints is the bitmap seen through its new colours.
    const QImage painted = f.img->grab().toImage();
    const TBitmap& bitmap = f.img->Bitmap();
    for (int y = 0; y < bitmap.Height(); y += 7)
        for (int x = 0; x < bitmap.Width(); x += 5) {
            const PALETTEENTRY& c = bitmap.ColorTable()[bitmap.ScanLine(y)[x]];
            ASSERT_EQ(painted.pixel(x, y), qRgb(c.red, c.green, c.blue)) << x << ", " << y;
        }
}

TEST_F(BrowseTest, TheGammaLabelUsesTheLocalesSeparatorEvenWithNoArchive) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    TMForm& f = launch();
    EXPECT_EQ(f.LblGma->text(), QStringLiteral("Gamma (1,30):"));
    f.TBgma->setValue(9);
    EXPECT_EQ(f.LblGma->text(), QStringLiteral("Gamma (1,45):"));
    TBitmap reference;
    UnitsPal gamma = *f.pal;
    gamma.set_gamma(1.45);
    gamma.apply(&reference);
    EXPECT_EQ(f.img->Bitmap().ColorTable(), reference.ColorTable());
}

} // namespace
