// FileLock: taking the lock on the file the name holds at the moment the lock is granted.
#include "FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// flock without waiting for ever: tried again every few milliseconds up to `until`. *busy tells
// a holder that kept it from a lock the file system cannot give.
bool take(int fd, int operation, FileLock::Clock::time_point until, bool* busy) {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) {
            *busy = false;
            return true;
        }
        if (errno == EINTR) continue;
        *busy = errno == EWOULDBLOCK;
        if (errno != EWOULDBLOCK || FileLock::Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

FileLock::FileLock(const std::string& path, Mode mode)
    : FileLock(path, mode, Clock::now() + wait_limit) {}

FileLock::FileLock(const std::string& path, Mode mode, Clock::time_point until) {
    const int operation = mode == Mode::exclusive ? LOCK_EX : LOCK_SH;
    // A name that keeps changing under us is given up after a while, and worked on unlocked.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Read and write where allowed: an exclusive lock over NFS needs a descriptor open for
        // writing.
        fd_ = mode == Mode::exclusive ? ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
        if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        open_error_ = fd_ < 0 ? errno : 0;
        if (fd_ < 0) {
            if (open_error_ != ENOENT && open_error_ != ENOTDIR) return;
            folder_fd_ = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder_fd_ < 0 || !take(folder_fd_, operation, until, &busy_)) return;
            struct stat now {};
            if (::stat(path.c_str(), &now) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
                locked_ = true;
                return;
            }
            ::close(folder_fd_); // it was made meanwhile: lock the file itself
            folder_fd_ = -1;
            continue;
        }
        struct stat held {};
        if (::fstat(fd_, &held) != 0 || !S_ISREG(held.st_mode)) return; // the reader says why
        if (!take(fd_, operation, until, &busy_)) return;
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
            now.st_ino == held.st_ino) {
            locked_ = true;
            return;
        }
        ::close(fd_); // replaced while we waited: the lock is on a file no one reads any more
        fd_ = -1;
    }
    busy_ = true;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    open_error_ = fd_ < 0 ? errno : 0;
}

FileLock::~FileLock() {
    // Closing the descriptors releases their locks.
    if (fd_ >= 0) ::close(fd_);
    if (folder_fd_ >= 0) ::close(folder_fd_);
}
