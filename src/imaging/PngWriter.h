// PngWriter: an 8-bit bitmap drawn with background 254 and shadow 253 as an 8-bit palette PNG
// with real transparency (through libpng), its table the 256 entries or only those used
// (CompactPalette.h), and save_file, which puts a finished file's bytes on disk through the
// platform's safe write (SafeFile.h), as the BMP save does.
// Core code: standard C++, src/platform, libpng and POSIX; no UI.
#pragma once

#include "CompactPalette.h"
#include "Palette.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TBitmap;
class UnitsPal;

// The reserved indices a transparent sprite is drawn with: the renderer's background and shadow
// arguments. No image pixel ever holds them (the renderer replaces both pixel bytes).
inline constexpr uint8_t png_transparent_index = 254;
inline constexpr uint8_t png_shadow_index = 253;

// How the pixel rows are packed: libpng's row filters (PNG_FILTER_* bits), zlib's level,
// strategy and memory level. The defaults are chosen for single sprites; why is in
// PngWriter.cpp, the figures come from bench/png_export.cpp.
struct PngCompression {
    int filters = 0x08; // PNG_FILTER_NONE
    int level = 1;
    int strategy = 0; // Z_DEFAULT_STRATEGY
    int mem_level = 8;
};

class PngWriter {
public:
    // The colour table of `pal` through its gamma of this moment (the very table the BMP export
    // writes), with entry 254 transparent and entry 253 the shadow: the colour of palette index
    // `shadow`, opaque, when `shadow_alpha` is 255 or more; black at `shadow_alpha` (clamped to
    // 0) below. Later changes of `pal` do not reach the writer.
    PngWriter(const UnitsPal& pal, uint8_t shadow, int32_t shadow_alpha = 255,
              PngCompression compression = {});
    // The same from a colour table as a bitmap holds it.
    PngWriter(const std::array<PALETTEENTRY, ColorPalette::entry_count>& colours, uint8_t shadow,
              int32_t shadow_alpha = 255, PngCompression compression = {});

    // The PLTE and tRNS contents: 256 colours, and alpha for indices 0 to alpha_count() - 1
    // (every later index is opaque).
    const std::array<PALETTEENTRY, ColorPalette::entry_count>& colours() const { return colours_; }
    const std::array<uint8_t, ColorPalette::entry_count>& alpha() const { return alpha_; }
    int32_t alpha_count() const { return alpha_count_; }

    // The PNG file of `bitmap`'s pixel indices with these colours. Raises Exception for an
    // empty bitmap (PNG holds no image of 0 pixels) or when libpng fails; nothing leaks.
    // With PaletteChoice::used only the entries the bitmap uses are written (CompactPalette,
    // the transparent one always), at the fewest bits per pixel, packed at zlib's best level.
    std::vector<uint8_t> encode(const TBitmap& bitmap) const;

    void set_palette(PaletteChoice choice) { palette_ = choice; }
    PaletteChoice palette() const { return palette_; }
    // Every later file takes the compact table of `used` whatever its own pixels (the frames of
    // one APNG share its table); the palette choice becomes `used`.
    void fix_used(const UsedIndices& used);

    // encode, then save_file. Raises Exception naming the file when it fails.
    void save(const TBitmap& bitmap, const std::string& path) const;

private:
    std::array<PALETTEENTRY, ColorPalette::entry_count> colours_{};
    std::array<uint8_t, ColorPalette::entry_count> alpha_{};
    int32_t alpha_count_ = 0;
    PngCompression compression_;
    PaletteChoice palette_ = PaletteChoice::full;
    std::optional<UsedIndices> fixed_;
};

// Puts `bytes` under `path`, replacing what holds the name: written unnamed (or under a temporary
// name of ours) beside it and then named, so the final name never holds a partial file and an
// existing file stays as it was when the write fails. Raises Exception naming the file on
// failure. Without `replace` nothing that holds the name is replaced: "... File exists" then.
void save_file(const std::string& path, const std::vector<uint8_t>& bytes, bool replace = true);
// The same as the file `name` in the folder `dirfd`, `shown` naming it in the message. It takes
// away no temporaries: the caller cleans the folder once.
void save_file_at(int dirfd, const std::string& name, const std::vector<uint8_t>& bytes,
                  bool replace, const std::string& shown);
