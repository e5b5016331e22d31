// Running a piece of a test in a forked child: to see that it does not hang or die of a signal,
// to give it limits of its own (memory, file size), or to run it as a user other than root where
// permissions matter (root reads a file of mode 000 and writes into a folder of mode 555).
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The body's exit code; an exception escaping it ends the child with 3, so that it never returns
// into the test program (which would run the remaining tests a second time in the child).
inline int child_body_code(const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exception in the child: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "exception in the child\n");
    }
    return 3;
}

// How a child ended: its exit code, or 128 + the signal that ended it; -1 when it was still
// running after `limit` (it is killed then: a hang, not a slow run, since the limit is generous).
inline int wait_for_child(pid_t child, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `body` in a forked child; its exit code is what `body` returns (0: it held), 128 + N when
// signal N ended it, nothing when it hung for `limit`. `body` must not use gtest's assertions
// (they would be counted in the child); it prints what went wrong and returns non-0.
inline std::optional<int> run_in_child(const std::function<int()>& body,
                                       std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int code = child_body_code(body);
        std::fflush(nullptr);
        ::_exit(code);
    }
    const int code = child > 0 ? wait_for_child(child, limit) : -1;
    if (code < 0) return std::nullopt;
    return code;
}

// The folder on the way to `path` (or `path` itself) that users other than its owner and group
// cannot enter (a home folder of mode 0700); empty when there is none.
inline std::string closed_to_others(const std::filesystem::path& path) {
    for (std::filesystem::path at = path;; at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return at.string();
        if (at == at.root_path() || at.parent_path() == at) return {};
    }
}

// Runs `body` as run_in_child does, as a user other than root and given a fresh folder that user
// owns. Nothing when no such user can be had, with the reason in `why_not` (the caller skips
// with it); 124 when the child hung. The folder is removed afterwards.
inline std::optional<int> run_as_non_root(std::string& why_not,
                                          const std::function<int(const std::string& dir)>& body) {
    constexpr int cannot_switch = 77;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (uid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr || nobody->pw_uid == 0) {
            why_not = "no user \"nobody\" other than root to run as";
            return std::nullopt;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    if (const std::string closed = closed_to_others(temp); ::geteuid() == 0 && !closed.empty()) {
        why_not = "user \"nobody\" cannot enter " + closed + ", where the scratch folder " +
                  temp.string() + " lies; set TMPDIR to a folder other users can reach";
        return std::nullopt;
    }
    std::string dir = (temp / "as-user-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        why_not = "cannot make a scratch folder in " + temp.string();
        return std::nullopt;
    }
    if (::geteuid() == 0 && ::chown(dir.c_str(), uid, gid) != 0) {
        std::filesystem::remove_all(dir);
        why_not = "cannot give the scratch folder " + dir + " to user \"nobody\"";
        return std::nullopt;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(cannot_switch);
        if (::geteuid() == 0) ::_exit(cannot_switch);
        const int code = child_body_code([&] { return body(dir); });
        std::fflush(nullptr);
        ::_exit(code == cannot_switch ? cannot_switch + 1 : code);
    }
    const int code = child > 0 ? wait_for_child(child, std::chrono::seconds(60)) : -1;
    // As root again: the child's files may have lost their permissions on purpose.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir, ignored);
    if (code < 0) return 124; // hung: killed after the limit
    if (code == cannot_switch) {
        why_not = "cannot switch to user \"nobody\"";
        return std::nullopt;
    }
    return code;
}

// gtest's EXPECT for the body of a child: prints the failed condition and ends the body with 1.
#define CHILD_CHECK(condition)                                                                     \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);           \
            return 1;                                                                              \
        }                                                                                          \
    } while (0)
