// Opening a file of the game for reading as raw bytes.
#pragma once

#include <cstdio>

// The file at `path` (UTF-8) opened "rb", or nullptr when it cannot be opened or is not a regular
// file. A folder or a device opens on Linux, but holds no archive and has no useful size.
std::FILE* open_for_reading(const char* path);
