// Runs the fsutool program with given arguments, stdin from /dev/null and stdout and stderr
// caught in files (so neither is a terminal), and gives back its exit status and both outputs.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct ToolRun {
    int status = -1; // the exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// With `file_blocks` > 0 the program runs under that file size limit (sh's ulimit -f, in blocks
// of 512 bytes), through /bin/sh. `meanwhile`, when given, is called with the running program's
// process id before it is waited for. With `usage`, the program's resource use (its peak memory
// in ru_maxrss) is put there. `program` is the fsutool to run: the build's, or a copy of it.
inline ToolRun run_fsutool(const std::vector<std::string>& args, int file_blocks = 0,
                           const std::function<void(pid_t)>& meanwhile = {},
                           struct rusage* usage = nullptr,
                           const std::string& program = FSUTOOL_PATH) {
    static int serial = 0;
    const std::string base =
        (std::filesystem::temp_directory_path() /
         ("fsutool_run_" + std::to_string(getpid()) + "_" + std::to_string(serial++)))
            .string();
    const std::string out_path = base + ".out", err_path = base + ".err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> words = {program};
    if (file_blocks > 0)
        words = {"/bin/sh", "-c",
                 "ulimit -f " + std::to_string(file_blocks) + " && exec \"$0\" \"$@\"", program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(started));
    if (meanwhile) meanwhile(pid);
    int wait_status = 0;
    struct rusage own {};
    wait4(pid, &wait_status, 0, usage != nullptr ? usage : &own);

    ToolRun run;
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.out = slurp(out_path);
    run.err = slurp(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return run;
}

// The demo folder (COMMON.FS, UNITS.FSU, config.ini) made in `folder` by mkdemo, as the
// viewer's first command makes it; false when mkdemo failed.
inline bool make_demo(const std::filesystem::path& folder) {
    return std::system((std::string(MKDEMO_PATH) + " '" + folder.string() + "' >/dev/null").c_str()) ==
           0;
}

// Runs `make` (writing a large fixture) in a child process of its own. A program started by
// run_fsutool inherits the peak memory of the process that starts it, as Linux keeps the
// high-water mark across exec: a fixture built here would count in the program's ru_maxrss.
// (So memory figures hold for a test in a process of its own, as CTest runs each.)
inline void make_in_child(const std::function<void()>& make) {
    const pid_t child = ::fork();
    if (child == 0) {
        make();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the fixture could not be made");
}

// Whether a program's peak memory says what it takes: under AddressSanitizer its shadow memory
// and the quarantine of freed blocks add hundreds of megabytes, so memory figures are not
// checked there (the runs themselves are).
inline constexpr bool peak_memory_meaningful() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}
