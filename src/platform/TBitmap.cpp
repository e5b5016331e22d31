/*
 * Keeps the pixels as one heap block in BMP row order, so saving is headers followed by that
 * block. Both size setters end in resize, which puts a zeroed block in place or throws with the
 * old one intact. The saving methods meet in save_error, which hands write_bmp to write_file_at;
 * the errno value that comes back is turned into an Exception by cannot_create.
 */
#include "TBitmap.h"

#include "Exception.h"
#include "Heap.h"
#include "SafeFile.h"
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

// Low half first, so the bytes are little-endian on any host: 1078 (0x436) becomes 36 04 00 00.
void put32(uint8_t*& at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at, v >> 16);
}

[[noreturn]] void cannot_create(const std::string& path, int error) {
    throw Exception("Cannot create file \"" + path + "\". " + std::strerror(error));
}

} // namespace

TBitmap::~TBitmap() {
    heap_free(pixels_);
}

void TBitmap::bad_scan_line() {
    throw Exception("Scan line index out of range");
}

// With height 10, rows 2 to 4 begin at row 4, which lies five rows into the block, and three row
// lengths cover them.
void TBitmap::FillRows(int32_t first, int32_t count, uint8_t value) {
    if (count <= 0) return;
    // Subtracting avoids the overflow that first + count could run into.
    if (first < 0 || count > height_ - first) bad_scan_line();
    // Without width there is no pixel block, and memset must not get a null pointer.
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
    // 5 x 3 pixels take 8 * 3 = 24 bytes. In 64 bits even the largest sides stay below 2^62, so
    // the limit check sees the true size.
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
    // The old block goes only after the last throw, so both blocks exist for a moment.
    heap_free(pixels_);
    pixels_ = pixels;
    width_ = width;
    height_ = height;
}

// A change to pf8bit overwrites the whole colour table, so custom colours must be set after it.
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

bool TBitmap::write_bmp(int fd) const {
    const uint32_t image_size = uint32_t(row_length() * height_); // at most 1 GiB
    std::array<uint8_t, pixel_offset> head{};
    uint8_t* at = head.data();
    *at++ = 'B';
    *at++ = 'M';
    // At most 1 GiB plus 1078 bytes, which fits the 32-bit field.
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
    // Headers and rows in one call, for a BMP of any usual size.
    iovec parts[2] = {{head.data(), head.size()}, {pixels_, image_size}};
    // write_all uses up the parts, so they are built afresh in each call; write_file_at may run
    // this writer twice.
    return write_all(fd, parts, 2);
}

// An empty path or one ending in a slash names no file and fails before anything is created.
void TBitmap::SaveToFile(const std::string& path) const {
    // Relative to the current folder, path and all: the folder is not opened for each file.
    const int error =
        path.empty() || path.back() == '/' ? EISDIR : save_error(AT_FDCWD, path, true);
    if (error != 0) cannot_create(path, error);
}

void TBitmap::save_to(int dirfd, const std::string& name, bool replace,
                      const std::string& shown) const {
    const int error = save_error(dirfd, name, replace);
    if (error != 0) cannot_create(shown, error);
}

int TBitmap::save_error(int dirfd, const std::string& name, bool replace) const {
    return write_file_at(
        dirfd, name, [this](int fd) { return write_bmp(fd); }, replace);
}
