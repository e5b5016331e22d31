// "File > Apply mod..." as a person uses it: Qt's own open dialog for the patch, its save
// dialog for the modded archive, the overwrite question; the written archive holds the mod and
// is the one shown, made from the archive as shown even when its file changed since; a patch
// that conflicts writes nothing and says why.
#include "ExtrasTest.h"
#include "RealDialogs.h"

#include "ArchiveDiff.h"
#include "ArchivePatch.h"
#include "FSUbuilder.h"
#include "TestFiles.h"

#include <QAction>

#include <gmock/gmock.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class ApplyModTest : public ExtrasTest {
public:
    // The mod: the tank's first two images swapped; its patch beside the archive.
    void SetUp() override {
        ExtrasTest::SetUp();
        FSUwriter::Archive mod = FSUbuilder::read_packed(read_file(dir / "UNITS.FSU"), "t");
        std::swap(mod.items[0].images[0].packed, mod.items[0].images[1].packed);
        const TempFile mod_file(FSUwriter::archive_bytes(mod));
        fs::copy_file(mod_file.path(), dir / "MOD.FSU");
        const std::vector<uint8_t> patch =
            patch_file_bytes(make_patch(path("UNITS.FSU"), path("MOD.FSU")));
        TempFile patch_file(patch);
        fs::copy_file(patch_file.path(), dir / "tank.fsupatch");
    }
    TMForm& launch_real() { return show_over(form, real, path("UNITS.FSU")); }
    // The patch typed in the open dialog, then `target` in the save dialog.
    void apply(const QString& patch, const QString& target) {
        when_file_dialog([this, patch, target](DialogFields& d) {
            type_name_and_accept(d, patch);
            when_file_dialog([target](DialogFields& s) {
                EXPECT_EQ(s.name->text(), QStringLiteral("UNITS-modded.FSU"));
                type_name_and_accept(s, target);
            });
        });
        extras().apply_mod_action()->trigger();
    }
    RealDialogUi real;
};

} // namespace

TEST_F(ApplyModTest, ThePatchedArchiveIsWrittenWhereThePersonSaysAndShown) {
    launch_real();
    EXPECT_EQ(extras().apply_mod_action()->text(), QStringLiteral("&Apply mod..."));
    apply(QStringLiteral("tank.fsupatch"), QStringLiteral("OUT.FSU"));
    ASSERT_TRUE(fs::exists(dir / "OUT.FSU"));
    EXPECT_TRUE(diff_archives(path("MOD.FSU"), path("OUT.FSU")).draws_same());
    ASSERT_FALSE(real.boxes().empty());
    EXPECT_EQ(real.boxes().back(), QStringLiteral("Mod successfully applied!"));
    // The modded archive is the one shown now: the tank's first image is the base's second.
    ASSERT_NE(form->fsu, nullptr);
    const FSUwriter::Archive out = FSUbuilder::read_packed(read_file(dir / "OUT.FSU"), "t");
    EXPECT_EQ(form->fsu->data_size, read_file(dir / "OUT.FSU").size());
    EXPECT_EQ(out.items[0].images[0].packed,
              FSUbuilder::read_packed(read_file(dir / "MOD.FSU"), "t").items[0].images[0].packed);
}

TEST_F(ApplyModTest, TheArchiveShownIsModdedThoughItsFileWasReplacedSince) {
    launch_real();
    write_file(path("UNITS.FSU"), std::vector<uint8_t>{'x'}); // no archive on disk any more
    apply(QStringLiteral("tank.fsupatch"), QStringLiteral("OUT.FSU"));
    ASSERT_TRUE(fs::exists(dir / "OUT.FSU"));
    EXPECT_TRUE(diff_archives(path("MOD.FSU"), path("OUT.FSU")).draws_same());
    ASSERT_FALSE(real.boxes().empty());
    EXPECT_EQ(real.boxes().back(), QStringLiteral("Mod successfully applied!"));
}

TEST_F(ApplyModTest, AnExistingFileIsReplacedOnlyOnYes) {
    launch_real();
    write_file(path("OUT.FSU"), std::vector<uint8_t>{'x'});
    real.answers = {MsgResult::no};
    apply(QStringLiteral("tank.fsupatch"), QStringLiteral("OUT.FSU"));
    EXPECT_EQ(read_file(dir / "OUT.FSU"), std::vector<uint8_t>{'x'});
    ASSERT_FALSE(real.boxes().empty());
    EXPECT_TRUE(real.boxes().back().startsWith(QStringLiteral("Some files already exists")));
}

TEST_F(ApplyModTest, AConflictOrADamagedPatchWritesNothingAndSaysWhy) {
    // The open archive changed the tank otherwise: the patch conflicts there.
    FSUwriter::Archive other = FSUbuilder::read_packed(read_file(dir / "UNITS.FSU"), "t");
    std::swap(other.items[0].images[0].packed, other.items[0].images[2].packed);
    write_file(path("UNITS.FSU"), FSUwriter::archive_bytes(other));
    write_file(path("bad.fsupatch"),
               std::vector<uint8_t>{'F', 'S', 'U', 'P', 'A', 'T', 'C', 'H', 1});
    launch_real(); // one window for both: the second dialog takes the name typed anew
    for (const auto& [patch, says] :
         {std::pair{"tank.fsupatch", "conflict: #1 TANK changed by the patch and otherwise"},
          {"bad.fsupatch", "Cannot read patch"}}) {
        SCOPED_TRACE(patch);
        real.asked.clear();
        when_file_dialog(
            [patch](DialogFields& d) { type_name_and_accept(d, QString::fromLatin1(patch)); });
        extras().apply_mod_action()->trigger();
        ASSERT_EQ(real.boxes().size(), 1u);
        EXPECT_THAT(real.boxes()[0].toStdString(), testing::HasSubstr(says));
        EXPECT_FALSE(fs::exists(dir / "UNITS-modded.FSU"));
    }
}
