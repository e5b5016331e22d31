// SafeFile: temporary files of our pattern, their removal, rename into place and folder handles
// that do not follow links. POSIX (Linux) only.
#include "SafeFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view marker = ".tmp";

} // namespace

std::string temporary_name(std::string_view name, pid_t pid, unsigned serial) {
    std::string temp(name.substr(0, temporary_prefix_max));
    temp += marker;
    temp += std::to_string(pid);
    temp += '-';
    temp += std::to_string(serial);
    return temp;
}

std::optional<pid_t> temporary_owner(std::string_view entry, std::string_view name) {
    // From the end: digits, '-', digits, ".tmp", then the name (or its cut prefix).
    size_t end = entry.size();
    auto digits_before = [&](size_t to) {
        size_t from = to;
        while (from > 0 && entry[from - 1] >= '0' && entry[from - 1] <= '9')
            --from;
        return from;
    };
    const size_t serial_from = digits_before(end);
    if (serial_from == end || serial_from == 0 || entry[serial_from - 1] != '-') return {};
    end = serial_from - 1;
    const size_t pid_from = digits_before(end);
    if (pid_from == end || pid_from < marker.size()) return {};
    if (entry.substr(pid_from - marker.size(), marker.size()) != marker) return {};
    const std::string_view prefix = entry.substr(0, pid_from - marker.size());
    if (prefix.empty()) return {};
    if (!name.empty() && prefix != name.substr(0, temporary_prefix_max)) return {};
    pid_t pid = 0;
    const auto [ptr, error] = std::from_chars(entry.data() + pid_from, entry.data() + end, pid);
    if (error != std::errc() || ptr != entry.data() + end || pid <= 0) return {};
    return pid;
}

int create_temporary(int dirfd, std::string_view name, std::string& temporary) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporary_name(name, ::getpid(), ++serial);
        const int fd = ::openat(dirfd, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

int clean_stale_temporaries(int dirfd, std::string_view name) {
    const int list_fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return 0;
    DIR* dir = ::fdopendir(list_fd);
    if (dir == nullptr) {
        ::close(list_fd);
        return 0;
    }
    const pid_t self = ::getpid();
    const uid_t me = ::geteuid();
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<pid_t> pid = temporary_owner(entry->d_name, name);
        if (!pid || *pid == self) continue;
        // EPERM: the process lives, under another user.
        if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        if (::fstatat(dirfd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != me) continue;
        if (::unlinkat(dirfd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool write_all(int fd, const void* data, size_t size) {
    iovec part{const_cast<void*>(data), size};
    return write_all(fd, &part, 1);
}

bool write_all(int fd, iovec* parts, int count) {
    int first = 0;
    while (first < count && parts[first].iov_len == 0)
        ++first;
    while (first < count) {
        // IOV_MAX is 1024 on Linux; the callers pass a handful of parts.
        const ssize_t done = ::writev(fd, parts + first, count - first);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) { // no progress and no error: would loop for ever
            errno = EIO;
            return false;
        }
        size_t left = size_t(done);
        while (first < count && left >= parts[first].iov_len) {
            left -= parts[first].iov_len;
            ++first;
        }
        if (first < count) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return true;
}

int link_into_place(int dirfd, const std::string& temporary, const std::string& name) {
    if (::linkat(dirfd, temporary.c_str(), dirfd, name.c_str(), 0) != 0) return errno;
    ::unlinkat(dirfd, temporary.c_str(), 0);
    return 0;
}

int move_into_place(int dirfd, const std::string& temporary, const std::string& name,
                    bool replace) {
    if (replace) return ::renameat(dirfd, temporary.c_str(), dirfd, name.c_str()) == 0 ? 0 : errno;
    if (::renameat2(dirfd, temporary.c_str(), dirfd, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL: the file system does not know the flag; ENOSYS: the kernel does not.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    return link_into_place(dirfd, temporary, name);
}

int write_file_at(int dirfd, const std::string& name, const FileWriter& writer, bool replace,
                  bool sync) {
    std::string temporary;
    const int fd = create_temporary(dirfd, name, temporary);
    if (fd < 0) return errno;
    int error = 0;
    if (!writer(fd) || (sync && ::fsync(fd) != 0)) error = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) error = move_into_place(dirfd, temporary, name, replace);
    if (error != 0) ::unlinkat(dirfd, temporary.c_str(), 0);
    return error;
}

int open_folder(int dirfd, const char* path, bool follow) {
    const int fd =
        ::openat(dirfd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd >= 0 || follow || errno != ENOTDIR) return fd;
    // O_NOFOLLOW with O_DIRECTORY may say ENOTDIR for a link: tell the link apart from a file.
    struct stat info {};
    if (::fstatat(dirfd, path, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        errno = ELOOP;
    else
        errno = ENOTDIR;
    return -1;
}

int make_folder(int dirfd, const char* name, bool& created) {
    created = ::mkdirat(dirfd, name, 0777) == 0;
    if (!created && errno != EEXIST) return -1;
    return open_folder(dirfd, name, false);
}

void ignore_file_size_signal() {
    std::signal(SIGXFSZ, SIG_IGN);
}
