/*
 * Gives each test a temporary directory as its current directory, the scripted dialogs as its user
 * interface, and small input files made on demand. A test writes its files first, then calls
 * launch() or start(), whose window lives in `form` until TearDown().
 */
#include "AppTest.h"

#include "FSUwriter.h"
#include "FSwriter.h"
#include "WriteFile.h"

#include <QApplication>
#include <QLocale>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

void AppTest::SetUp() {
    // mkdtemp replaces the six X's in place, so `pattern` holds the real directory name
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "fsuview-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    previous_dir = fs::current_path();
    fs::current_path(dir);
    TApplication::instance()->set_ui(ui);
}

void AppTest::TearDown() {
    // The window goes first, while its directory still exists; the current directory is then left
    // before it is deleted.
    form.reset();
    QLocale::setDefault(QLocale::system());
    fs::current_path(previous_dir);
    fs::remove_all(dir);
}

std::vector<uint8_t> AppTest::pal_bytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7);
    return bytes;
}

void AppTest::write_common(size_t units_pal, size_t system_pal, const std::string& name) {
    std::vector<FSmember> members = {{"OTHER.DAT", {1, 2, 3}}};
    if (units_pal) members.push_back({"UNITS.PAL", pal_bytes(units_pal)});
    if (system_pal) members.push_back({"SYSTEM.PAL", pal_bytes(system_pal)});
    write_file(path(name), fs_write(members));
}

void AppTest::write_units(int items, const std::string& name) {
    FSUwriter::Archive archive;
    // Eight values, one for each pixel of the 4 x 2 sprite below.
    const std::vector<uint8_t> pixels = {130, 131, 254, 253, 140, 141, 142, 143};
    for (int i = 0; i < items; ++i) {
        FSUwriter::Item item{"ITEM" + std::to_string(i), {}, {}, {}};
        item.images.push_back(FSUwriter::image("A0a", FSUwriter::sprite(0, 0, 4, 2, pixels)));
        archive.items.push_back(item);
    }
    write_file(path(name), FSUwriter::archive_bytes(archive));
}

void AppTest::write_config(const std::string& text) {
    std::ofstream(path("config.ini"), std::ios::binary) << text;
}

void AppTest::write_good_config(const std::string& more) {
    write_common();
    // `more` continues the PATH section unless it opens one of its own.
    write_config("[PATH]\ncommon_path=" + path("COMMON.FS") + "\n" + more);
}

std::string AppTest::config() const {
    std::ifstream in(path("config.ini"), std::ios::binary);
    // A config.ini that can't be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TMForm& AppTest::launch() {
    form = std::make_unique<Windows>(ui);
    form->show();
    // Start-up waits in the event loop; without this call the palette check below would come too
    // early.
    QApplication::processEvents();
    EXPECT_NE(form->pal, nullptr);
    return *form;
}

void AppTest::expect_error_box(const Asked& a, const QString& text, const QString& caption) {
    EXPECT_EQ(a.kind, Asked::box);
    EXPECT_EQ(a.text, text);
    EXPECT_EQ(a.caption, caption);
    EXPECT_EQ(a.icon, MsgIcon::error);
    EXPECT_EQ(a.buttons, MsgButtons::ok);
}

TMForm& AppTest::start() {
    form = std::make_unique<Windows>(ui);
    // Installed before FormShow() so that a close during start-up is counted; launch() installs no
    // counter.
    form->installEventFilter(&counter);
    form->FormShow();
    return *form;
}
