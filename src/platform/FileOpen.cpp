/*
 * Reads whole regular files under a size cap, in three layers: a checked descriptor, a stream
 * around it, and a byte vector filled from that stream. The size is taken from the open descriptor
 * and passed up, so the limit check and the buffer rest on the file actually opened. The lower
 * layers answer with -1 or nullptr; the top one turns that into an Exception.
 */
#include "FileOpen.h"

#include "Exception.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int open_regular_file(const char* path, uint64_t& size) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    const int flags = ::fcntl(fd, F_GETFL);
    // Reads from here on wait for their bytes, as a stream expects.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(info.st_size);
    return fd;
}

std::FILE* open_for_reading(const char* path, uint64_t* size) {
    uint64_t found = 0;
    const int fd = open_regular_file(path, found);
    if (fd < 0) return nullptr;
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    if (file != nullptr && size != nullptr) *size = found;
    return file;
}

std::vector<uint8_t> read_whole_file(const std::string& path, uint64_t limit) {
    return read_whole_file(path, limit, [&](const ReadFault& fault) {
        if (fault.kind == ReadFault::too_large) return "\"" + path + "\" is too large.";
        if (fault.kind == ReadFault::cannot_read) return "Cannot read \"" + path + "\".";
        return "Cannot open \"" + path + "\". " +
               (fault.reason.empty() ? "It is not a regular file." : fault.reason + ".");
    });
}

std::vector<uint8_t> read_whole_file(const std::string& path, uint64_t limit,
                                     const std::function<std::string(const ReadFault&)>& message) {
    uint64_t size = 0;
    // A folder can open without an error and then fail the regular-file check, leaving errno at
    // this 0 and the reason empty. A stale code would be reported as the reason.
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        open_for_reading(path.c_str(), &size), std::fclose);
    if (!file)
        throw Exception(message({ReadFault::cannot_open, errno != 0 ? std::strerror(errno) : ""}));
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > limit) throw Exception(message({ReadFault::too_large, {}}));
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        throw Exception(message({ReadFault::cannot_read, {}}));
    return bytes;
}
