// Opening a file of the game for reading as raw bytes, with its size as that open finds it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The file at `path` (the file system's bytes) opened read-only, or -1 when it cannot be opened
// or is not a regular file. A folder, a FIFO or a device holds no archive and has no useful size;
// a FIFO without a writer would even block the open for ever, so the file is opened without
// waiting and looked at before anything is read from it. `size` is the file's size as the opened
// descriptor shows it: a reader takes no more than that, so a file that grows while it is read
// is not read past what this open found.
int open_regular_file(const char* path, uint64_t& size);

// The same as a stream opened "rb"; nullptr when the file cannot be opened.
std::FILE* open_for_reading(const char* path, uint64_t* size = nullptr);

// The whole regular file at `path`, up to `limit` bytes; raises Exception naming it when it
// cannot be opened ("Cannot open \"PATH\". REASON", the system's reason or "It is not a regular
// file.") or read whole, or is larger.
std::vector<uint8_t> read_whole_file(const std::string& path, uint64_t limit);

// What stopped a whole-file read, for a reader that words its own messages. `reason` is the
// system's words (strerror's, no full stop) when the file could not be opened, and empty when it
// opened but is not a regular file or for the other faults.
struct ReadFault {
    enum Kind { cannot_open, too_large, cannot_read } kind;
    std::string reason;
};

// read_whole_file with the same checks, raising Exception with the text `message` gives.
std::vector<uint8_t> read_whole_file(const std::string& path, uint64_t limit,
                                     const std::function<std::string(const ReadFault&)>& message);
