/*
 * Holds one file open and serves range reads with pread, which takes its own offset, so reads
 * share no file position. The vector read goes through the raw one.
 */
#include "PositionedFile.h"

#include "FileOpen.h"

#include <cerrno>
#include <unistd.h>

PositionedFile::PositionedFile(const std::string& path) {
    fd_ = open_regular_file(path.c_str(), size_);
}

PositionedFile::~PositionedFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool PositionedFile::read(uint64_t offset, size_t count, uint8_t* out) const {
    // Written as subtractions, so a huge offset or count cannot wrap round.
    if (fd_ < 0 || offset > size_ || count > size_ - offset) return false;
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd_, out + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file now ends early; part of the buffer may already be filled.
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

bool PositionedFile::read(uint64_t offset, size_t count, std::vector<uint8_t>& out) const {
    if (fd_ < 0 || offset > size_ || count > size_ - offset) return false;
    // Read aside, so a failure spares the caller's vector.
    std::vector<uint8_t> bytes(count);
    if (!read(offset, count, bytes.data())) return false;
    out = std::move(bytes);
    return true;
}
