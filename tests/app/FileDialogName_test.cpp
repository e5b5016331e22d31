// The program's file dialogs (Qt's own, as QtUi shows them) take the name the person sees in the
// name field over a file still selected in the list: the preselected one, one clicked before,
// one the field no longer names. A folder's name opens that folder.
#include "AppTest.h"
#include "RealDialogs.h"

#include "WriteFile.h"

#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

class FileDialogName : public AppTest {
public:
    void SetUp() override {
        AppTest::SetUp();
        for (const char* name : {"old.png", "other.png", "old.bmp"})
            write_file(path(name), std::vector<uint8_t>{'x'});
        fs::create_directory(dir / "sub");
    }
    // The file a dialog of `kind` proposing old.png hands back once `drive` has worked it,
    // relative to the test's folder; "cancelled" when it was not accepted.
    std::string chosen(FileDialog::Kind kind, const std::function<void(DialogFields&)>& drive) {
        FileDialog dialog(kind, QStringLiteral("PNG image (*.png)|*.png|BMP image (*.bmp)|*.bmp"));
        dialog.file_name = qpath("old.png");
        when_file_dialog(drive);
        if (!QtUi().run_file_dialog(nullptr, dialog)) return "cancelled";
        return fs::path(dialog.file_name.toStdString()).lexically_relative(dir).string();
    }
};

TEST_F(FileDialogName, TheNameInTheFieldWinsOverTheFileSelectedInTheList) {
    const QString fresh = QStringLiteral("new.png");
    const struct {
        const char* name;
        FileDialog::Kind kind;
        std::function<void(DialogFields&)> drive;
        const char* file;
    } cases[] = {
        {"preselected, another typed, Enter", FileDialog::save,
         [&](DialogFields& f) {
             click_listed(f, QStringLiteral("old.png"));
             type_name_and_accept(f, fresh);
         },
         "new.png"},
        {"preselected, another typed, Save", FileDialog::save,
         [&](DialogFields& f) {
             f.name->setFocus();
             f.name->selectAll();
             QTest::keyClicks(f.name, fresh);
             press_accept(f);
         },
         "new.png"},
        {"a file clicked, then a name typed", FileDialog::save,
         [&](DialogFields& f) {
             click_listed(f, QStringLiteral("other.png"));
             type_name_and_accept(f, fresh);
         },
         "new.png"},
        // The person prefixes the clicked file's name by a word dragged from another window.
        {"a file clicked, then a word dropped on the field", FileDialog::save,
         [&](DialogFields& f) {
             click_listed(f, QStringLiteral("other.png"));
             drop_on_name(f, QStringLiteral("renamed-"));
             press_accept(f);
         },
         "renamed-other.png"},
        {"a folder's name opens it", FileDialog::save,
         [&](DialogFields& f) {
             click_listed(f, QStringLiteral("other.png"));
             type_name_and_accept(f, QStringLiteral("sub"));
             EXPECT_TRUE(f.dialog->isVisible());
             EXPECT_EQ(fs::path(f.dialog->directory().absolutePath().toStdString()), dir / "sub");
             type_name_and_accept(f, fresh);
         },
         "sub/new.png"},
        // The type's extension replaces the field's; a name typed without one stays so (the
        // export adds the chosen type's).
        {"another type, then a name without extension", FileDialog::save,
         [&](DialogFields& f) {
             click_listed(f, QStringLiteral("old.png"));
             choose_type(f, 1);
             EXPECT_EQ(f.name->text(), QStringLiteral("old.bmp"));
             type_name_and_accept(f, QStringLiteral("new"));
         },
         "new"},
        {"another type, the name kept", FileDialog::save,
         [&](DialogFields& f) {
             choose_type(f, 1);
             QTest::keyClick(f.name, Qt::Key_Return);
         },
         "old.bmp"},
        {"open: a file clicked, another typed", FileDialog::open,
         [&](DialogFields& f) {
             click_listed(f, QStringLiteral("old.png"));
             type_name_and_accept(f, QStringLiteral("other.png"));
         },
         "other.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chosen(c.kind, c.drive), c.file);
    }
}

} // namespace
