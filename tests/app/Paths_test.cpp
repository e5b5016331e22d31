// The window's settings as the file system's bytes: a config.ini that exists but cannot be read
// stops start-up with its reason and is never written over; paths that are not UTF-8 open the
// archive and travel back into config.ini unchanged.
#include "AppTest.h"

#include "ChildProcess.h"
#include "ListBox.h"

#include <QApplication>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Run as a user other than root, for whom mode 0200 means "cannot read".
TEST_F(AppTest, AConfigThatCannotBeReadStopsStartUpAndIsNeverRewritten) {
    std::string why_not;
    const std::optional<int> code = run_as_non_root(why_not, [](const std::string& folder) {
        const std::string config = folder + "/config.ini";
        const std::string content = "[PATH]\r\nlast_path=/x/u.fsu\r\ncommon_path=/x/C.FS\r\n"
                                    "[SETUP]\r\ngamma=1.5\r\n";
        std::ofstream(config, std::ios::binary) << content;
        CHILD_CHECK(::chmod(config.c_str(), 0200) == 0);
        CHILD_CHECK(::chdir(folder.c_str()) == 0);
        ScriptedUi ui;
        {
            Windows windows(ui);
            TMForm& f = windows.main();
            f.FormShow();
            f.FormClose();
        }
        const std::vector<QString> boxes = ui.boxes();
        CHILD_CHECK(boxes.size() == 1);
        CHILD_CHECK(boxes[0] == QStringLiteral("Can't read \"config.ini\"! Permission denied"));
        CHILD_CHECK(::chmod(config.c_str(), 0600) == 0);
        CHILD_CHECK(text_of(config) == content);
        return 0;
    });
    if (!code) GTEST_SKIP() << why_not;
    EXPECT_EQ(*code, 0);
}

TEST_F(AppTest, PathsThatAreNotUtf8OpenAndAreWrittenBackAsTheirBytes) {
    const fs::path latin1 = dir / "caf\xe9";
    fs::create_directory(latin1);
    write_units(3, "units.fsu");
    fs::rename(dir / "units.fsu", latin1 / "units.fsu");
    const std::string archive = (latin1 / "units.fsu").string();
    const std::string folder = latin1.string() + "/";
    write_good_config("last_path=" + archive + "\nauto_open=1\nexport_path=" + folder + "\n");
    TMForm& f = launch();
    EXPECT_TRUE(ui.boxes().empty());
    ASSERT_NE(f.fsu, nullptr);
    EXPECT_EQ(f.LBfsu->count(), 3);
    // The dialog shows the name as text; the bytes stay behind it.
    EXPECT_EQ(f.OD1.file_name, QString::fromLatin1(archive.c_str()));
    f.close();
    const std::string written = config();
    EXPECT_NE(written.find("last_path=" + archive + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find("export_path=" + folder + "\n"), std::string::npos) << written;
}
