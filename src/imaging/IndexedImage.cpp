/*
 * Loads a picture file whole with one read: the size is found by seeking to the end and held
 * against the cap before the buffer is allocated, so a refused file costs no memory for its
 * contents.
 */
#include "IndexedImage.h"

#include "Exception.h"
#include "FileOpen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

std::vector<uint8_t> read_picture_file(const std::string& path) {
    const auto fail = [&](const std::string& why) -> std::vector<uint8_t> {
        throw Exception("Cannot read \"" + path + "\". " + why);
    };
    // Cleared so that a failed open with errno still 0 gets the message about a non-regular file,
    // not a stale error.
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_for_reading(path.c_str()),
                                                         std::fclose);
    if (!file) return fail(errno != 0 ? std::strerror(errno) : "It is not a regular file.");
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return fail(std::strerror(errno));
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return fail(std::strerror(errno));
    if (size > max_picture_file) return fail("The file is too large for a picture.");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A file that shrank after it was sized gives a short count and is refused.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return fail("The file could not be read whole.");
    return bytes;
}
