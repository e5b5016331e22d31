// Opening a game file: only a regular file opens, and nothing blocks on the way.
#include "FileOpen.h"

#include "ChildProcess.h"
#include "Exception.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(FileOpen, OnlyARegularFileOpensAndAFifoDoesNotBlock) {
    const TempFile file({'F', 'S', 1, 2});
    std::FILE* opened = open_for_reading(file.c_path());
    ASSERT_NE(opened, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, opened), 4u); // reads wait for their bytes
    EXPECT_EQ(bytes[1], 'S');
    std::fclose(opened);

    const fs::path fifo = file.path() + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const fs::path folder = file.path() + ".folder";
    fs::create_directory(folder);
    // Opening a FIFO for reading normally waits for a writer, and none comes here. The child
    // process turns such a hang into an empty result after 20 seconds instead of stalling the
    // whole run.
    const auto code = run_in_child(
        [&] {
            // Comparing the count of open files before and after shows that a refused path leaves
            // no descriptor behind.
            const size_t before = open_files();
            for (const char* path :
                 {fifo.c_str(), folder.c_str(), "/dev/null", "/dev/zero", "/no/such/file", ""})
                if (std::FILE* f = open_for_reading(path)) {
                    std::fprintf(stderr, "opened %s\n", path);
                    std::fclose(f);
                    return 1;
                }
            CHILD_CHECK(open_files() == before);
            return 0;
        },
        std::chrono::seconds(20));
    // Removed before the assertions, so that a failure does not leave them on disk.
    fs::remove(fifo);
    fs::remove(folder);
    ASSERT_TRUE(code.has_value()) << "blocked opening the FIFO";
    EXPECT_EQ(*code, 0);
}

TEST(FileOpen, WholeFileReadSaysWhyItCannotOpen) {
    const TempFile file({'F', 'S', 1, 2});
    // The limit is inclusive: 4 bytes pass with a limit of 4, and a limit of 3 is refused below.
    EXPECT_EQ(read_whole_file(file.path(), 4), (std::vector<uint8_t>{'F', 'S', 1, 2}));
    // Gives the exception's text, or "read" if nothing was thrown, so an unexpected success fails
    // the comparison with a clear value.
    const auto message = [](const std::string& path, uint64_t limit) {
        try {
            read_whole_file(path, limit);
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::string("read");
    };
    EXPECT_EQ(message(file.path(), 3), "\"" + file.path() + "\" is too large.");
    const std::string missing = file.path() + ".missing";
    EXPECT_EQ(message(missing, 4), "Cannot open \"" + missing + "\". No such file or directory.");
    const fs::path folder = file.path() + ".folder";
    fs::create_directory(folder);
    // A folder exists, so there is no system error text to quote as for the missing file; the
    // message gives its own reason.
    EXPECT_EQ(message(folder.string(), 4),
              "Cannot open \"" + folder.string() + "\". It is not a regular file.");
    fs::remove(folder);
}
