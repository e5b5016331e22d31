/*
 * Saves a byte span as a whole file, closing the stream before the check so that an error in the
 * final flush throws too.
 */
#include "WriteFile.h"

#include <fstream>
#include <stdexcept>

void write_file(const std::string& path, std::span<const uint8_t> data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}
