// FileLock: an advisory lock (flock) on the file a path names, for files that writers replace by
// a rename, so that each read-modify-write of the file runs alone. POSIX (Linux) only; no Qt.
//
// A rename gives the name a new inode, and a lock on the old one would no longer exclude anyone;
// so once the lock is held the name is looked at again, and when it names another file now the
// lock is taken anew on that one. A missing file is locked through its folder until it exists.
// Only cooperating processes are excluded (the viewer and fsutool through TIniFile); an editor
// that saves the file meanwhile is not. Where no lock can be had (a file system without locks, a
// folder that cannot be opened, a holder that keeps it for more than `wait_limit`) the work goes
// on without one, as it did before locks: a lost key is better than a hung viewer.
#pragma once

#include <chrono>
#include <string>

class FileLock {
public:
    enum class Mode { shared, exclusive };
    static constexpr std::chrono::milliseconds wait_limit{10000};

    FileLock(const std::string& path, Mode mode);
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

private:
    int fd_ = -1;
    int folder_fd_ = -1;
    int open_error_ = 0;
    bool locked_ = false;
};
