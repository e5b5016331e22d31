// Safe saving: our temporary names and their cleaning, the rename into place with and without
// replacing, folder handles that refuse links, and the file size signal.
#include "Exception.h"
#include "OutputFolder.h"
#include "SafeFile.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next line runs. An existing file is cut to nothing first.
    std::ofstream(path, std::ios::binary) << text;
}

// A PID that no process has: one of a child that has ended and been reaped.
pid_t dead_pid() {
    const pid_t child = ::fork();
    // _exit leaves at once, without flushing the stdio buffers copied from the parent, which could
    // print their text twice. The wait that follows matters too: until then the ended child is a
    // zombie and its PID still exists.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Gives each test a new empty folder and an open handle on it. The functions under test take the
// handle and a name relative to it, while the checks use the path.
class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "safefile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = name;
        dirfd = open_folder(AT_FDCWD, dir.c_str(), true);
        ASSERT_GE(dirfd, 0);
    }
    void TearDown() override {
        ::close(dirfd);
        fs::remove_all(dir);
    }

    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& e : fs::directory_iterator(dir))
            all.push_back(e.path().filename());
        std::sort(all.begin(), all.end());
        return all;
    }

    fs::path dir;
    // Stays -1 if SetUp fails early, so TearDown closes no descriptor that belongs to something
    // else.
    int dirfd = -1;
};

struct OwnerCase {
    const char* entry;
    const char* name; // "" for any name
    pid_t pid;        // 0: not ours
};

void PrintTo(const OwnerCase& c, std::ostream* out) {
    *out << '"' << c.entry << "\" for \"" << c.name << '"';
}

class TemporaryOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(TemporaryOwner, OnlyOurPatternForTheNameGivesAPid) {
    const OwnerCase& c = GetParam();
    const std::optional<pid_t> pid = temporary_owner(c.entry, c.name);
    EXPECT_EQ(pid.value_or(0), c.pid);
}

// A name of ours is the file's name, .tmp, a PID, a hyphen and a number: config.ini.tmp123-4
// belongs to process 123. Most other rows are near misses, such as an absent PID or number, PID 0,
// a PID too large to hold, nothing before .tmp, or text after the number.
INSTANTIATE_TEST_SUITE_P(
    Table, TemporaryOwner,
    ::testing::Values(
        OwnerCase{"config.ini.tmp123-4", "config.ini", 123},
        OwnerCase{"config.ini.tmp123-4", "", 123}, OwnerCase{"A00.bmp.tmp7-10", "", 7},
        OwnerCase{"config.ini.tmp123-4", "other.ini", 0},
        OwnerCase{"xconfig.ini.tmp123-4", "config.ini", 0}, OwnerCase{"config.ini.tmp123-", "", 0},
        OwnerCase{"config.ini.tmp-4", "", 0}, OwnerCase{"config.ini.tmpx-4", "", 0},
        OwnerCase{".tmp123-4", "", 0}, OwnerCase{"config.ini.tmp0-1", "", 0},
        OwnerCase{"config.ini.tmp99999999999999999999-1", "", 0}, OwnerCase{"a.tmp12-3.bak", "", 0},
        OwnerCase{"a.tm12-3", "", 0}, OwnerCase{"config.ini", "config.ini", 0}));

TEST(TemporaryName, ReadsBackAsOursAndFitsAFileNameWhenTheNameIsLong) {
    for (const std::string& name : {std::string("config.ini"), std::string(255, 'n')}) {
        // The suffix .tmp4321-17 has 11 characters, so a name of 255 must be cut to stay within
        // 255. temporary_owner has to match the cut form against the full name.
        const std::string temp = temporary_name(name, 4321, 17);
        EXPECT_LE(temp.size(), 255u);
        EXPECT_EQ(temporary_owner(temp, name).value_or(0), 4321);
        EXPECT_EQ(temporary_owner(temp).value_or(0), 4321);
    }
    EXPECT_EQ(temporary_name("config.ini", 12, 3), "config.ini.tmp12-3");
    // A path keeps its folders; only its last part is cut.
    const std::string in_folder = temporary_name("out/01-TA000/" + std::string(255, 'n'), 5, 6);
    EXPECT_EQ(in_folder.rfind("out/01-TA000/nnn", 0), 0u);
    EXPECT_EQ(in_folder.size(), 13 + temporary_name(std::string(255, 'n'), 5, 6).size());
}

TEST_F(SafeFileTest, CleaningRemovesOnlyOurFilesOfProcessesThatEnded) {
    const std::string dead = std::to_string(dead_pid());
    const std::string self = std::to_string(::getpid());
    // Each name tests a reason to stay or go: two have a dead owner, one belongs to this running
    // process, one to PID 1, which exists even if we may not signal it, and one has no suffix.
    for (const std::string& name :
         {"A00.bmp.tmp" + dead + "-1", "config.ini.tmp" + dead + "-2", "A01.bmp.tmp" + self + "-1",
          std::string("A02.bmp.tmp1-1"), std::string("A03.bmp")})
        write_text(dir / name, "x");
    // The name matches and its owner is dead, but it is a folder, so it stays.
    fs::create_directory(dir / ("folder.tmp" + dead + "-1"));
    // The call limited to config.ini comes first; in the other order the unlimited call would
    // remove both files and leave this one nothing to count.
    EXPECT_EQ(clean_stale_temporaries(dirfd, "config.ini"), 1);
    EXPECT_EQ(clean_stale_temporaries(dirfd), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"A01.bmp.tmp" + self + "-1", "A02.bmp.tmp1-1",
                                                 "A03.bmp", "folder.tmp" + dead + "-1"}));
}

// Both ways into place without replacing: renameat2 and the link fallback.
TEST_F(SafeFileTest, AMoveThatMustNotReplaceLeavesWhateverHoldsTheName) {
    using Move = int (*)(int, const std::string&, const std::string&);
    // The lambda fixes the replace argument to false, so both functions have one signature and go
    // through the same steps.
    const Move moves[] = {[](int fd, const std::string& t, const std::string& n) {
                              return move_into_place(fd, t, n, false);
                          },
                          link_into_place};
    for (const Move move : moves) {
        fs::remove_all(dir);
        fs::create_directory(dir);
        ::close(dirfd);
        // The old handle refers to the folder just removed, so a new one is opened for this round.
        dirfd = open_folder(AT_FDCWD, dir.c_str(), true);
        write_text(dir / "temp", "new");
        write_text(dir / "file", "old");
        // A link whose target is missing looks absent to a check that follows links, yet it holds
        // the name.
        fs::create_symlink("nowhere", dir / "dangling");
        EXPECT_EQ(move(dirfd, "temp", "file"), EEXIST);
        EXPECT_EQ(move(dirfd, "temp", "dangling"), EEXIST);
        EXPECT_EQ(read_text(dir / "file"), "old");
        EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
        // The refused moves left temp where it was, so it can still be moved to a free name, after
        // which temp is gone.
        EXPECT_EQ(move(dirfd, "temp", "fresh"), 0);
        EXPECT_EQ(read_text(dir / "fresh"), "new");
        EXPECT_EQ(names(), (std::vector<std::string>{"dangling", "file", "fresh"}));
    }
    write_text(dir / "temp", "newer");
    EXPECT_EQ(move_into_place(dirfd, "temp", "file", true), 0);
    EXPECT_EQ(read_text(dir / "file"), "newer");
}

// Both ways of writing a file: unnamed and linked, or named and moved.
class WriteWays : public SafeFileTest, public ::testing::WithParamInterface<bool> {
protected:
    // True selects the named temporary, false the unnamed one. Both return 0 or an errno value.
    int write(const std::string& name, const FileWriter& writer, bool replace, bool sync = false) {
        return GetParam() ? write_named_file_at(dirfd, name, writer, replace, sync)
                          : write_file_at(dirfd, name, writer, replace, sync);
    }
};

TEST_P(WriteWays, AFailedWriteLeavesNoTemporaryAndTheOldFileWhole) {
    write_text(dir / "A00.bmp", "old");
    // A writer reports failure by returning false with errno set, and that errno becomes the
    // result of the write. Seven bytes are written first so that there is something to clean up.
    const auto fail = [](int fd) {
        write_all(fd, "partial", 7);
        errno = ENOSPC;
        return false;
    };
    const auto write_new = [](int fd) { return write_all(fd, "new", 3); };
    EXPECT_EQ(write("A00.bmp", fail, true), ENOSPC);
    EXPECT_EQ(write("A01.bmp", fail, false), ENOSPC);
    EXPECT_EQ(write("A00.bmp", write_new, false), EEXIST);
    EXPECT_EQ(names(), std::vector<std::string>{"A00.bmp"});
    EXPECT_EQ(read_text(dir / "A00.bmp"), "old");
    EXPECT_EQ(write("A00.bmp", write_new, true, true), 0);
    EXPECT_EQ(read_text(dir / "A00.bmp"), "new");
    EXPECT_EQ(write("A01.bmp", write_new, false), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"A00.bmp", "A01.bmp"}));
}

// Killed part way (by the file size signal, as SIGKILL would): nothing under the final name,
// and whatever is left is ours and goes at the next cleaning.
TEST_P(WriteWays, AWriteKilledPartWayLeavesNoShortFileUnderItsName) {
    write_text(dir / "A00.bmp", "old");
    const std::string big(100000, 'b');
    for (const char* name : {"A00.bmp", "A01.bmp"}) {
        // The limit and the death by signal stay in the child. It may write 4096 of the 100000
        // bytes; going past that raises SIGXFSZ, whose default action ends the process, and
        // run_in_child reports 128 plus the signal number.
        const auto code = run_in_child([&] {
            const rlimit small{4096, 4096};
            CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &small) == 0);
            write(
                name, [&](int fd) { return write_all(fd, big.data(), big.size()); }, true);
            return 0;
        });
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 128 + SIGXFSZ);
    }
    EXPECT_EQ(read_text(dir / "A00.bmp"), "old");
    EXPECT_FALSE(fs::exists(dir / "A01.bmp"));
    // The count is not checked, as the two ways may leave different remains. The killed child has
    // ended, so a file named after its PID counts as stale.
    clean_stale_temporaries(dirfd);
    EXPECT_EQ(names(), std::vector<std::string>{"A00.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Ways, WriteWays, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

// Past `ulimit -f`, a write fails with EFBIG instead of the signal ending the program.
TEST_F(SafeFileTest, ASizeLimitIsAnOrdinaryErrorOnceTheSignalIsIgnored) {
    const auto code = run_in_child([&] {
        // Done in the child, because an ignored signal stays ignored in its process and the tests
        // of killed writes need the default action.
        ignore_file_size_signal();
        const rlimit small{4096, 4096};
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        const std::string big(100000, 'b');
        const int error = write_file_at(
            dirfd, "big.bin", [&](int fd) { return write_all(fd, big.data(), big.size()); }, false);
        CHILD_CHECK(error == EFBIG);
        return 0;
    });
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0) << "128 + 25 is death by SIGXFSZ";
    EXPECT_TRUE(names().empty());
}

TEST_F(SafeFileTest, FolderHandlesRefuseALinkOrAFileInPlaceOfAFolder) {
    fs::create_directory(dir / "outside");
    fs::create_directory_symlink("outside", dir / "link");
    write_text(dir / "file", "x");
    // Starts true so that the first refusal shows that a failed make_folder sets it to false.
    bool created = true;
    const struct {
        const char* name;
        int error;
    } refused[] = {{"link", ELOOP}, {"file", ENOTDIR}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // Cleared so that a value left by an earlier call cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(open_folder(dirfd, r.name, false), -1);
        EXPECT_EQ(errno, r.error);
        errno = 0;
        EXPECT_EQ(make_folder(dirfd, r.name, created), -1);
        EXPECT_EQ(errno, r.error);
        EXPECT_FALSE(created);
    }
    const int linked = open_folder(dirfd, "link", true); // a path the user gave is followed
    EXPECT_GE(linked, 0);
    ::close(linked);
    const int made = make_folder(dirfd, "new", created);
    EXPECT_GE(made, 0);
    EXPECT_TRUE(created);
    ::close(made);
    const int again = make_folder(dirfd, "new", created);
    EXPECT_GE(again, 0);
    EXPECT_FALSE(created);
    ::close(again);
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
}

using OutputFolderTest = SafeFileTest;

// The fallback text differs from each expected message, so a call that does not throw fails the
// comparison.
std::string message_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no exception)";
}

TEST_F(OutputFolderTest, ItemFoldersAndFilesNeverGoThroughALinkAndNeverReplaceWithoutAsking) {
    const OutputFolder out = OutputFolder::open((dir / "out" / "deeper").string(), true);
    EXPECT_TRUE(out.created());
    fs::create_directory(dir / "outside");
    // The target is relative to the folder that holds the link: from out/deeper, two levels up is
    // the test folder.
    fs::create_directory_symlink("../../outside", dir / "out" / "deeper" / "01-TA000");
    EXPECT_EQ(message_of([&] { out.subfolder("01-TA000", true); }),
              "Cannot open folder \"" + out.file_path("01-TA000") + "\". It is a symbolic link.");
    // The name .. is a real folder but leads out of the output folder, so it is refused as well.
    EXPECT_EQ(message_of([&] { out.subfolder("..", true); }).rfind("Cannot open folder", 0), 0u);

    const OutputFolder item = out.subfolder("02-TA001", true);
    EXPECT_TRUE(item.created());
    EXPECT_FALSE(out.subfolder("02-TA001", false).created());
    item.write_file("A00.bmp", std::string_view("first"), false);
    EXPECT_EQ(message_of([&] { item.write_file("A00.bmp", std::string_view("second"), false); }),
              "Cannot create file \"" + item.file_path("A00.bmp") + "\". File exists");
    EXPECT_EQ(read_text(dir / "out" / "deeper" / "02-TA001" / "A00.bmp"), "first");
    item.write_file("A00.bmp", std::string_view("second"), true);
    EXPECT_EQ(read_text(dir / "out" / "deeper" / "02-TA001" / "A00.bmp"), "second");

    // A link at a file's name is refused, or with `replace` replaced; never written through.
    write_text(dir / "outside" / "victim", "keep");
    fs::create_symlink("../../../outside/victim", dir / "out" / "deeper" / "02-TA001" / "A01.bmp");
    EXPECT_TRUE(item.exists("A01.bmp"));
    EXPECT_NE(message_of([&] {
                  item.write_file("A01.bmp", std::string_view("x"), false);
              }).find("File exists"),
              std::string::npos);
    // Replacing swaps the link itself for a new file; writing through it would have changed
    // victim.
    item.write_file("A01.bmp", std::string_view("x"), true);
    EXPECT_FALSE(fs::is_symlink(dir / "out" / "deeper" / "02-TA001" / "A01.bmp"));
    EXPECT_EQ(read_text(dir / "outside" / "victim"), "keep");

    EXPECT_FALSE(out.remove_subfolder_if_empty("02-TA001"));
    const OutputFolder empty = out.subfolder("03-TA002", true);
    EXPECT_TRUE(out.remove_subfolder_if_empty("03-TA002"));
    EXPECT_FALSE(fs::exists(dir / "out" / "deeper" / "03-TA002"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "outside"), fs::directory_iterator()), 1);
}

TEST_F(OutputFolderTest, AFolderThatCannotBeHadRaisesWithItsPath) {
    write_text(dir / "file", "x");
    const std::string path = (dir / "file" / "out").string();
    // Creating is allowed here, but a file stands where a parent folder is needed. In the next
    // check creating is not allowed, so the missing folder is an error.
    EXPECT_EQ(message_of([&] { OutputFolder::open(path, true); }),
              "Cannot open folder \"" + path + "\". It is not a folder.");
    EXPECT_EQ(message_of([&] { OutputFolder::open((dir / "missing").string(), false); }),
              "Cannot open folder \"" + (dir / "missing").string() +
                  "\". No such file or directory");
}

} // namespace
