// FileLock: an advisory lock (flock) on the file a path names, for files that writers replace by
// a rename, so that each read-modify-write of the file runs alone. POSIX (Linux) only; no Qt.
//
// A rename gives the name a new inode, and a lock on the old one would no longer exclude anyone;
// so once the lock is held the name is looked at again, and when it names another file now the
// lock is taken anew on that one. A missing file is locked through its folder until it exists.
// Only cooperating processes are excluded (the viewer and fsutool through TIniFile); an editor
// that saves the file meanwhile is not. Where no lock can be had (a file system without locks, a
// folder that cannot be opened) the work goes on without one, as it did before locks. A holder
// that keeps the lock past the wait, or a name that keeps changing, makes the lock busy(): a
// reader may go on without it, a writer must not (it would write into a file another writer is
// replacing).
#pragma once

#include <chrono>
#include <string>

class FileLock {
public:
    enum class Mode { shared, exclusive };
    static constexpr std::chrono::milliseconds wait_limit{10000};

    using Clock = std::chrono::steady_clock;

    // Waits for the lock up to wait_limit, or up to `until` (a time already past: one try).
    FileLock(const std::string& path, Mode mode);
    FileLock(const std::string& path, Mode mode, Clock::time_point until);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The locked file, open for reading (for writing too where it allowed that), without waiting
    // on a FIFO; -1 when the path names no file or it could not be opened: open_error() is then
    // its errno (ENOENT or ENOTDIR for no file).
    int fd() const { return fd_; }
    int open_error() const { return open_error_; }
    // Whether the lock is held (false where none could be had, see above).
    bool locked() const { return locked_; }
    // Whether another process held it past the wait (or the name kept changing).
    bool busy() const { return busy_; }

private:
    int fd_ = -1;
    int folder_fd_ = -1;
    int open_error_ = 0;
    bool locked_ = false;
    bool busy_ = false;
};
