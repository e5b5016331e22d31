// The formats an export writes and the writing of one file of them, the one place where an
// exported image reaches the disk. Core code: standard C++, src/platform and src/imaging; no UI.
#pragma once

#include "CompactPalette.h"
#include "DisplaySettings.h"

#include <cstdint>
#include <memory>
#include <string>

class OutputFolder;
class PngWriter;
class TBitmap;
class UnitsPal;

// A new format is one more value here, its extension and its cases in ImageFileWriter.
enum class ExportFormat {
    bmp, // 8-bit indexed BMP, the background painted in
    png, // 8-bit palette PNG, the background transparent and the shadow its own entry
};

// The file name extension of `format`, with its dot: ".bmp".
const char* extension(ExportFormat format);

// The shadow alpha that keeps a PNG's shadow opaque in the colour of the shadow index.
inline constexpr int32_t opaque_shadow = 255;

// How one export draws and writes its images: the indices the renderer draws the background and
// the shadow with, and the file writer, fixed with the palette's colours of this moment.
class ImageFileWriter {
public:
    // BMP draws with the settings' background and shadow; PNG with its reserved transparent and
    // shadow indices, the shadow coloured as `shadow_alpha` says (see PngWriter).
    ImageFileWriter(ExportFormat format, const UnitsPal& pal, const DisplaySettings& settings,
                    int32_t shadow_alpha = opaque_shadow,
                    PaletteChoice palette = PaletteChoice::full);
    ~ImageFileWriter();
    ImageFileWriter(const ImageFileWriter&) = delete;
    ImageFileWriter& operator=(const ImageFileWriter&) = delete;

    uint8_t background() const { return background_; }
    uint8_t shadow() const { return shadow_; }

    // Writes `bitmap` (8-bit, with its colour table) to `path`, creating it or, with `replace`,
    // replacing the file of that name (without it "... File exists" is raised for a taken name).
    // Raises Exception when the file cannot be written; an existing file of that name then stays
    // as it was.
    void write(const TBitmap& bitmap, const std::string& path, bool replace = true) const;
    // The same as the file `name` inside `folder`, never through a link in its place; without
    // `replace` nothing that holds the name (even since a check a moment ago) is replaced: the
    // write raises "... File exists" then.
    void write_into(const TBitmap& bitmap, const OutputFolder& folder, const std::string& name,
                    bool replace) const;

private:
    // A handle on the folder of `path` (opened once for the files that follow into the same
    // folder) and the last part of the path in `name`; -1 when it cannot be held.
    int folder_of(const std::string& path, std::string& name) const;

    ExportFormat format_;
    uint8_t background_;
    uint8_t shadow_;
    std::unique_ptr<PngWriter> png_;
    mutable std::string folder_;
    mutable int folder_fd_ = -1;
};
