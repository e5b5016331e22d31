// Session: what one browsing or exporting session holds, shared by the viewer's window and
// fsutool: the palette built from COMMON.FS, the open unit archive with its loaded item, the
// browsing rules of that item, the display settings, and the export of its images (planning
// the files, the existence check, the one question, writing with progress).
// Core code: standard C++ and the core libraries; the person is reached only through callbacks.
#pragma once

#include "BarMapping.h"
#include "DisplaySettings.h"
#include "ExportFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FSUarchive;
class OutputFolder;
class PngWriter;
class TBitmap;
class TImage;
class UnitsPal;

// Called before image `index` of `count` is drawn and written.
using ExportProgress = std::function<void(int32_t index, int32_t count)>;

// The person's part in an export. Every call is optional.
struct ExportCalls {
    // Before each image, also the first one, before the question.
    ExportProgress progress;
    // Once, after image 0 is drawn, with the proposed path of its file: may change it; false
    // cancels the export. Without it the proposed path is taken.
    std::function<bool(std::string& first_path)> choose;
    // Once, right after `choose`: the format the person chose (the save dialog's file type).
    // When it differs from the export's, image 0 is drawn again for it and the chosen path
    // takes its extension (path_for_format). Without it the export's format stays.
    std::function<ExportFormat()> chosen_format;
    // Once, before anything is written, when any final target exists already (given in order):
    // true replaces them. Without it nothing existing is replaced and the export ends there.
    std::function<bool(const std::vector<std::string>& existing)> overwrite;
    // Just before the file of image `index` is written to `path`.
    std::function<void(int32_t index, const std::string& path)> writing;
};

// How an export ended. A file that cannot be written raises Exception instead; the files
// written before it stay.
struct ExportResult {
    enum End {
        done,      // every image written
        nothing,   // no item with images loaded: nothing was asked or written
        cancelled, // `choose` said no
        declined,  // targets exist and `overwrite` said no (or was not given)
        refused,   // the renderer refused image `failed`; `message` is the text to show
    };
    End end = nothing;
    int32_t written = 0; // files written, images 0 to written - 1
    int32_t failed = -1;
    std::string message;
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // --- Palette.
    // Builds the palette from UNITS.PAL and SYSTEM.PAL of the COMMON.FS archive at
    // `common_path`, seen through the gamma of `settings`; the common archive goes right after.
    // Raises Exception with the text to show: the archive's own message, "UNITS.PAL not found
    // in COMMON.FS archive!", "SYSTEM.PAL not found in COMMON.FS archive!", or the palette's;
    // the palette held before stays then (none at start).
    void load_palette(const std::string& common_path);
    // Whether the file at `path` is an FS archive holding UNITS.PAL and SYSTEM.PAL, as COMMON.FS
    // does: how a front end tells a dropped COMMON.FS from a unit archive by its content.
    static bool holds_palettes(const std::string& path);
    UnitsPal* palette() const { return pal_.get(); }
    const std::unique_ptr<UnitsPal>& palette_holder() const { return pal_; }
    // Takes a palette made elsewhere (a test's, a tool's), replacing the one held.
    void adopt_palette(std::unique_ptr<UnitsPal> pal);

    // --- Archive and item.
    // Releases the open archive, then opens the one at `path`, the file system's bytes used
    // unchanged: read whole once, into a buffer the archive shares. Raises Exception with the
    // archive's message; no archive is open then.
    void open_archive(const std::string& path);
    void close_archive();
    FSUarchive* archive() const { return fsu_.get(); }
    // The open archive's file bytes as they were read, shared (for a reader of the whole
    // archive shown, the comparison, without reading the file again); nullptr without an
    // archive or for an adopted archive that holds a copy of its own.
    std::shared_ptr<const std::vector<uint8_t>> file_bytes() const;
    const std::unique_ptr<FSUarchive>& archive_holder() const { return fsu_; }
    // Takes an archive opened elsewhere, with its loaded item, replacing the one held.
    void adopt_archive(std::unique_ptr<FSUarchive> fsu);
    // Decodes item `index` of the open archive: 0 on success; otherwise the archive's result,
    // and a failed decode (2 to 4) drops the archive. 1 also when no archive is open.
    int32_t load_item(int32_t index);
    // An archive is open and its loaded item has images.
    bool has_images() const;
    // The loaded item has images but an empty bounding box (no image has a row, or no row a
    // pixel group): each is drawn as a bitmap of 0 pixels, which a BMP holds but a PNG or a
    // sprite sheet cannot, so exports of many items pass over it.
    bool empty_box() const;
    // The names of the loaded item's images, ", " between them, as their bytes.
    std::string image_names() const;

    // --- Browsing the loaded item (see BarMapping.h); an empty grouping without an archive.
    Grouping grouping() const;
    ItemRoles item_roles() const { return ::item_roles(grouping()); }
    BarRanges bar_ranges(int32_t group) const { return ::bar_ranges(grouping(), group); }
    int32_t image_index(int32_t group, int32_t lev1, int32_t lev2) const {
        return ::image_index(grouping(), group, lev1, lev2);
    }
    std::optional<BarPosition> bar_position(int32_t index) const {
        return ::bar_position(grouping(), index);
    }
    std::vector<int32_t> unreachable_images() const { return ::unreachable_images(grouping()); }

    // --- Display.
    DisplaySettings settings;
    // Takes `position` as the gamma bar position and rebuilds the palette's gamma table.
    void set_gamma_position(int32_t position);
    // Draws image `index` into `image`'s bitmap at the control's size with the settings (the
    // picture's background, see DisplaySettings::picture_background); 1 when
    // there is no archive or the index is not an image of the item (nothing is drawn then).
    int32_t draw(int32_t index, TImage* image) const;
    // Draws image `index` into `bitmap` sized afresh to the item's bounding box (doubled with
    // zoom): width 0, height 0, then the renderer. 0, or 1 when the renderer refuses it.
    int32_t render(int32_t index, TBitmap& bitmap) const;
    // Draws image `index` into `bitmap` as the window's picture shows it, sized to the item's
    // box (doubled with zoom): on the picture's background (the checker index with the
    // checkerboard), with the palette through the gamma of this moment when there is one.
    // 0, or 1 when the renderer refuses it.
    int32_t render_picture(int32_t index, TBitmap& bitmap) const;

    // --- Export of every image of the loaded item, one file each.
    // The shadow of PNG files: opaque_shadow keeps the shadow index's colour, below it the
    // shadow is black at this alpha. BMP files do not use it.
    int32_t shadow_alpha = opaque_shadow;
    // The colour table of PNG files and sprite sheets: the exact 256 entries, or only the colours
    // each file uses (CompactPalette.h). BMP files always hold the 256.
    PaletteChoice palette_choice = PaletteChoice::full;
    // The path proposed for image 0 in `folder`, empty without images.
    std::string proposed_export_path(const std::string& folder,
                                     ExportFormat format = ExportFormat::bmp) const;
    // The final file of every image when image 0 goes to `first_path` (export_paths).
    std::vector<std::string> plan_export(const std::string& first_path,
                                         ExportFormat format = ExportFormat::bmp) const;
    // Image i to paths[i], in order, drawn with the settings (a PNG with its transparent and
    // shadow indices) and the palette's gamma of this moment, calling `progress` first each time.
    // -1 when all were written, or the index of the image the renderer refused, whose file and
    // those after it are not written. Raises Exception when a file cannot be written.
    int32_t write_export(const std::vector<std::string>& paths, ExportFormat format,
                         const ExportProgress& progress = {}) const;
    // The same into `folder` (names: file names inside it, as plan_export gives them for an
    // empty folder), never through a link in a file's place and, without `replace`, never over
    // anything that holds a name by then.
    int32_t write_export_into(const OutputFolder& folder, const std::vector<std::string>& names,
                              ExportFormat format, bool replace,
                              const ExportProgress& progress = {}) const;
    // The bytes of the largest bitmap one image of the loaded item is drawn into with the
    // settings: the item's box (doubled with zoom), rows padded to 4 bytes. 0 without images.
    int64_t image_bytes() const;
    // The whole export as the viewer runs it: for each image, progress, then drawing; after
    // image 0 is drawn, `choose` once, then the plan of all final targets and, when any exists,
    // `overwrite` once; then the files in order, each announced by `writing`.
    ExportResult export_item(const std::string& folder, const ExportCalls& calls,
                             ExportFormat format = ExportFormat::bmp) const;

    // The PNG file the export writes for image `index` of the loaded item (the bounding box,
    // zoom, gamma, the transparent background and the shadow as shadow_alpha says), as bytes:
    // what the window puts on the clipboard. Empty without an item or when the renderer
    // refuses the image.
    std::vector<uint8_t> image_png(int32_t index) const;
    // What image_png is made of: image `index` drawn into `bitmap` as the PNG file holds it (the
    // box, zoom, palette, transparent 254 and shadow 253), 0 or 1 as render gives; and the writer
    // with the palette's gamma of this moment and shadow_alpha. Both need a palette.
    int32_t render_png(int32_t index, TBitmap& bitmap) const;
    PngWriter png_writer() const;

    // --- Sprite sheet of the loaded item (SpriteSheet.h), drawn with the zoom, the shadow index
    // and shadow_alpha: its PNG to `png_path` and its JSON to `json_path`, the item at
    // `item_index` (its name the archive's bytes; `item_name` only for an index outside it).
    // Returns 0, or 1 when no item with images is loaded, its bounding box is empty or the
    // renderer refuses an image (nothing is written then; sheet_failed_message says why). Raises
    // Exception when a file cannot be written.
    int32_t write_sheet(const std::string& png_path, const std::string& json_path,
                        const std::string& item_name, int32_t item_index, int32_t padding,
                        bool with_palette) const;
    // The same into `folder` as the files `png_name` and `json_name`, never through a link in
    // their place and, without `replace`, never over anything that holds the names.
    int32_t write_sheet_into(const OutputFolder& folder, const std::string& png_name,
                             const std::string& json_name, const std::string& item_name,
                             int32_t item_index, int32_t padding, bool with_palette,
                             bool replace) const;
    // The text to show when write_sheet returned 1 for the loaded item.
    std::string sheet_failed_message() const;
    // The JSON file beside a sheet's PNG: its name with ".json" in place of ".png".
    static std::string sheet_json_path(const std::string& png_path);

private:
    int32_t render(int32_t index, TBitmap& bitmap, uint8_t background, uint8_t shadow) const;
    // The loop of both writes: image i of the first `files` drawn, then handed to `write`.
    using ImageWrite =
        std::function<void(const ImageFileWriter& writer, const TBitmap& bitmap, int32_t index)>;
    int32_t write_images(size_t files, ExportFormat format, const ExportProgress& progress,
                         const ImageWrite& write) const;

    std::unique_ptr<UnitsPal> pal_;
    std::unique_ptr<FSUarchive> fsu_;
};
