// ExtrasTest: the window with an archive of items made for the extras: a unit that moves and
// stands, one whose seventh image no bar position reaches, one whose first image is not of frame
// 0 (only that one is reachable), and one of a single image. Every image has sprite, shadow and
// transparent pixels of its own.
#pragma once

#include "AppTest.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "PictureBox.h"
#include "StatusBar.h"
#include "TBitmap.h"
#include "Windows.h"
#include "WriteFile.h"

#include "ListBox.h"

#include <QApplication>
#include <QCheckBox>

#include <string>
#include <vector>

enum ExtrasItem { tank, odd, late, single, extras_item_count };

inline std::vector<std::string> extras_image_names(ExtrasItem item) {
    switch (item) {
    case tank: // 2 frames of 3 azimuths, 2 standing
        return {"A0a", "B0a", "C0a", "A1a", "B1a", "C1a", "F0a", "F1a"};
    case odd: // 3 azimuths of 2 frames and one image more
        return {"A0a", "B0a", "C0a", "A1a", "B1a", "C1a", "A2a"};
    case late: // no frame 0
        return {"A1a", "B1a", "A2a"};
    case single: // one image of 60 x 50
        return {"A0a"};
    default:
        return {};
    }
}

class ExtrasTest : public AppTest {
public:
    void SetUp() override {
        AppTest::SetUp();
        write_archive("UNITS.FSU");
        write_good_config();
    }

    void write_archive(const std::string& name) {
        const char* const names[] = {"TANK_", "ODD__", "LATE_", "ONE__"};
        FSUwriter::Archive archive;
        for (int item = 0; item < extras_item_count; ++item) {
            FSUwriter::Item entry{names[item], {}, {}, {}};
            int i = 0;
            for (const std::string& image : extras_image_names(ExtrasItem(item)))
                entry.images.push_back(FSUwriter::image(image, sprite(item, i++)));
            archive.items.push_back(entry);
        }
        write_file(path(name), FSUwriter::archive_bytes(archive));
    }

    // Image i of an item: a block of its own size and colours at its own place, with a shadow
    // column on the right and a transparent pixel. The single image is a large one.
    static FSUwriter::Unpacked sprite(int item, int i) {
        const int width = item == single ? 60 : 6 + i % 3, height = item == single ? 50 : 4 + i % 2;
        std::vector<uint8_t> pixels(size_t(width * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y * width + x)] =
                    x == width - 1 ? 253 : uint8_t(130 + item * 16 + i + (x + y) % 3);
        pixels[size_t(width + 1)] = 254;
        return FSUwriter::sprite(10 + i, 20 + i % 2, width, height, pixels);
    }

    // The window shown, start-up run from the event loop, the archive open.
    TMForm& launch(bool open = true) {
        form = std::make_unique<Windows>(ui);
        form->show();
        QApplication::processEvents();
        EXPECT_NE(form->pal, nullptr);
        if (open) {
            ui.files.push_back(qpath("UNITS.FSU"));
            form->MMopen->trigger();
            EXPECT_NE(form->fsu, nullptr);
        }
        return *form;
    }
    void select(int item) {
        form->LBfsu->setCurrentRow(item);
        form->LBfsuClick();
    }
    QString panel(int index) const { return form->SB->panel(index).text; }

    // The picture's bitmap against image `index` rendered afresh at the control's size.
    bool shows(int32_t index, uint8_t background = 144) const {
        TBitmap& shown = form->img->Bitmap();
        TBitmap fresh;
        fresh.SetWidth(shown.Width());
        fresh.SetHeight(shown.Height());
        if (form->fsu->render(index, &fresh, form->CBzoom->isChecked() ? 1 : 0, background, 136) !=
            0)
            return false;
        for (int y = 0; y < shown.Height(); ++y)
            for (int x = 0; x < shown.Width(); ++x)
                if (shown.ScanLine(y)[x] != fresh.ScanLine(y)[x]) return false;
        return true;
    }
};
