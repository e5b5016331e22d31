#include "TBitmap.h"

#include "Exception.h"
#include "Heap.h"
#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr uint32_t file_header_size = 14;
constexpr uint32_t info_header_size = 40;
constexpr uint32_t pixel_offset =
    file_header_size + info_header_size + 4 * ColorPalette::entry_count; // 1078

void put16(uint8_t*& at, uint32_t v) {
    *at++ = uint8_t(v);
    *at++ = uint8_t(v >> 8);
}

void put32(uint8_t*& at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at, v >> 16);
}

[[noreturn]] void cannot_create(const std::string& path, int error) {
    throw Exception("Cannot create file \"" + path + "\". " + std::strerror(error));
}

// Writes both parts with as few calls as the system allows: one, for a BMP of any usual size.
bool write_all(int fd, const uint8_t* head, size_t head_size, const uint8_t* body,
               size_t body_size) {
    iovec parts[2] = {{const_cast<uint8_t*>(head), head_size},
                      {const_cast<uint8_t*>(body), body_size}};
    int first = 0;
    while (first < 2) {
        const ssize_t done = ::writev(fd, parts + first, 2 - first);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size_t left = size_t(done);
        while (first < 2 && left >= parts[first].iov_len) {
            left -= parts[first].iov_len;
            ++first;
        }
        if (first < 2) {
            parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return true;
}

// A new file beside `path`, named after it, that no one else has: the save's temporary file.
int create_temporary(const std::string& path, std::string& name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path + ".~" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

TBitmap::~TBitmap() {
    heap_free(pixels_);
}

void TBitmap::bad_scan_line() {
    throw Exception("Scan line index out of range");
}

void TBitmap::FillRows(int32_t first, int32_t count, uint8_t value) {
    if (count <= 0) return;
    if (first < 0 || count > height_ - first) bad_scan_line();
    if (width_ == 0) return;
    // The rows lie bottom-up, so the last of them starts the run; the padding may take the value.
    std::memset(ScanLine(first + count - 1), value, size_t(row_length() * count));
}

void TBitmap::SetWidth(int32_t width) {
    resize(std::max(width, 0), height_);
}

void TBitmap::SetHeight(int32_t height) {
    resize(width_, std::max(height, 0));
}

void TBitmap::resize(int32_t width, int32_t height) {
    if (width == width_ && height == height_) return;
    const int64_t bytes = (int64_t(width) + 3) / 4 * 4 * height;
    const auto failure = [&](const char* reason) {
        return Exception("Can't create a bitmap of " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels: " + reason);
    };
    if (bytes > max_bytes) throw failure("more than 1 GiB.");
    uint8_t* pixels = nullptr;
    if (bytes > 0) {
        pixels = static_cast<uint8_t*>(heap_alloc(size_t(bytes)));
        if (pixels == nullptr) throw failure("out of memory.");
        std::memset(pixels, 0, size_t(bytes));
    }
    heap_free(pixels_);
    pixels_ = pixels;
    width_ = width;
    height_ = height;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == format_) return;
    format_ = format;
    if (format == pf8bit) {
        for (int n = 0; n < ColorPalette::entry_count; ++n)
            colors_[n] = {uint8_t(n), uint8_t(n), uint8_t(n), 0};
    }
}

std::unique_ptr<ColorPalette> TBitmap::ReleasePalette() {
    if (format_ != pf8bit) return nullptr;
    auto palette = std::make_unique<ColorPalette>();
    palette->entries = colors_;
    return palette;
}

void TBitmap::SetPalette(std::unique_ptr<ColorPalette> palette) {
    if (palette) colors_ = palette->entries;
}

void TBitmap::SaveToFile(const std::wstring& path) const {
    SaveToFile(narrow(path));
}

void TBitmap::SaveToFile(const std::string& path) const {
    const uint32_t image_size = uint32_t(row_length() * height_); // at most 1 GiB
    std::array<uint8_t, pixel_offset> head{};
    uint8_t* at = head.data();
    *at++ = 'B';
    *at++ = 'M';
    put32(at, pixel_offset + image_size);
    put32(at, 0); // two reserved 16-bit fields
    put32(at, pixel_offset);

    put32(at, info_header_size);
    put32(at, uint32_t(width_));
    put32(at, uint32_t(height_)); // positive: rows bottom-up
    put16(at, 1);                 // planes
    put16(at, 8);                 // bits per pixel
    put32(at, 0);                 // no compression
    put32(at, image_size);
    put32(at, 0); // horizontal resolution: not given
    put32(at, 0); // vertical resolution: not given
    put32(at, ColorPalette::entry_count);
    put32(at, 0); // every colour is important

    for (const PALETTEENTRY& c : colors_) {
        *at++ = c.blue;
        *at++ = c.green;
        *at++ = c.red;
        *at++ = 0;
    }

    // A new file is written in place: created exclusively, and removed again if the write
    // fails. An existing file is replaced through a temporary file renamed over it, so a failed
    // save never destroys it.
    std::string temporary;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool in_place = fd >= 0;
    if (!in_place) {
        if (errno != EEXIST) cannot_create(path, errno);
        fd = create_temporary(path, temporary);
        if (fd < 0) cannot_create(path, errno);
    }
    const std::string& written_to = in_place ? path : temporary;
    bool written = write_all(fd, head.data(), head.size(), pixels_, image_size);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && (in_place || ::rename(temporary.c_str(), path.c_str()) == 0)) return;
    if (written) error = errno;
    ::unlink(written_to.c_str());
    cannot_create(path, error);
}
