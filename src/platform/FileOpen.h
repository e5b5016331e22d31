// Opening a file of the game for reading as raw bytes.
#pragma once

#include <cstdio>

// The file at `path` (the file system's bytes) opened "rb", or nullptr when it cannot be opened
// or is not a regular file. A folder, a FIFO or a device holds no archive and has no useful size;
// a FIFO without a writer would even block the open for ever, so the file is opened without
// waiting and looked at before anything is read from it.
std::FILE* open_for_reading(const char* path);
