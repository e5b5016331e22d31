// SafeFile: temporary files of our pattern, their removal, rename into place and folder handles
// that do not follow links. POSIX (Linux) only.
#include "SafeFile.h"

#include <algorithm>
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
    // A path keeps its folders; only its last part is cut.
    const size_t slash = name.rfind('/');
    const size_t last = slash == std::string_view::npos ? 0 : slash + 1;
    std::string temp(name.substr(0, last + std::min(name.size() - last, temporary_prefix_max)));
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

int clean_stale_temporaries_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return 0;
    const int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return 0;
    const int removed = clean_stale_temporaries(dirfd, name);
    ::close(dirfd);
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
#if defined(RENAME_NOREPLACE) && !defined(FSU_PORTABLE_PATHS)
    if (::renameat2(dirfd, temporary.c_str(), dirfd, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL: the file system does not know the flag; ENOSYS: the kernel does not.
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // Without renameat2 (a libc that lacks it, as in the browser's build), a link refuses a
    // taken name just as well.
    return link_into_place(dirfd, temporary, name);
}

namespace {

// How an unnamed file gets its name: linkat(AT_EMPTY_PATH) on the descriptor itself, which
// recent kernels allow the process that opened it, else through /proc/self/fd. Found by the
// first file and kept.
enum class LinkWay { unknown, empty_path, proc_fd, none };
std::atomic<LinkWay> link_way{LinkWay::unknown};

// The folder part of `name` for an unnamed file beside it: "." when it has none.
std::string folder_of(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// Gives the unnamed file `fd` the name `name`: 0, EEXIST when the name is taken, another errno,
// or -1 when this system cannot name an unnamed file at all.
int link_unnamed(int fd, int dirfd, const std::string& name) {
    LinkWay way = link_way.load(std::memory_order_relaxed);
    if (way == LinkWay::unknown || way == LinkWay::empty_path) {
        if (::linkat(fd, "", dirfd, name.c_str(), AT_EMPTY_PATH) == 0) {
            link_way.store(LinkWay::empty_path, std::memory_order_relaxed);
            return 0;
        }
        // Refused for want of CAP_DAC_READ_SEARCH (older kernels): ENOENT or EPERM.
        if (errno != ENOENT && errno != EPERM) return errno;
        if (way == LinkWay::empty_path) return errno;
        way = LinkWay::proc_fd;
    }
    if (way == LinkWay::proc_fd) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), dirfd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            link_way.store(LinkWay::proc_fd, std::memory_order_relaxed);
            return 0;
        }
        if (errno != ENOENT || link_way.load() == LinkWay::proc_fd) return errno;
        link_way.store(LinkWay::none, std::memory_order_relaxed); // no /proc either
    }
    return -1;
}

// An unnamed file (O_TMPFILE) written and then linked under its name: no other name ever
// exists, so a killed process leaves nothing behind, and the link cannot replace anything. A
// name that is taken is replaced, with `replace`, by a temporary name renamed over it. -1 when
// the file system has no unnamed files: the caller takes the named way.
int write_unnamed(int dirfd, const std::string& name, const FileWriter& writer, bool replace,
                  bool sync) {
    const int fd = ::openat(dirfd, folder_of(name).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? -1 : errno;
    int error = 0;
    if (!writer(fd) || (sync && ::fsync(fd) != 0)) error = errno != 0 ? errno : EIO;
    if (error == 0) error = link_unnamed(fd, dirfd, name);
    if (error < 0) { // cannot be named here: the caller writes the file again the named way
        ::close(fd);
        return -1;
    }
    if (error == EEXIST && replace) {
        static std::atomic<unsigned> serial{0};
        std::string temporary;
        do
            temporary = temporary_name(name, ::getpid(), ++serial);
        while ((error = link_unnamed(fd, dirfd, temporary)) == EEXIST);
        if (error == 0) error = move_into_place(dirfd, temporary, name, true);
        if (error != 0) ::unlinkat(dirfd, temporary.c_str(), 0);
    }
    if (::close(fd) != 0 && error == 0) error = errno; // the name, if given, stays: it is whole
    return error;
}

} // namespace

int write_file_at(int dirfd, const std::string& name, const FileWriter& writer, bool replace,
                  bool sync) {
    if (link_way.load(std::memory_order_relaxed) != LinkWay::none) {
        const int error = write_unnamed(dirfd, name, writer, replace, sync);
        if (error >= 0) return error;
    }
    return write_named_file_at(dirfd, name, writer, replace, sync);
}

int write_named_file_at(int dirfd, const std::string& name, const FileWriter& writer, bool replace,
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

bool take_over_owner(int fd, const struct stat& like, TakenOver& taken) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if (now.st_uid != like.st_uid || now.st_gid != like.st_gid) {
        if (::fchown(fd, like.st_uid, like.st_gid) != 0) {
            // Not root: a file of ours may still take a group we belong to.
            taken.owner = now.st_uid == like.st_uid;
            taken.group = ::fchown(fd, uid_t(-1), like.st_gid) == 0 || now.st_gid == like.st_gid;
        }
    }
    return ::fchmod(fd, like.st_mode & 07777) == 0;
}

int replace_keeping_backup(const std::string& path, const std::string& backup,
                           const FileWriter& old_writer, const FileWriter& writer,
                           bool replace_backup, TakenOver& taken, std::string& failed) {
    struct stat like {};
    failed = path;
    if (::stat(path.c_str(), &like) != 0) return errno;
    if (!S_ISREG(like.st_mode)) return EINVAL;
    taken = {};
    taken.other_names = like.st_nlink > 0 ? like.st_nlink - 1 : 0;
    clean_stale_temporaries_of(path);
    clean_stale_temporaries_of(backup);
    const auto owned = [&](const FileWriter& write) {
        return [&like, &taken, &write](int fd) {
            return take_over_owner(fd, like, taken) && write(fd);
        };
    };
    failed = backup;
    int error = write_file_at(AT_FDCWD, backup, owned(old_writer), replace_backup, true);
    if (error != 0) return error;
    failed = path;
    error = write_file_at(AT_FDCWD, path, owned(writer), true, true);
    // The original still stands: its copy would only be in the way of a retry.
    if (error != 0) ::unlink(backup.c_str());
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
