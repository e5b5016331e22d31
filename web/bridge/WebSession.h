// WebSession: the session as the web page's module sees it, in plain JavaScript values (objects,
// arrays, numbers, strings). Every rule comes from the session and the core; this file only
// translates. Files arrive and leave through the module's in-memory file system: fsu.js writes
// the bytes the person chose under their name, the session reads them as it reads any file, and
// exports are written there by the session's own writers for fsu.js to collect.
// What the page shows is one ViewState over the session: the browsing calls are its methods (bound
// in Bindings.cpp), and after each change the module hands the page's listener (on_change) the
// parts changed and the snapshot's sections of them (ViewSnapshot), once. The older calls (load_item, set_settings, set_highlight, ...)
// go through the same state, so that both ways keep one item, image and settings.
// May touch: the core libraries and embind's val; nothing of the browser itself.
#pragma once

#include "Comparison.h"
#include "Session.h"
#include "ViewState.h"

#include <emscripten/val.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class WebSession : public ViewObserver {
public:
    using val = emscripten::val;

    WebSession();
    ~WebSession() override;
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // --- The view state. Bindings.cpp hands the browsing calls to view()'s methods as they are
    // (selectItem, setLev1, setGammaPosition, play, exportDone, setPixelLine, ...).
    ViewState& view() { return view_; }
    // listener(parts, sections) after every change: parts the Parts bits, sections the JSON
    // text of what those parts show (view_sections), to be laid over the snapshot before.
    void on_change(const val& listener);
    // What the page shows, as JSON text (see ViewSnapshot.h and fsu.js).
    std::string snapshot() const;
    // {archive: 1, item: 2, ...}: the Parts bits by name.
    static val part_bits();
    // open_archive through the state: the first item is selected. {ok, message}.
    val view_open(const std::string& path);
    // Each held to 0 to 255 (a value below 0 keeps the current one).
    void set_colours(int32_t background, int32_t shadow);
    // {shadowAlpha, padding, palette, paletteUsed}: the export settings held (set_settings).
    val export_settings() const;

    // {ok, message}: message is the text the viewer shows when ok is false.
    val open_common(const std::string& path);
    val open_archive(const std::string& path);
    // Whether the file is a COMMON.FS by its content (an FS archive with both palettes).
    static bool is_common(const std::string& path);
    // The indices of the items a typed query finds (the window's Find: "#N" or a part of names).
    val find_items(const std::string& query) const;
    // [{index, name, imageCount}] as JSON text (one crossing instead of one per field):
    // imageCount as the item's table gives it (-1 unreadable).
    std::string items() const;
    val load_item(int32_t index);
    // {index, name, bounds, grouping, images: [{name, index, y, rows, left, right}]} of the
    // loaded item as JSON text; null when none is loaded.
    std::string item_info() const;
    // {enabled, select, options: [{group, caption}]}: the group box after an item is selected;
    // select is the group to choose, or -1 to keep the one chosen.
    val groups() const;
    // {lev1: {max, caption}, lev2: {max, caption, role}} for `group`.
    val bars(int32_t group) const;
    int32_t image_index(int32_t group, int32_t lev1, int32_t lev2) const;
    // {group, lev1, lev2}, or null when no bar position shows the image.
    val bar_position(int32_t image) const;
    val unreachable() const;
    // The display settings, the PNG shadow alpha, the sheet's padding and palette flag, and
    // whether every PNG, sheet and animation holds only the colours it uses, that the calls
    // below draw with; a value below 0 keeps the current one, the others are held to
    // their ranges. Plain numbers, since every field read from a JavaScript object costs a call.
    void set_settings(int32_t zoom, int32_t background, int32_t shadow, int32_t gamma_position,
                      int32_t checkerboard, int32_t shadow_alpha, int32_t padding, int32_t palette,
                      int32_t palette_used);
    // Draws image `image` as the window's picture: "" and picture() gives its width, height and
    // the offset and length of its RGBA bytes (rows top first, valid until the next draw), or
    // the message why not.
    std::string draw(int32_t image);
    val picture() const;
    // {column, row, index, red, green, blue, kind, text}, or null outside the image.
    val pixel_report(int32_t image, int32_t x, int32_t y);
    // {ok, message, files: [{name, path}]}: every image of the loaded item written into `folder`.
    val export_images(const std::string& format, const std::string& folder);
    // {ok, message, png: {name, path}, json: {name, path}}.
    val export_sheet(const std::string& folder);
    // {ok, message, files: [{name, path}]}: every item into `folder`/INDEX-NAME, as fsutool's
    // export --all names them, or with format "sheets" each item's INDEX-NAME.png and .json as
    // sheet --all does; name is the path inside `folder`; passedOver: the items with an empty
    // bounding box, which a PNG or sheet cannot hold. on_progress(done, count, files): the files
    // of the item just written, which the caller may take out of `folder` at once. Only the items
    // from `first` to before `end` are written (count: all the items), so that a caller can give
    // the event loop a turn between items; the item the view state shows (if any) is loaded again at the end.
    val export_all(const std::string& format, const std::string& folder, int32_t first, int32_t end,
                   const val& on_progress);
    // [[image, ...], ...]: the all-images grid's rows, as the sheet lays them out (SheetLayout).
    val grid_rows() const;
    static val defaults();
    // {minSpeed, maxSpeed, speed, minScale, maxScale, scale, speeds}: the view's ranges and
    // defaults, and the speeds the View menu offers.
    static val view_defaults();
    // Where playback moves the second bar from `position` when its last position is `last`.
    static int32_t next_position(int32_t position, int32_t last);
    // The offered speed (the View menu's) nearest `speed`.
    static int32_t offered_speed(int32_t speed);
    static std::string gamma_label(int32_t position);

    // {ok, message, name, path}: the animation of the shown azimuth `azimuth` (or with
    // `standing` the standing images) as "gif" or "apng" at `speed` images per second, written
    // into `folder` under the name fsutool anim gives it, with the settings set above.
    val export_animation(const std::string& format, int32_t speed, bool standing, int32_t azimuth,
                         const std::string& folder);
    // The PNG export's bytes of image `image` (what Copy image puts on the clipboard), a view
    // valid until the next call; null when there is none.
    val image_png(int32_t image);
    // The 256 colours after gamma as 768 bytes (red, green, blue), a view valid until the next
    // call; null without a palette.
    val palette_colours();
    // The palette index whose pixels draw() paints in magenta; -1 for none (the view state's).
    void set_highlight(int32_t index);
    // Compares the archive at `path_a` (the shown one's file) with the one at `path_b`:
    // {ok, message, drawsSame, text: fsutool diff's text, json: fsutool diff --json's}; the view
    // state compares with `path_b` from now on, until the open archive changes.
    val compare_with(const std::string& path_a, const std::string& path_b);
    void close_comparison();
    // The paired image of the second archive: {note, item, pixels, width, height, offset,
    // length} (the RGBA bytes in the module's memory until the next call; width 0 for none).
    val comparison(int32_t image, bool mark);
    // The loaded item's images that draw otherwise in the second archive.
    val changed_images() const;

private:
    void changed(const ViewState& state, Parts parts) override;
    val export_into(ExportFormat format, const std::string& folder, const std::string& prefix,
                    val& files);

    Session session_;
    ViewState view_{session_};
    val listener_ = val::undefined();
    mutable std::string snapshot_; // the last snapshot's text, its buffer kept
    std::vector<std::string> names_;
    int32_t padding_ = 0;
    bool with_palette_ = false;
    std::vector<uint32_t> rgba_;
    std::array<uint32_t, 4> picture_{};
    std::vector<uint8_t> bytes_;
    Comparison comparison_;
    Comparison::View compared_;
};
