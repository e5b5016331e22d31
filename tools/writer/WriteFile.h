// Saving the bytes of a fixture (a test archive, the demo data, a fuzz seed) to a file.
// Fixtures only: the product saves through its own safe writing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Writes `data` to the file at `path`, replacing it; throws std::runtime_error on failure.
void write_file(const std::string& path, std::span<const uint8_t> data);
