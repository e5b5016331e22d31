// "Edit > Only the colours each file uses": Export images (the PNG type), Export sprite sheet...,
// Export animation... (GIF and APNG) through the real save dialog, and Copy image, write what
// fsutool writes with --palette used (--sheet-palette used for sheets), byte for byte; off (the
// default), the 256 entries as fsutool's default; the setting is kept in [VIEW].
#include "ExtrasTest.h"
#include "RealDialogs.h"

#include "EditMenu.h"
#include "ExportAll.h"
#include "TestFiles.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::vector<uint8_t>>; // file name -> bytes

Tree tree(const fs::path& folder) {
    Tree t;
    for (const auto& e : fs::directory_iterator(folder))
        t[e.path().filename().string()] = read_file(e.path());
    return t;
}

class ExportPaletteTest : public ExtrasTest {
public:
    // The window at the tank, its dialogs Qt's own, proposing `folder`.
    void open_at(const fs::path& folder) {
        ui.real_dialog = nullptr; // the open dialog is scripted
        launch();
        select(tank);
        ui.real_dialog = qt_file_dialog;
        fs::create_directories(folder);
        form->SD1.initial_dir = QString::fromStdString(folder.string());
    }
    QAction* setting() const { return extras().edit_menu().palette_used; }

    // Runs `action` through its save dialog, type `type` chosen, the proposed name kept.
    void save(QAction* action, int type) {
        when_file_dialog([type](DialogFields& f) {
            choose_type(f, type);
            f.name->setFocus();
            QTest::keyClick(f.name, Qt::Key_Return);
        });
        action->trigger();
        ASSERT_FALSE(ui.asked.empty());
        EXPECT_TRUE(ui.asked.back().text.contains(QStringLiteral("successfully exported")))
            << ui.asked.back().text.toStdString();
        ui.asked.clear();
    }

    // What fsutool writes for the tank with these arguments, by file name.
    Tree fsutool(const std::string& command, const std::string& more) {
        const fs::path out = dir / ("fsutool" + std::to_string(serial_++));
        const std::string line = std::string(FSUTOOL) + " " + command + " " + path("UNITS.FSU") +
                                 " -c " + path("COMMON.FS") + " --item \\#1 -q -o " +
                                 out.string() + " " + more + " > /dev/null";
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        return tree(out);
    }

private:
    int serial_ = 0;
};

TEST_F(ExportPaletteTest, EveryExportAndTheCopyWriteWhatFsutoolWritesWithTheChoice) {
    struct Case {
        bool used;
        const char* png;   // export, sheet and anim's option
        const char* sheet; // sheet's
    };
    for (const Case& c : {Case{false, "", ""},
                          Case{true, "--palette used", "--sheet-palette used"}}) {
        SCOPED_TRACE(c.used);
        const fs::path folder = dir / (c.used ? "used" : "full");
        const fs::path images = folder / "images", sheet = folder / "sheet", anim = folder / "anim";
        open_at(images);
        EXPECT_FALSE(setting()->isChecked()); // the classic window's full table by default
        if (c.used) setting()->trigger();
        EXPECT_EQ(setting()->isChecked(), c.used);

        save(form->MMexp, 1);
        const Tree want = fsutool("export", std::string("--format png ") + c.png);
        ASSERT_FALSE(want.empty());
        EXPECT_TRUE(tree(images) == want);

        // The copy is the PNG export's file of the shown image.
        QGuiApplication::clipboard()->clear();
        extras().copy_shown_image();
        const QByteArray copied =
            QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png"));
        EXPECT_EQ(std::vector<uint8_t>(copied.begin(), copied.end()), want.at("A0a.png"));

        fs::create_directories(sheet);
        form->SD1.initial_dir = QString::fromStdString(sheet.string());
        save(form->MMsheet, 0);
        EXPECT_TRUE(tree(sheet) == fsutool("sheet", c.sheet));

        fs::create_directories(anim);
        form->SD1.initial_dir = QString::fromStdString(anim.string());
        save(form->MManim, 0);
        save(form->MManim, 1);
        Tree both = fsutool("anim", std::string("--azimuth 0 ") + c.png);
        both.merge(fsutool("anim", std::string("--azimuth 0 --format apng ") + c.png));
        ASSERT_EQ(both.size(), 2u);
        EXPECT_TRUE(tree(anim) == both);

        form->close();
        EXPECT_EQ(config().find("palette_used=1") != std::string::npos, c.used);
        form.reset();
    }
}

// Kept in [VIEW]: the next run starts with it and Export all items offers it; unticked, it is
// written off again.
TEST_F(ExportPaletteTest, KeptForTheNextRun) {
    write_good_config("[VIEW]\npalette_used=1\n");
    launch();
    EXPECT_TRUE(setting()->isChecked());
    EXPECT_EQ(form->session.palette_choice, PaletteChoice::used);
    bool offered = false;
    when_modal<QDialog>([&offered](QDialog& d) {
        auto* dialog = dynamic_cast<ExportAllDialog*>(&d);
        ASSERT_NE(dialog, nullptr);
        offered = dialog->palette_used->isChecked();
        dialog->reject();
    });
    extras().export_all_action()->trigger();
    EXPECT_TRUE(offered);
    setting()->trigger();
    EXPECT_EQ(form->session.palette_choice, PaletteChoice::full);
    form->close();
    EXPECT_NE(config().find("palette_used=0"), std::string::npos);
}

} // namespace
