// Session: the palette, the archive and its loaded item, drawing with the display settings, and
// the export loop.
#include "Session.h"

#include <cstring>

#include "CommonPalette.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "FSUfile.h"
#include "FSarchive.h"
#include "OutputFolder.h"
#include "PngWriter.h"
#include "SpriteSheet.h"
#include "TBitmap.h"
#include "TImage.h"
#include "UnitsPal.h"

#include <algorithm>
#include <cstring>

// Defined here and not in the header, which only forward declares UnitsPal and FSUarchive: the
// unique_ptr members need the complete types to delete what they own.
Session::Session() = default;
Session::~Session() = default;

void Session::load_palette(const std::string& common_path) {
    // Built aside and taken only when whole: a refused file leaves the palette in use.
    const FSarchive common(common_path.c_str());
    const auto [units, system] = find_palette_files(common);
    auto pal = std::make_unique<UnitsPal>(units, system);
    // The gamma is set before the palette is taken, so the session does not hold it with another
    // gamma than the settings'. Taking it destroys the former palette, and pointers got earlier
    // from `palette()` dangle from then on.
    pal->set_gamma(settings.gamma());
    pal_ = std::move(pal);
}

// Runs the same lookup as load_palette and throws the result away, so the answer agrees with what
// loading would find. Only Exception counts as "no"; other exceptions pass through to the caller.
bool Session::holds_palettes(const std::string& path) {
    try {
        find_palette_files(FSarchive(path.c_str()));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void Session::open_archive(const std::string& path) {
    // The old archive goes first, so this session does not hold two at once, and when the
    // constructor throws `fsu_` is already empty. Pointers from `archive()` are invalid after this
    // call, even a failed one.
    fsu_.reset();
    fsu_ = std::make_unique<FSUarchive>(FSUfile(path).whole(), path); // messages as FSUarchive's
}

// The caller shares ownership, so the bytes outlive close_archive or the opening of another
// archive for as long as the pointer is kept.
std::shared_ptr<const std::vector<uint8_t>> Session::file_bytes() const {
    return fsu_ ? fsu_->shared_file() : nullptr;
}

void Session::close_archive() {
    fsu_.reset();
}

// Result 1 leaves the archive open, so another item can still be tried. After a higher result
// `fsu_` is empty, and a caller has to open the archive again before loading anything.
int32_t Session::load_item(int32_t index) {
    if (!fsu_) return 1;
    const int32_t result = fsu_->load_item(index);
    if (result > 1) fsu_.reset(); // the archive released itself; nothing of it is left to use
    return result;
}

bool Session::has_images() const {
    return fsu_ && fsu_->image_count > 0;
}

// has_images must be asked first, as it also guards the use of `fsu_`. The upper bounds are
// exclusive: x_min 10 with x_max 10 is a width of 0, and one empty direction is enough.
bool Session::empty_box() const {
    return has_images() && (fsu_->x_max <= fsu_->x_min || fsu_->y_max <= fsu_->y_min);
}

std::string Session::image_names() const {
    std::string names;
    // The loop condition tests `fsu_` too, so without an archive the text is empty. strnlen stops
    // at 3 bytes because a name may fill them with no terminating zero.
    for (int32_t i = 0; fsu_ && i < fsu_->image_count; ++i)
        names +=
            (i ? ", " : "") + std::string(fsu_->images[i].name, strnlen(fsu_->images[i].name, 3));
    return names;
}

Grouping Session::grouping() const {
    return fsu_ ? Grouping::of(*fsu_) : Grouping{};
}

// The position is stored even without a palette; load_palette picks it up later through
// `settings.gamma()`.
void Session::set_gamma_position(int32_t position) {
    settings.gamma_position = position;
    if (pal_) pal_->set_gamma(settings.gamma());
}

int32_t Session::draw(int32_t index, TImage* image) const {
    if (!fsu_) return 1;
    return fsu_->render_to_image(index, image, settings.zoom, settings.picture_background(),
                                 settings.shadow);
}

// Uses the plain background of the settings, unlike render_picture and draw, which take
// picture_background. It sets no palette either, so the caller's bitmap keeps the one it has.
int32_t Session::render(int32_t index, TBitmap& bitmap) const {
    return render(index, bitmap, settings.background, settings.shadow);
}

int32_t Session::render_picture(int32_t index, TBitmap& bitmap) const {
    if (pal_) pal_->apply(&bitmap);
    return render(index, bitmap, settings.picture_background(), settings.shadow);
}

// Every drawing into a TBitmap in this class ends here. Without an archive it returns before
// touching the bitmap, so the old size and pixels remain; otherwise the size is cleared first, so
// that nothing of an earlier drawing is carried over.
int32_t Session::render(int32_t index, TBitmap& bitmap, uint8_t background, uint8_t shadow) const {
    if (!fsu_) return 1;
    bitmap.SetWidth(0);
    bitmap.SetHeight(0);
    return fsu_->render(index, &bitmap, settings.zoom, background, shadow);
}

// The palette keeps the gamma it arrives with; the settings' gamma reaches it only at the next
// set_gamma_position.
void Session::adopt_palette(std::unique_ptr<UnitsPal> pal) {
    pal_ = std::move(pal);
}

void Session::adopt_archive(std::unique_ptr<FSUarchive> fsu) {
    fsu_ = std::move(fsu);
}

std::string Session::proposed_export_path(const std::string& folder, ExportFormat format) const {
    return fsu_ ? default_export_path(folder, *fsu_, format) : std::string();
}

std::vector<std::string> Session::plan_export(const std::string& first_path,
                                              ExportFormat format) const {
    return fsu_ ? export_paths(*fsu_, first_path, format) : std::vector<std::string>();
}

// The paths are captured by reference, which holds because write_images calls the lambda only
// before it returns. write_export_into relies on the same.
int32_t Session::write_export(const std::vector<std::string>& paths, ExportFormat format,
                              const ExportProgress& progress) const {
    return write_images(paths.size(), format, progress,
                        [&](const ImageFileWriter& writer, const TBitmap& bitmap, int32_t i) {
                            writer.write(bitmap, paths[size_t(i)]);
                        });
}

int32_t Session::write_export_into(const OutputFolder& folder,
                                   const std::vector<std::string>& names, ExportFormat format,
                                   bool replace, const ExportProgress& progress) const {
    return write_images(names.size(), format, progress,
                        [&](const ImageFileWriter& writer, const TBitmap& bitmap, int32_t i) {
                            writer.write_into(bitmap, folder, names[size_t(i)], replace);
                        });
}

int32_t Session::write_images(size_t files, ExportFormat format, const ExportProgress& progress,
                              const ImageWrite& write) const {
    // With nothing to draw, a request for files is reported as failing at image 0, and a request
    // for no files as complete.
    if (!has_images() || !pal_) return files == 0 ? -1 : 0;
    // The shorter of the two counts rules: 5 paths for 3 images write 3 files, and 2 paths write
    // only the first 2 images.
    const int32_t count = int32_t(std::min<size_t>(files, size_t(fsu_->image_count)));
    // One bitmap for every image, 8-bit with the palette through the gamma of this moment.
    TBitmap bitmap;
    pal_->apply(&bitmap);
    const ImageFileWriter writer(format, *pal_, settings, shadow_alpha, palette_choice);
    for (int32_t i = 0; i < count; ++i) {
        if (progress) progress(i, count);
        // The indices come from the writer and not from the settings, as background and shadow
        // depend on the file format. Returning `i` also tells the caller that images 0 to i - 1
        // have been written.
        if (render(i, bitmap, writer.background(), writer.shadow()) != 0) return i;
        write(writer, bitmap, i);
    }
    return -1;
}

int64_t Session::image_bytes() const {
    if (!has_images()) return 0;
    // Zoom is 0 or 1, so the scale is 1 or 2. The subtraction is done in 64 bits, where the
    // difference of two 32-bit bounds cannot overflow, and an inverted box counts as 0.
    const int64_t scale = settings.zoom + 1;
    const int64_t width = std::max<int64_t>(0, (int64_t(fsu_->x_max) - fsu_->x_min) * scale);
    const int64_t height = std::max<int64_t>(0, (int64_t(fsu_->y_max) - fsu_->y_min) * scale);
    // Rounds the row up to a multiple of 4 bytes at one byte a pixel. A box of 33 x 10 with zoom
    // is 66 x 20: (66 + 3) / 4 * 4 = 68 bytes a row, 1360 in all.
    return (width + 3) / 4 * 4 * height;
}

ExportResult Session::export_item(const std::string& folder, const ExportCalls& calls,
                                  ExportFormat format) const {
    ExportResult result;
    // `result` still has its default end here, `nothing`, and no callback has been called.
    if (!has_images() || !pal_) return result;
    const int32_t count = fsu_->image_count;
    TBitmap bitmap;
    pal_->apply(&bitmap);
    // The format may change with the person's choice after image 0 is drawn; the writer follows.
    auto writer = std::make_unique<ImageFileWriter>(format, *pal_, settings, shadow_alpha, palette_choice);
    std::vector<std::string> paths;
    std::vector<bool> replacing;
    for (int32_t i = 0; i < count; ++i) {
        if (calls.progress) calls.progress(i, count);
        // A refusal at image 0 comes before any question is asked. At a later image the files
        // already written stay, and `result.written` holds their number.
        if (render(i, bitmap, writer->background(), writer->shadow()) != 0) {
            result.end = ExportResult::refused;
            result.failed = i;
            const FSUimage* image = nullptr;
            // A zeroed image stands in when get_image cannot supply one, so the message can be
            // built without a null pointer.
            const FSUimage unnamed{};
            result.message =
                export_failed_message(fsu_->get_image(i, &image) == 0 ? *image : unnamed);
            return result;
        }
        // The questions wait until image 0 has been drawn, so a choice callback can already show
        // it. All of them are settled in this one pass; later images only draw and write.
        if (i == 0) {
            std::string first = proposed_export_path(folder, format);
            if (calls.choose && !calls.choose(first)) {
                result.end = ExportResult::cancelled;
                return result;
            }
            if (calls.chosen_format && calls.chosen_format() != format) {
                format = calls.chosen_format();
                writer = std::make_unique<ImageFileWriter>(format, *pal_, settings, shadow_alpha, palette_choice);
                // The pixels of image 0 hold the former writer's background and shadow indices, so
                // they must be drawn again before the new writer gets them. Later images are drawn
                // with the new writer anyway.
                render(0, bitmap, writer->background(), writer->shadow());
            }
            // A name typed without the type's extension gets it, whichever type it is.
            first = path_for_format(first, format);
            // Every final target is checked before the first is written, so that no file is
            // replaced without the question.
            paths = plan_export(first, format);
            const std::vector<std::string> existing = existing_paths(paths);
            // A missing `overwrite` counts as a no. Nothing has been written at this point, so
            // declining leaves the folder as it was.
            if (!existing.empty() && !(calls.overwrite && calls.overwrite(existing))) {
                result.end = ExportResult::declined;
                return result;
            }
            // Only what the question named is replaced: a file that appears since is refused
            // by the link that names the new one, with no second check.
            replacing.assign(paths.size(), false);
            // Walks both lists together, which works because `existing` keeps the order of
            // `paths`. With paths a, b, c and b existing, a does not match, b sets replacing[1]
            // and ends the loop, and c stays false.
            for (size_t k = 0, e = 0; k < paths.size() && e < existing.size(); ++k)
                if (paths[k] == existing[e]) replacing[k] = true, ++e;
        }
        if (calls.writing) calls.writing(i, paths[size_t(i)]);
        writer->write(bitmap, paths[size_t(i)], replacing[size_t(i)]);
        // Counted only after the write returns. A write that throws leaves through the exception,
        // so the caller gets no result at all.
        result.written = i + 1;
    }
    result.end = ExportResult::done;
    return result;
}

std::vector<uint8_t> Session::image_png(int32_t index) const {
    // The palette test has to stay ahead of png_writer, which throws without one; this method
    // answers with empty bytes instead.
    if (!has_images() || !pal_) return {};
    const PngWriter writer = png_writer();
    TBitmap bitmap;
    if (render_png(index, bitmap) != 0) return {};
    return writer.encode(bitmap);
}

// Draws with the fixed PNG indices instead of the settings' background and shadow. A missing
// palette is passed over here, and the bitmap then keeps the colours it came with.
int32_t Session::render_png(int32_t index, TBitmap& bitmap) const {
    if (pal_) pal_->apply(&bitmap);
    return render(index, bitmap, png_transparent_index, png_shadow_index);
}

// The writer gets the settings' shadow index, whose colour the PNG shadow takes, although
// render_png draws those pixels as png_shadow_index.
PngWriter Session::png_writer() const {
    if (!pal_) throw Exception("No palette loaded");
    PngWriter writer(*pal_, settings.shadow, shadow_alpha);
    writer.set_palette(palette_choice);
    return writer;
}

namespace {

SheetSettings sheet_settings_of(const DisplaySettings& settings, int32_t shadow_alpha,
                                int32_t padding, bool with_palette, PaletteChoice palette) {
    SheetSettings sheet;
    sheet.zoom = settings.zoom;
    sheet.shadow = settings.shadow;
    sheet.shadow_alpha = shadow_alpha;
    sheet.padding = padding;
    sheet.with_palette = with_palette;
    sheet.palette = palette;
    return sheet;
}

} // namespace

namespace {

// The bytes the archive holds for the item's name, which the window and the list give only as
// shown (a name that is no UTF-8 comes to them as Latin-1); `shown` for an index outside it.
std::string sheet_item_name(const FSUarchive& fsu, const std::string& shown, int32_t index) {
    return index >= 0 && index < fsu.item_count ? fsu.item_name(index) : shown;
}

} // namespace

int32_t Session::write_sheet(const std::string& png_path, const std::string& json_path,
                             const std::string& item_name, int32_t item_index, int32_t padding,
                             bool with_palette) const {
    // An empty box is turned away before the sheet is built. Export of single images makes no such
    // test, because a BMP can hold 0 pixels.
    if (!has_images() || !pal_ || empty_box()) return 1;
    SpriteSheet sheet(*fsu_, *pal_,
                      sheet_settings_of(settings, shadow_alpha, padding, with_palette, palette_choice));
    // Rendering must succeed before `write`; a refusal returns while neither file has been
    // touched.
    if (sheet.render() != 0) return 1;
    sheet.write(png_path, json_path, sheet_item_name(*fsu_, item_name, item_index), item_index);
    return 0;
}

int32_t Session::write_sheet_into(const OutputFolder& folder, const std::string& png_name,
                                  const std::string& json_name, const std::string& item_name,
                                  int32_t item_index, int32_t padding, bool with_palette,
                                  bool replace) const {
    if (!has_images() || !pal_ || empty_box()) return 1;
    SpriteSheet sheet(*fsu_, *pal_,
                      sheet_settings_of(settings, shadow_alpha, padding, with_palette, palette_choice));
    if (sheet.render() != 0) return 1;
    // Both files are made in memory before the first is written, so a failure in encoding or in
    // building the JSON leaves the folder unchanged. The JSON is given `png_name`, the bare name
    // inside the folder.
    const std::vector<uint8_t> png = sheet.writer().encode(sheet.bitmap());
    const std::string json =
        sheet.json(sheet_item_name(*fsu_, item_name, item_index), item_index, png_name).dump(2) +
        "\n";
    // The string_view only points at the bytes of `png`, which must stay alive and unchanged until
    // write_file returns.
    folder.write_file(
        png_name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), replace);
    folder.write_file(json_name, json, replace);
    return 0;
}

// Tests the session as it is now, so ask before another item is loaded. has_images comes first
// because empty_box is also false for an item without images.
std::string Session::sheet_failed_message() const {
    if (!has_images()) return "The item has no images.";
    if (empty_box()) return "The item has an empty bounding box, which a sheet cannot hold.";
    return "The sprite sheet could not be drawn.";
}

std::string Session::sheet_json_path(const std::string& png_path) {
    const size_t slash = png_path.rfind('/');
    const size_t dot = png_path.rfind('.');
    // A dot counts only after the last slash, so that a folder's dot is not cut: "a.b/sheet" gives
    // "a.b/sheet.json". Whatever extension the file has is replaced, and "a/sheet.png" gives
    // "a/sheet.json".
    const bool has_extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? png_path.substr(0, dot) : png_path) + ".json";
}
