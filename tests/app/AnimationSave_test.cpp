// File > Export animation...: through the real (non-native) save dialog driven with QTest, the
// shown azimuth at the playback speed, the standing turntable, the file type switching the
// extension, the overwrite question; every frame of the files played back against the PNG
// export of its image.
#include "AnimationRead.h"
#include "AppTest.h"
#include "ExportFormat.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "ListBox.h"
#include "Playback.h"
#include "PngRead.h"
#include "RealDialogs.h"
#include "StatusBar.h"
#include "TestFiles.h"
#include "Windows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>

namespace fs = std::filesystem;

namespace {

class AnimationSaveTest : public AppTest {
public:
    void SetUp() override {
        AppTest::SetUp();
        // 2 azimuths x 3 frames, then 2 standing images.
        FSUwriter::Item walker{"WALKR", {}, {}, {}};
        const char* names[] = {"A0a", "B0a", "A1a", "B1a", "A2a", "B2a", "F0a", "F1a"};
        for (int i = 0; i < 8; ++i) {
            const int w = 3 + i % 4, h = 2 + i % 3;
            std::vector<uint8_t> px(size_t(w * h));
            for (size_t p = 0; p < px.size(); ++p)
                px[p] = p % 5 == 1 ? 253 : p % 7 == 3 ? 254 : uint8_t(20 + 9 * i + p);
            walker.images.push_back(
                FSUwriter::image(names[i], FSUwriter::sprite(2 * i, i % 3, w, h, px)));
        }
        FSUwriter::Archive archive;
        archive.items = {walker};
        write_file(path("UNITS.FSU"), FSUwriter::archive_bytes(archive));
        write_good_config();
        fs::create_directory(dir / "out");
    }

    TMForm& open() {
        AppTest::launch();
        ui.files = {qpath("UNITS.FSU")};
        form->MMopen->trigger();
        form->LBfsu->setCurrentRow(0);
        form->LBfsuClick();
        ui.asked.clear();
        // From here on the dialogs are Qt's own.
        ui.real_dialog = qt_file_dialog;
        return *form;
    }

    // Runs the command of `action`; `drive` gets the save dialog once it is shown.
    void export_through(const std::function<void(QFileDialog&)>& drive, QAction* action = nullptr) {
        bool driven = false;
        when_file_dialog([&](DialogFields& fields) {
            driven = true;
            drive(*fields.dialog);
        });
        (action != nullptr ? action : form->MManim)->trigger();
        EXPECT_TRUE(driven);
    }

    static QLineEdit& name_field(QFileDialog& box) {
        return *box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }
    static QComboBox& type_box(QFileDialog& box) {
        return *box.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    }
    // A new name typed and Enter pressed, as a person saves.
    static void save_as(QFileDialog& box, const QString& name) {
        DialogFields fields{&box, &type_box(box), &name_field(box)};
        type_name_and_accept(fields, name);
    }

    // Every played frame against the PNG export of `images` with the window's settings.
    void expect_frames(const PlayedAnimation& played, const std::vector<int32_t>& images) {
        const fs::path pngs = dir / ("png" + std::to_string(serial_++));
        fs::create_directory(pngs);
        std::vector<std::string> paths;
        for (int32_t i = 0; i < form->fsu->image_count; ++i)
            paths.push_back((pngs / ("I" + std::to_string(i) + ".png")).string());
        ASSERT_EQ(form->session.write_export(paths, ExportFormat::png), -1);
        ASSERT_EQ(played.shown.size(), 2 * images.size());
        for (size_t k = 0; k < played.shown.size(); ++k) {
            const PngFile png = read_png(read_file(paths[size_t(images[k % images.size()])]));
            ASSERT_EQ(uint32_t(played.width), png.width);
            for (uint32_t y = 0; y < png.height; ++y)
                for (uint32_t x = 0; x < png.width; ++x)
                    ASSERT_EQ(played.shown[k][y * png.width + x], png.at(x, y)) << k;
        }
    }

    QString out(const std::string& name) const {
        return QString::fromStdString((dir / "out" / name).string());
    }

    int serial_ = 0;
};

TEST_F(AnimationSaveTest, ShownAzimuthAsApngThenTheStandingTurntableAsGif) {
    TMForm& f = open();
    f.SD1.initial_dir = out("");
    f.TBlev1->setValue(1);
    extras().playback().set_speed(4);

    // The proposal names the azimuth; APNG chosen as the type, a name typed without extension.
    QString proposed;
    export_through([&](QFileDialog& box) {
        proposed = name_field(box).text();
        type_box(box).setFocus();
        QTest::keyClick(&type_box(box), Qt::Key_Down);
        save_as(box, QStringLiteral("walker"));
    });
    EXPECT_EQ(proposed, QStringLiteral("WALKR-a1.gif"));
    ASSERT_EQ(ui.boxes(), std::vector<QString>{QStringLiteral("Animation successfully exported!")});
    EXPECT_EQ(f.SB->panel(2).text, QStringLiteral(" Export done!"));
    const PlayedAnimation apng = play_apng(read_file(dir / "out" / "walker.png"));
    expect_frames(apng, {1, 3, 5});
    EXPECT_EQ(apng.delay_dens, std::vector<int32_t>(3, 4));

    // The standing group: the turntable, proposed with the type kept (APNG), switched to GIF.
    f.CBgrp->setCurrentIndex(1);
    f.CBgrpChange();
    ui.asked.clear();
    export_through([&](QFileDialog& box) {
        proposed = name_field(box).text();
        type_box(box).setFocus();
        QTest::keyClick(&type_box(box), Qt::Key_Up);
        QTest::keyClick(&name_field(box), Qt::Key_Return);
    });
    EXPECT_EQ(proposed, QStringLiteral("WALKR-turn.png"));
    ASSERT_EQ(ui.boxes(), std::vector<QString>{QStringLiteral("Animation successfully exported!")});
    const PlayedAnimation gif = play_gif(read_file(dir / "out" / "WALKR-turn.gif"));
    expect_frames(gif, {6, 7});
    EXPECT_EQ(gif.delays, std::vector<int32_t>(2, 25));
    EXPECT_FALSE(fs::exists(dir / "out" / "WALKR-turn.png"));

    // Once more: the export's question, and a no keeps the file.
    const auto before = read_file(dir / "out" / "WALKR-turn.gif");
    extras().playback().set_speed(20);
    ui.asked.clear();
    ui.answers = {MsgResult::no};
    export_through([&](QFileDialog& box) { QTest::keyClick(&name_field(box), Qt::Key_Return); });
    ASSERT_EQ(ui.boxes(),
              std::vector<QString>{QStringLiteral("Some files already exists in this folder!\n"
                                                  "Do you want to overwrite them?")});
    EXPECT_EQ(read_file(dir / "out" / "WALKR-turn.gif"), before);
}

// The dialog's file type is what it hands back even where Qt's dialog gives the type's shown
// text (without its patterns) as the selected filter: Export images writes PNG files too.
TEST_F(AnimationSaveTest, TypeChosenInTheDialogCountsForExportImagesToo) {
    TMForm& f = open();
    f.SD1.initial_dir = out("");
    ui.answers = {MsgResult::yes};
    export_through(
        [&](QFileDialog& box) {
            type_box(box).setFocus();
            QTest::keyClick(&type_box(box), Qt::Key_Down);
            QTest::keyClick(&name_field(box), Qt::Key_Return);
        },
        f.MMexp);
    EXPECT_EQ(f.SD1.filter_index, 1);
    // Qt put "A0a.[Pp][Nn][Gg]" in the name field when the type changed; the file is A0a.png.
    EXPECT_TRUE(fs::exists(dir / "out" / "A0a.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 8);
}

TEST_F(AnimationSaveTest, CancelledDialogWritesNothing) {
    TMForm& f = open();
    f.SD1.initial_dir = out("");
    export_through([&](QFileDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

} // namespace
