// PositionedFile: a regular file opened for reading, read in pieces at given offsets, each read
// checked against the size the open found in one place. For readers that look at a few ranges of
// a large file (the thumbnail reads an archive's directory and the items it draws) instead of
// reading it whole. POSIX only; no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PositionedFile {
public:
    // Opens `path` (the file system's bytes) as open_regular_file does: only a regular file, never
    // waiting on a FIFO. is_open() tells whether that worked.
    explicit PositionedFile(const std::string& path);
    ~PositionedFile();
    PositionedFile(const PositionedFile&) = delete;
    PositionedFile& operator=(const PositionedFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // The size the open found; no read reaches past it, however the file grows meanwhile.
    uint64_t size() const { return size_; }

    // The `count` bytes at `offset` into `out`: false when the range does not lie inside size()
    // or the file gives fewer bytes (it shrank, or a read error); the vector form then leaves
    // `out` as it was, and allocates nothing for a range outside the file.
    bool read(uint64_t offset, size_t count, uint8_t* out) const;
    bool read(uint64_t offset, size_t count, std::vector<uint8_t>& out) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};
