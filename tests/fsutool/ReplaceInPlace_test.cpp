// fsutool replace --in-place as the owner of the archive sees it: the new file and its .bak keep
// the original's owner, group and mode where the user may give them (root always; a member of
// the archive's group keeps the group, and is told the owner could not be kept); a hard link
// to the original is named as keeping the old archive; a write that fails (a full disk, here a
// file size limit) takes away the .bak it made and leaves the original as it was.
// Owners matter here, so two of these give files away or run as another user; without root
// they skip.
// The other user runs a copy of fsutool in the test's own scratch folder, so that where the
// checkout lies (a home folder of mode 0700) does not matter.
#include "ChildProcess.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "PngReader.h"
#include "PngWriter.h"
#include "SampleUnits.h"
#include "TBitmap.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uid_t other_user = 54321;
constexpr gid_t own_group = 54321;
constexpr gid_t shared_group = 54322;

struct Owner {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool operator==(const Owner&) const = default;
};

Owner owner_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

std::ostream& operator<<(std::ostream& out, const Owner& o) {
    return out << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec;
}

// A unit of one 64 x 64 image, exported as PNG into `edit/`, and that picture turned to noise,
// so that the new archive is kilobytes larger than the original.
class ReplaceInPlace : public testing::Test {
protected:
    void SetUp() override {
        fs::permissions(dir.path(), fs::perms::all);
        fs::copy_file(FSUTOOL_PATH, tool);
        fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        write_file(common, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 5)},
                                     {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 77)}}));
        Bytes pixels(64 * 64, 12);
        write_file(
            archive,
            FSUwriter::archive_bytes(
                {0,
                 {{"UNIT_", {FSUwriter::image("A0a", FSUwriter::sprite(0, 0, 64, 64, pixels))}}}}));
        const ToolRun r = run_fsutool(
            {"export", archive, "-c", common, "--item", "UNIT", "-o", edit, "--format", "png"});
        ASSERT_EQ(r.status, 0) << r.err;
        const FilePicture image =
            PngReader::read_picture(read_file(edit + "/A0a.png"), edit + "/A0a.png");
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf8bit);
        bitmap.SetWidth(image.width);
        bitmap.SetHeight(image.height);
        std::mt19937 random(3);
        for (int32_t row = 0; row < image.height; ++row)
            for (int32_t c = 0; c < image.width; ++c)
                bitmap.ScanLine(row)[c] = uint8_t(random() % 250);
        // Saved with the export's own colour table, so that replace takes its indices.
        std::array<PALETTEENTRY, ColorPalette::entry_count> table{};
        for (size_t n = 0; n < image.table.size(); ++n)
            table[n] = {image.table[n][0], image.table[n][1], image.table[n][2], 0};
        PngWriter(table, png_shadow_index).save(bitmap, edit + "/A0a.png");
        original = read_file(archive);
    }

    std::vector<std::string> args() const {
        return {"replace", archive, "-c", common, "--item", "UNIT", "--from", edit, "--in-place"};
    }

    // The scratch copy of fsutool run as `uid` with primary group `gid` and the extra `groups`;
    // its output files go into the scratch folder too. When the child cannot become that user
    // or start the program, its error says why.
    ToolRun run_as(uid_t uid, gid_t gid, std::vector<gid_t> groups,
                   const std::vector<std::string>& words) const {
        int pipe_ends[2];
        EXPECT_EQ(::pipe(pipe_ends), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_ends[0]);
            const auto tell = [&](const std::string& said, int code) {
                [[maybe_unused]] const ssize_t n = ::write(pipe_ends[1], said.data(), said.size());
                ::_exit(code);
            };
            if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 ||
                ::setuid(uid) != 0)
                tell(std::string(1, '\0') + "test: cannot become user " + std::to_string(uid) +
                         ": " + std::strerror(errno),
                     99);
            ::setenv("TMPDIR", dir.str().c_str(), 1);
            try {
                const ToolRun r = run_fsutool(words, 0, {}, nullptr, tool);
                tell(r.out + '\0' + r.err, r.status < 0 ? 98 : r.status);
            } catch (const std::exception& e) {
                tell(std::string(1, '\0') + "test: as user " + std::to_string(uid) + ": " +
                         e.what(),
                     97);
            }
        }
        ::close(pipe_ends[1]);
        std::string said;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, size_t(n));
        ::close(pipe_ends[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ToolRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const size_t zero = said.find('\0');
        run.out = said.substr(0, zero);
        run.err = zero == std::string::npos ? "" : said.substr(zero + 1);
        return run;
    }

    TempDir dir{"inplace"};
    std::string common = dir / "common.fs";
    std::string archive = dir / "units.fsu";
    std::string edit = dir / "edit";
    std::string tool = dir / "fsutool";
    Bytes original;
};

} // namespace

TEST_F(ReplaceInPlace, RootKeepsTheUsersOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    ASSERT_EQ(::chown(archive.c_str(), other_user, shared_group), 0);
    ASSERT_EQ(::chmod(archive.c_str(), 0640), 0);
    const ToolRun r = run_fsutool(args());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& file : {archive, archive + ".bak"})
        EXPECT_EQ(owner_of(file), (Owner{other_user, shared_group, 0640})) << file;
    EXPECT_TRUE(read_file(archive + ".bak") == original);
}

TEST_F(ReplaceInPlace, AGroupMemberKeepsTheGroupAndModeAndIsToldOfTheOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run fsutool as another user";
    if (const std::string closed = closed_to_others(dir.path()); !closed.empty())
        GTEST_SKIP() << "other users cannot enter " << closed << ", where the scratch folder "
                     << dir.str() << " lies; set TMPDIR to a folder they can reach";
    // The fixture readable by that user whatever root's umask.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        fs::permissions(entry.path(),
                        entry.is_directory() ? fs::perms::all : fs::perms::others_read,
                        fs::perm_options::add);
    ASSERT_EQ(::chown(archive.c_str(), 65534, shared_group), 0);
    ASSERT_EQ(::chmod(archive.c_str(), 0660), 0);
    const ToolRun r = run_as(other_user, own_group, {shared_group}, args());
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& file : {archive, archive + ".bak"})
        EXPECT_EQ(owner_of(file), (Owner{other_user, shared_group, 0660})) << file;
    EXPECT_EQ(r.err, "fsutool: warning: \"" + archive + "\" and \"" + archive +
                         ".bak\" could not be given the original's owner (only root can give a "
                         "file away); they are yours, with the original's permissions\n");
}

TEST_F(ReplaceInPlace, AHardLinkIsNamedAsKeepingTheOldArchive) {
    const std::string other = dir / "other-name.fsu";
    fs::create_hard_link(archive, other);
    const ToolRun r = run_fsutool(args());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "fsutool: warning: the original had 1 other name (a hard link), which keeps "
                     "the old archive; \"" +
                         archive + "\" is a new file\n");
    EXPECT_TRUE(read_file(other) == original);
    EXPECT_FALSE(read_file(archive) == original);
}

TEST_F(ReplaceInPlace, AFailedWriteTakesAwayTheBakItMade) {
    // Room for a file of the original's size, not for the new one's.
    const int blocks = int((original.size() + 511) / 512);
    const ToolRun r = run_fsutool(args(), blocks);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("Cannot create file \"" + archive + "\""), std::string::npos) << r.err;
    EXPECT_TRUE(read_file(archive) == original);
    EXPECT_FALSE(fs::exists(archive + ".bak"));
    // So the retry needs no --force.
    const ToolRun again = run_fsutool(args());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(read_file(archive + ".bak") == original);
}
