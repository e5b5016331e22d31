// "File > Export all items...": its dialog driven as a person drives it (the folder typed, the
// format chosen in its combo, Export clicked); the files are those fsutool's export --all and
// sheet --all write, byte for byte, in the same layout; one question when anything exists; the
// progress dialog's Cancel stops between files and leaves no unfinished item; the window keeps
// its item; what is exported is the archive shown, whatever became of its file.
#include "ExtrasTest.h"
#include "RealDialogs.h"

#include "ExportAll.h"
#include "TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::vector<uint8_t>>; // relative path -> bytes ("" a folder)

Tree tree(const fs::path& root) {
    Tree t;
    if (!fs::exists(root)) return t;
    for (const auto& e : fs::recursive_directory_iterator(root))
        t[fs::relative(e.path(), root).string()] =
            e.is_regular_file() ? read_file(e.path()) : std::vector<uint8_t>();
    return t;
}

class ExportAllTest : public ExtrasTest {
public:
    // Fills the command's dialog with `folder` and format `format`, then presses Export.
    void answer_dialog(const fs::path& folder, int format, bool used = false) {
        when_modal<QDialog>([folder, format, used](QDialog& d) {
            auto* dialog = dynamic_cast<ExportAllDialog*>(&d);
            ASSERT_NE(dialog, nullptr);
            dialog->folder_field->setFocus();
            dialog->folder_field->selectAll();
            QTest::keyClicks(dialog->folder_field, QString::fromStdString(folder.string()));
            dialog->format->setFocus();
            while (dialog->format->currentIndex() < format)
                QTest::keyClick(dialog->format, Qt::Key_Down);
            EXPECT_EQ(dialog->palette_used->isEnabled(), format != 0);
            if (dialog->palette_used->isChecked() != used) {
                dialog->palette_used->setFocus();
                QTest::keyClick(dialog->palette_used, Qt::Key_Space);
            }
            EXPECT_EQ(dialog->palette_used->isChecked(), used);
            QTest::mouseClick(dialog->buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    }
    QAction* command() const { return extras().export_all_action(); }
    // What fsutool writes for the whole archive with these arguments.
    Tree fsutool(const std::string& command, const std::string& more) {
        const fs::path out = dir / ("fsutool" + std::to_string(serial_++));
        const std::string line = std::string(FSUTOOL) + " " + command + " " + path("UNITS.FSU") +
                                 " -c " + path("COMMON.FS") + " --all -q -o " + out.string() + " " +
                                 more + " > /dev/null";
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        return tree(out);
    }

private:
    int serial_ = 0;
};

TEST_F(ExportAllTest, EachFormatWritesWhatFsutoolWritesForTheWholeArchive) {
    struct Case {
        int format;
        const char* command;
        const char* more;
        bool used;
    };
    for (const Case& c : {Case{0, "export", "", false}, Case{1, "export", "--format png", false},
                          Case{2, "sheet", "", false},
                          Case{1, "export", "--format png --palette used", true},
                          Case{2, "sheet", "--sheet-palette used", true}}) {
        SCOPED_TRACE(c.more);
        launch();
        select(2);
        const fs::path out = dir / ("all" + std::to_string(c.format) + (c.used ? "used" : ""));
        answer_dialog(out, c.format, c.used);
        command()->trigger();
        const Tree want = fsutool(c.command, c.more);
        ASSERT_FALSE(want.empty());
        EXPECT_TRUE(tree(out) == want);
        ASSERT_FALSE(ui.asked.empty());
        EXPECT_TRUE(ui.asked.back().text.startsWith(QStringLiteral("All items successfully")));
        // The window keeps its item.
        EXPECT_EQ(form->LBfsu->currentRow(), 2);
        EXPECT_EQ(panel(1), QStringLiteral("#3"));
        EXPECT_TRUE(shows(0));
        form.reset();
        ui.asked.clear();
    }
}

TEST_F(ExportAllTest, TheArchiveShownIsExportedThoughItsFileWasReplacedSince) {
    launch();
    const Tree want = fsutool("export", "");
    write_file(path("UNITS.FSU"), std::vector<uint8_t>{'x'}); // no archive on disk any more
    const fs::path out = dir / "all";
    answer_dialog(out, 0);
    command()->trigger();
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(tree(out) == want);
    ASSERT_FALSE(ui.asked.empty());
    EXPECT_TRUE(ui.asked.back().text.startsWith(QStringLiteral("All items successfully")));
}

TEST_F(ExportAllTest, OneQuestionForEverythingThatExistsAndNoKeepsIt) {
    launch();
    const fs::path out = dir / "all";
    answer_dialog(out, 0);
    command()->trigger();
    const Tree first = tree(out);
    write_file((out / "2-ODD" / "A0a.bmp").string(), std::vector<uint8_t>{1, 2, 3});
    const Tree changed = tree(out);
    ui.asked.clear();
    ui.answers = {MsgResult::no};
    answer_dialog(out, 0);
    command()->trigger();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.asked[0].caption, QStringLiteral("Warning ..."));
    EXPECT_TRUE(tree(out) == changed);
    ui.answers = {MsgResult::yes};
    answer_dialog(out, 0);
    command()->trigger();
    EXPECT_TRUE(tree(out) == first);
}

// Clicks Cancel in the progress dialog as soon as it shows: the click is queued from its show,
// so it comes with the export's next look at the events, within the first item (of 8 images)
// however fast or slow the machine is.
class CancelWhenShown : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* progress = qobject_cast<QProgressDialog*>(watched);
        if (!progress || clicked_) return false;
        clicked_ = true;
        QMetaObject::invokeMethod(
            this,
            [progress = QPointer<QProgressDialog>(progress)] {
                auto* cancel = progress ? progress->findChild<QPushButton*>() : nullptr;
                ASSERT_NE(cancel, nullptr);
                QTest::mouseClick(cancel, Qt::LeftButton);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    bool clicked_ = false;
};

TEST_F(ExportAllTest, CancelInTheProgressStopsBetweenFilesAndLeavesNoUnfinishedItem) {
    launch();
    const fs::path out = dir / "all";
    answer_dialog(out, 1);
    CancelWhenShown cancel;
    qApp->installEventFilter(&cancel);
    command()->trigger();
    qApp->removeEventFilter(&cancel);
    ASSERT_FALSE(ui.asked.empty());
    EXPECT_TRUE(ui.asked.back().text.startsWith(QStringLiteral("Export cancelled: 0 of 4 items")))
        << ui.asked.back().text.toStdString();
    // The first item's files written before the stop, and its folder, are taken away again.
    EXPECT_TRUE(tree(out).empty()) << tree(out).begin()->first;
}

} // namespace
