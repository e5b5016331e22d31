// Runs a program for a benchmark, as a process of its own: its standard output to a file
// (/dev/null by default), and gives back its exit status, -1 when it did not start or exit,
// and where asked its peak memory.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

// The exit status (-1 when it did not start or exit) and the peak resident memory of one run.
struct ProcessRun {
    int status = -1;
    long peak_kib = 0;
};

inline ProcessRun run_process_measured(std::vector<std::string> words,
                                       const char* output = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProcessRun ran;
    if (started != 0) return ran;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return ran;
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.peak_kib = usage.ru_maxrss;
    return ran;
}

inline int run_process(std::vector<std::string> words, const char* output = "/dev/null") {
    return run_process_measured(std::move(words), output).status;
}
