// The Palette window's "Save palette..." as a person uses it: the button, Qt's own save dialog
// with its type chosen in the combo and a name typed, the overwrite question; the file holds the
// colours the window shows, in the chosen type.
#include "ExtrasTest.h"
#include "RealDialogs.h"

#include "CommonArchive.h"
#include "FSarchive.h"
#include "PaletteFile.h"
#include "PaletteWindow.h"
#include "TestFiles.h"
#include "UnitsPal.h"

#include <QPushButton>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class PaletteSaveTest : public ExtrasTest {
public:
    // The dialog starts in the test's folder, the current one; names are typed plain, as the
    // name field's completer would take a typed path's Return for itself.
    PaletteWindow& open_real() {
        show_over(form, real);
        QTest::keyClick(form.get(), Qt::Key_F3);
        return extras().palette_window();
    }
    void save(PaletteWindow& w, int type, const QString& typed) {
        when_file_dialog([type, typed](DialogFields& d) {
            ASSERT_NE(d.types, nullptr);
            choose_type(d, type);
            type_name_and_accept(d, typed);
        });
        QTest::mouseClick(w.save_button(), Qt::LeftButton);
    }
    RealDialogUi real;
};

} // namespace

TEST_F(PaletteSaveTest, TheChosenTypeIsWrittenWithTheWindowsColours) {
    PaletteWindow& w = open_real();
    ASSERT_TRUE(w.isVisible());
    ASSERT_EQ(w.save_button()->text(), QStringLiteral("Save palette..."));
    // A typed name with one of the five extensions is written as typed, in the type it names;
    // any other name gets the chosen type's extension.
    const struct {
        int type;
        const char* typed;
        const char* file;
        const char* starts;
    } cases[] = {{0, "a", "a.gpl", "GIMP Palette"},
                 {1, "b.pal", "b.pal", "JASC-PAL"},
                 {2, "c", "c.act", ""},
                 {3, "d", "d.png", "\x89PNG"},
                 {4, "e.json", "e.json", "{"},
                 {0, "mine.pal", "mine.pal", "JASC-PAL"},
                 {3, "f.gpl", "f.gpl", "GIMP Palette"},
                 {1, "g.JSON", "g.JSON", "{"},
                 {2, "h.txt", "h.txt.act", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        real.asked.clear();
        save(w, c.type, QString::fromLatin1(c.typed));
        const std::vector<uint8_t> bytes = read_file(dir / c.file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::strlen(c.starts)), c.starts);
        const PaletteColours got = read_palette_colours(bytes, c.file);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(QColor(got[size_t(i)][0], got[size_t(i)][1], got[size_t(i)][2]),
                      w.colours()[size_t(i)])
                << i;
        ASSERT_EQ(real.boxes().size(), 1u);
        EXPECT_TRUE(real.boxes()[0].startsWith(QStringLiteral("Palette successfully saved!\n")));
        EXPECT_TRUE(real.boxes()[0].endsWith(QStringLiteral("/") + QString::fromLatin1(c.file)))
            << real.boxes()[0].toStdString();
    }
    EXPECT_EQ(read_file(dir / "c.act").size(), 768u);
    EXPECT_EQ(read_file(dir / "h.txt.act").size(), 768u);
    EXPECT_FALSE(fs::exists(dir / "f.gpl.png"));
    EXPECT_FALSE(fs::exists(dir / "mine.pal.gpl"));
}

TEST_F(PaletteSaveTest, AnExistingFileIsReplacedOnlyWhenThePersonSaysYes) {
    PaletteWindow& w = open_real();
    const fs::path file = dir / "p.gpl";
    write_file(file.string(), std::vector<uint8_t>{'x'});
    real.answers = {MsgResult::no};
    save(w, 0, QStringLiteral("p.gpl"));
    EXPECT_EQ(read_file(file), std::vector<uint8_t>{'x'});
    ASSERT_EQ(real.boxes().size(), 1u);
    EXPECT_TRUE(real.boxes()[0].startsWith(QStringLiteral("Some files already exists")));
    real.answers = {MsgResult::yes};
    save(w, 0, QStringLiteral("p.gpl"));
    EXPECT_GT(read_file(file).size(), 256u);
}

// A COMMON.FS rewritten by the core's writer (a palette mod) is the one the viewer starts from.
TEST_F(PaletteSaveTest, TheViewerStartsFromARewrittenCommonFs) {
    std::vector<uint8_t> rewritten;
    {
        const FSarchive common(path("COMMON.FS").c_str());
        std::vector<uint8_t> units(288, 0);
        units[3 * (150 - 128)] = 0xAB;
        rewritten = replace_common_member(common, "units.pal", units);
    }
    TempFile written(rewritten);
    fs::copy_file(written.path(), dir / "COMMON.FS", fs::copy_options::overwrite_existing);
    launch();
    ASSERT_NE(form->pal, nullptr);
    EXPECT_EQ(form->pal->palette[3 * 150], 0xAB);
    EXPECT_EQ(form->pal->palette[3 * 151], 0);
}
