// The platform's bitmap: one byte per pixel (a palette index), a 256-entry colour table, the
// palette handed out and taken back, and saving as an 8-bit indexed BMP file.
// Pixel storage goes through Heap.h. Standard C++ and POSIX only; no Qt.
#pragma once

#include "Palette.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

enum TPixelFormat {
    pfDevice, // a fresh bitmap: no palette yet
    pf8bit,   // 8-bit indexed with a palette of 256 colours
};

class TBitmap {
public:
    // Largest pixel storage a bitmap may take; a size beyond it raises Exception.
    static constexpr int64_t max_bytes = int64_t(1) << 30;

    TBitmap() = default;
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // A negative size counts as 0. A new size gives fresh pixels of index 0; format, colour table
    // and flags stay. Setting the current value does nothing. Raises Exception when the pixels
    // cannot be had (more than max_bytes, or out of memory); the bitmap is then unchanged.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);

    TPixelFormat PixelFormat() const { return format_; }
    // Becoming pf8bit gives the bitmap the platform's default palette (256 greys); a bitmap that
    // already has the format is not touched.
    void SetPixelFormat(TPixelFormat format);

    // The first of Width() bytes of `row` (0 is the top row). Rows are not contiguous: fetch the
    // pointer for each row. Raises Exception for a row outside 0 to Height() - 1.
    uint8_t* ScanLine(int32_t row) {
        if (row < 0 || row >= height_) bad_scan_line();
        return pixels_ + (height_ - 1 - row) * row_length();
    }
    const uint8_t* ScanLine(int32_t row) const { return const_cast<TBitmap*>(this)->ScanLine(row); }

    // Sets the first Width() bytes of `count` rows from `first` on to `value`, in one pass over
    // the pixel block (a run of rows costs about one memset, where a row at a time costs 2.5).
    // Raises Exception for rows outside 0 to Height() - 1.
    void FillRows(int32_t first, int32_t count, uint8_t value);

    // The bitmap gives up its palette and hands it over (a copy of its colour table); nullptr
    // unless the bitmap is pf8bit.
    std::unique_ptr<ColorPalette> ReleasePalette();
    // Takes ownership of `palette` and puts its colours into the colour table.
    void SetPalette(std::unique_ptr<ColorPalette> palette);
    const std::array<PALETTEENTRY, ColorPalette::entry_count>& ColorTable() const {
        return colors_;
    }

    bool IgnorePalette() const { return ignore_palette_; }
    void SetIgnorePalette(bool on) { ignore_palette_ = on; }
    bool PaletteModified() const { return palette_modified_; }
    void SetPaletteModified(bool on) { palette_modified_ = on; }

    // Writes an 8-bit indexed BMP file: headers, the colour table, the rows bottom-up. The file
    // is written under a temporary name in the same folder and renamed into place, replacing a
    // file of that name, so neither a failed save nor a killed process ever leaves a short file
    // under the name: it holds the old file or the whole new one. A symbolic link at the name is
    // replaced, never written through. Raises Exception naming the file when it fails
    // ("Cannot create file \"PATH\". REASON"); the temporary file is gone then.
    // The path is the file system's bytes (narrow) or wide (turned into UTF-8).
    void SaveToFile(const std::string& path) const;
    void SaveToFile(const std::wstring& path) const;
    // The same into the folder open as `dirfd` (see OutputFolder), under `name`. Without
    // `replace` an existing name (file, folder or link, even one that appeared a moment ago) is
    // never replaced: the save raises with "File exists". `shown` is the path the message names.
    void save_to(int dirfd, const std::string& name, bool replace, const std::string& shown) const;
    // The BMP file's bytes written to `fd` at its offset: for OutputFolder::write_file and
    // other writers. False with errno set when a write fails.
    bool write_bmp(int fd) const;

private:
    [[noreturn]] static void bad_scan_line();
    int save_error(int dirfd, const std::string& name, bool replace) const;
    void resize(int32_t width, int32_t height);
    int64_t row_length() const { return (int64_t(width_) + 3) / 4 * 4; }

    int32_t width_ = 0;
    int32_t height_ = 0;
    // Rows bottom-up, each padded to a multiple of 4 bytes: the BMP file's own layout.
    uint8_t* pixels_ = nullptr;
    TPixelFormat format_ = pfDevice;
    std::array<PALETTEENTRY, ColorPalette::entry_count> colors_{};
    bool ignore_palette_ = false;
    bool palette_modified_ = false;
};
