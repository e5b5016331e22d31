// WebSession: each call hands its arguments to the view state or the session and turns what
// comes back into plain values. A failure comes back as {ok: false, message} with the viewer's text, never as a C++
// exception reaching JavaScript, so the module stays usable for the next file.
#include "WebSession.h"

#include "ViewSnapshot.h"

#include "AnimationExport.h"
#include "AnimationPlan.h"
#include "Captions.h"
#include "DiffJson.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "Grouping.h"
#include "ItemFind.h"
#include "ItemInfo.h"
#include "ItemNames.h"
#include "JsonInput.h"
#include "PixelReport.h"
#include "SheetLayout.h"
#include "SpriteSheet.h"
#include "TBitmap.h"
#include "UnitsPal.h"
#include "ViewSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

using emscripten::val;

namespace {

// Calls the page makes before it opened what they need; the window never gets there.
const char* const no_palette = "No COMMON.FS is open.";
// Answered by export_sheet and export_animation, also when no item is loaded. export_images treats
// an item without images as a success with an empty file list.
const char* const no_images = "The item has no images.";
// draw() gives this for whatever nonzero code the renderer returns, and export_animation when its
// choice yields no file.
const char* const no_image = "No such image.";
// The core's own words for an allocation that failed.
const char* const out_of_memory = "Memory allocation failed.";
// The pixels of the palette's chosen index, as the window marks them: opaque magenta (RGBA).
constexpr uint32_t highlight_colour = 0xFFFF00FFu;

// `out` is a handle to a JavaScript object, so callers go on to set their own fields (files, png,
// text) on what they get back.
val result(bool ok, const std::string& message = {}) {
    val out = val::object();
    out.set("ok", ok);
    out.set("message", message);
    return out;
}

// The message of whatever a call into the core threw: the core's Exception carries the text to
// show; running out of the capped heap says so plainly.
template <class Call> val guarded(Call call) {
    // std::bad_alloc derives from std::exception, so its catch has to stand before that one;
    // otherwise the library's own what() text would be shown instead of out_of_memory.
    try {
        return call();
    } catch (const Exception& error) {
        return result(false, error.Message());
    } catch (const std::bad_alloc&) {
        return result(false, out_of_memory);
    } catch (const std::exception& error) { // the standard library's own, say a length_error
        return result(false, error.what());
    }
}

// A setting given as `value` (below 0: not given, the current one stays), held to its range.
int32_t setting(int32_t value, int32_t current, int32_t high) {
    // With high 255 and current 40: 300 gives 255, 0 gives 0, -1 gives 40. `current` is passed on
    // as it is, not held to the range again.
    return value < 0 ? current : std::min(value, high);
}

val file_entry(const std::string& name, const std::string& path) {
    val out = val::object();
    out.set("name", name);
    out.set("path", path);
    return out;
}

// "out" becomes "out/", "out/" stays, and an empty folder becomes "/". export_into relies on the
// exact length of this text to cut the folder off a path.
std::string with_slash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// Whatever is not "png" counts as BMP, with no error for an unknown word. "sheets" lands there
// too, which is why export_all tests for sheets separately.
ExportFormat format_of(const std::string& name) {
    return name == "png" ? ExportFormat::png : ExportFormat::bmp;
}

} // namespace

WebSession::WebSession() {
    view_.add_observer(*this);
}

// The body runs before the members are destroyed, so view_ is still alive to take the observer off
// its list.
WebSession::~WebSession() {
    view_.remove_observer(*this);
}

// There is one listener at a time: a new one replaces the last, and a value that is not a
// function, such as undefined, silences the calls.
void WebSession::on_change(const val& listener) {
    listener_ = listener;
}

// Runs inside the state's own change, so the listener is called before the method that caused the
// change returns. The names are refreshed before the sections are written, because view_sections
// reads them.
void WebSession::changed(const ViewState& state, Parts parts) {
    // The comparison ends with the archive it was made with, as the state says.
    if (!state.comparing() && comparison_.is_open()) close_comparison();
    // names_ is rebuilt just when the archive part changed and is emptied when no archive is left.
    // The other methods index it by item number, so it has to stay in step with the session's
    // archive.
    if ((parts & part::archive) != 0) {
        names_.clear();
        if (session_.archive() != nullptr) names_ = item_names(*session_.archive());
    }
    // The text is written into the same buffer that snapshot() uses. The type is checked on each
    // change, since listener_ starts out as undefined.
    if (listener_.typeOf().as<std::string>() == "function") listener_(int32_t(parts), view_sections(view_, names_, parts, snapshot_));
}

// The page tests the listener's first argument against these values. The group and bars sections
// have no bit of their own here.
val WebSession::part_bits() {
    val out = val::object();
    out.set("archive", part::archive);
    out.set("item", part::item);
    out.set("image", part::image);
    out.set("display", part::display);
    out.set("view", part::view);
    out.set("comparison", part::comparison);
    out.set("status", part::status);
    return out;
}

std::string WebSession::snapshot() const {
    return view_sections(view_, names_, part::all, snapshot_);
}

val WebSession::view_open(const std::string& path) {
    return guarded([&] {
        // The state's failure text goes along whether or not the call succeeded, so the page has
        // to decide by `ok`; open_archive and open_common blank the message on success.
        const bool ok = view_.open_archive(path);
        return result(ok, view_.failure());
    });
}

void WebSession::set_colours(int32_t background, int32_t shadow) {
    // The state takes both colours in one call, so a colour not given is filled in from the
    // current settings: (-1, 300) keeps the background and sets the shadow to 255. After this hold
    // the cast to a byte loses nothing of a given value.
    const DisplaySettings& d = view_.display();
    view_.set_colours(uint8_t(setting(background, d.background, 255)),
                      uint8_t(setting(shadow, d.shadow, 255)));
}

val WebSession::export_settings() const {
    val out = val::object();
    out.set("shadowAlpha", session_.shadow_alpha);
    out.set("padding", padding_);
    out.set("palette", with_palette_);
    out.set("paletteUsed", session_.palette_choice == PaletteChoice::used);
    return out;
}

void WebSession::set_settings(int32_t zoom, int32_t background, int32_t shadow,
                              int32_t gamma_position, int32_t checkerboard, int32_t shadow_alpha,
                              int32_t padding, int32_t palette, int32_t palette_used) {
    // The display's part through the view state, which tells the page of what changed.
    const DisplaySettings& s = view_.display();
    // Both sides are compared as on or off, so zoom 5 while zoom is already on calls nothing.
    // Skipping equal values spares the page a notification for settings it merely sent again.
    if (zoom >= 0 && (zoom != 0) != (s.zoom != 0)) view_.set_zoom(zoom != 0);
    // Compares the held value, not the raw one: 300 against a current 255 is no change.
    // set_colours then receives both raw arguments and holds them itself.
    if ((background >= 0 && std::min(background, 255) != s.background) ||
        (shadow >= 0 && std::min(shadow, 255) != s.shadow))
        set_colours(background, shadow);
    if (checkerboard >= 0 && (checkerboard != 0) != view_.view().checkerboard)
        view_.set_checkerboard(checkerboard != 0);
    if (gamma_position >= 0) view_.set_gamma_position(std::min(gamma_position, DisplaySettings::gamma_position_max));
    // From here on the values live in the session or in this object, not in the view state, so
    // changing them does not call the listener. They take effect at the next export.
    session_.shadow_alpha = setting(shadow_alpha, session_.shadow_alpha, opaque_shadow);
    padding_ = setting(padding, padding_, SheetSettings::max_padding);
    // The flag passes through setting() as 0 or 1: -1 keeps it, 0 clears it, and 7 is held to 1
    // and sets it.
    with_palette_ = setting(palette, with_palette_, 1) != 0;
    // The enum is turned into a flag first, so that "not given" can fall back to the current
    // choice by the same rule as the numbers.
    const bool used = session_.palette_choice == PaletteChoice::used;
    session_.palette_choice =
        setting(palette_used, used, 1) != 0 ? PaletteChoice::used : PaletteChoice::full;
}

val WebSession::open_common(const std::string& path) {
    return guarded([&] {
        const bool ok = view_.load_palette(path);
        return result(ok, ok ? std::string() : view_.failure());
    });
}

bool WebSession::is_common(const std::string& path) {
    return Session::holds_palettes(path);
}

val WebSession::find_items(const std::string& query) const {
    // The numbers pushed are item indices as load_item takes them. The search runs over names_,
    // the same names the list shows.
    val out = val::array();
    for (int32_t index : found_items(names_, query))
        out.call<void>("push", index);
    return out;
}

int32_t WebSession::offered_speed(int32_t speed) {
    return ViewSettings::offered_speed(speed);
}

val WebSession::open_archive(const std::string& path) {
    return guarded([&] {
        // No item is selected by this call, unlike view_open; the caller picks one with load_item
        // before asking for images.
        const bool ok = view_.open_archive_unselected(path);
        return result(ok, ok ? std::string() : view_.failure());
    });
}

std::string WebSession::items() const {
    // ordered_json keeps the fields in the order written here, where the plain json type would
    // sort them by key.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    const FSUarchive* fsu = session_.archive();
    for (size_t i = 0; fsu != nullptr && i < names_.size(); ++i)
        list.push_back({{"index", i},
                        {"name", names_[i]},
                        {"stored", json_name(fsu->stored_item_name(int32_t(i)))},
                        {"imageCount", fsu->stored_image_count(int32_t(i))}});
    // -1 writes the text without line breaks or indentation. The replace handler puts U+FFFD for
    // bytes that are not valid UTF-8; the default handler would throw, and this method has no
    // guarded() around it.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

val WebSession::load_item(int32_t index) {
    return guarded([&] {
        // A failed decode drops the archive, as in the window.
        if (!view_.select_item(index)) return result(false, load_item_failed);
        return result(true);
    });
}

std::string WebSession::item_info() const {
    const FSUarchive* fsu = session_.archive();
    const int32_t loaded = view_.item();
    // This is the JSON word null inside a string, so the page gets it after parsing, not as a
    // JavaScript null.
    if (fsu == nullptr || loaded < 0) return "null";
    // info --json's fields, the bounds and the grouping each in an object of their own.
    nlohmann::ordered_json bounds = nlohmann::ordered_json::object();
    nlohmann::ordered_json grouping = nlohmann::ordered_json::object();
    const nlohmann::ordered_json fields = item_fields_json(*fsu);
    // The four bounds are picked out by name and whatever else item_fields_json returns goes into
    // the grouping, so a field added there shows up in `grouping` without a change here.
    for (const auto& [name, value] : fields.items()) {
        const bool bound = name == "x_min" || name == "x_max" || name == "y_min" || name == "y_max";
        (bound ? bounds : grouping)[name] = value;
    }
    const nlohmann::ordered_json info = {{"index", loaded},
                                         {"name", names_[size_t(loaded)]},
                                         {"stored", json_name(fsu->stored_item_name(loaded))},
                                         {"bounds", std::move(bounds)},
                                         {"grouping", std::move(grouping)},
                                         {"images", item_images_json(*fsu, true)}};
    return info.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

val WebSession::groups() const {
    // Both options are listed whatever the item holds; `enabled` and `select` are what depend on
    // it.
    const ItemRoles roles = session_.item_roles();
    val out = val::object();
    out.set("enabled", roles.group_enabled);
    out.set("select", roles.group);
    val options = val::array();
    for (const auto& [group, caption] : {std::pair{group_moving, group_moving_caption},
                                         std::pair{group_standing, group_standing_caption}}) {
        val option = val::object();
        option.set("group", group);
        option.set("caption", std::string(caption));
        options.call<void>("push", option);
    }
    out.set("options", options);
    return out;
}

val WebSession::bars(int32_t group) const {
    // Only the two maxima depend on `group`. The second bar's role, and with it the caption,
    // belongs to the loaded item.
    const BarRanges ranges = session_.bar_ranges(group);
    const Lev2Role role = session_.item_roles().lev2;
    val lev1 = val::object();
    lev1.set("max", ranges.lev1_max);
    lev1.set("caption", std::string(lev1_caption));
    val lev2 = val::object();
    lev2.set("max", ranges.lev2_max);
    lev2.set("caption",
             std::string(role == Lev2Role::frame ? lev2_frame_caption : lev2_slope_caption));
    lev2.set("role", std::string(role == Lev2Role::frame ? "frame" : "slope"));
    val out = val::object();
    out.set("lev1", lev1);
    out.set("lev2", lev2);
    return out;
}

int32_t WebSession::image_index(int32_t group, int32_t lev1, int32_t lev2) const {
    return session_.image_index(group, lev1, lev2);
}

val WebSession::bar_position(int32_t image) const {
    // The empty optional becomes null, so the page can tell "no position" from the valid position
    // 0, 0, 0.
    const std::optional<BarPosition> position = session_.bar_position(image);
    if (!position) return val::null();
    val out = val::object();
    out.set("group", position->group);
    out.set("lev1", position->lev1);
    out.set("lev2", position->lev2);
    return out;
}

val WebSession::unreachable() const {
    val out = val::array();
    for (int32_t index : session_.unreachable_images())
        out.call<void>("push", index);
    return out;
}

std::string WebSession::draw(int32_t image) {
    // Cleared before anything can fail, so after a message picture() reads four zeros instead of
    // the size and offset of the picture before.
    picture_ = {};
    try {
        TBitmap bitmap;
        if (session_.render_picture(image, bitmap) != 0) return no_image;
        // Each index's colour as the 4 bytes of one pixel; the checker index is painted by the
        // page as light and dark squares, so it is see-through.
        uint32_t colours[256];
        // Red goes into the lowest byte because WebAssembly memory is little-endian. Red 255,
        // green 128, blue 0 gives 0xFF0080FF, which lies in memory as FF 80 00 FF: the R, G, B, A
        // order a canvas expects.
        const auto& table = bitmap.ColorTable();
        for (size_t i = 0; i < 256; ++i)
            colours[i] = uint32_t(table[i].red) | uint32_t(table[i].green) << 8 |
                         uint32_t(table[i].blue) << 16 | uint32_t(255) << 24;
        // Masks off the top byte, the alpha, and leaves the colour itself alone.
        if (session_.settings.checkerboard) colours[DisplaySettings::checker_index] &= 0xFFFFFFu;
        // Applied after the checkerboard step, so a highlighted checker index is drawn opaque
        // magenta and not see-through. The index is used directly on `colours`, so the state has
        // to keep it below 256.
        const int32_t highlight = view_.view().highlight;
        if (highlight >= 0) colours[highlight] = highlight_colour;
        const size_t width = size_t(bitmap.Width());
        const size_t height = size_t(bitmap.Height());
        // Resizing can move the buffer, and growing the module's memory detaches views JavaScript
        // made earlier. The page therefore has to read the offset anew from picture() after each
        // draw.
        rgba_.resize(width * height);
        for (size_t row = 0; row < height; ++row) {
            // Each source row is fetched through ScanLine, so the bitmap's own row spacing does
            // not matter; the target rows lie directly behind one another, `width` pixels each.
            const uint8_t* from = bitmap.ScanLine(int32_t(row));
            uint32_t* to = rgba_.data() + row * width;
            for (size_t x = 0; x < width; ++x)
                to[x] = colours[from[x]];
        }
        // The length is in bytes while rgba_ counts pixels: a 10 x 4 picture gives 10, 4, the
        // offset and 160. The address fits 32 bits in a wasm32 module.
        picture_ = {uint32_t(width), uint32_t(height), uint32_t(uintptr_t(rgba_.data())),
                    uint32_t(rgba_.size() * 4)};
        return {};
    } catch (const Exception& error) {
        return error.Message();
    } catch (const std::bad_alloc&) {
        return out_of_memory;
    } catch (const std::exception& error) {
        return error.what();
    }
}

val WebSession::picture() const {
    // A view of the member array, not a copy: the four numbers change under the page's hands at
    // the next draw, so it should read them at once.
    return val(emscripten::typed_memory_view(picture_.size(), picture_.data()));
}

val WebSession::pixel_report(int32_t image, int32_t x, int32_t y) {
    const FSUarchive* fsu = session_.archive();
    if (fsu == nullptr) return val::null();
    try {
        TBitmap bitmap;
        // The image is rendered again because rgba_ no longer holds palette indices, and its
        // colours may include the highlight and the see-through checker. The report thus gives the
        // index and colour from the bitmap itself.
        if (session_.render_picture(image, bitmap) != 0) return val::null();
        const std::optional<PixelReport> report = report_pixel(
            *fsu, image, session_.settings.zoom, bitmap, x, y, session_.settings.background);
        if (!report) return val::null();
        val out = val::object();
        out.set("column", double(report->column));
        out.set("row", double(report->row));
        out.set("index", report->index);
        out.set("red", report->red);
        out.set("green", report->green);
        out.set("blue", report->blue);
        out.set("kind", std::string(report->kind == PixelKind::sprite   ? "sprite"
                                    : report->kind == PixelKind::shadow ? "shadow"
                                                                        : "background"));
        out.set("text", describe(*report));
        return out;
    } catch (const Exception&) {
        // A failure looks the same to the page as a point outside the image; no message is passed
        // on.
        return val::null();
    } catch (const std::exception&) {
        return val::null();
    }
}

// Has no guard of its own: exceptions pass to the guarded() of export_images or export_all.
// `files` is added to only after the whole write succeeded, so a refused image leaves it as it
// was.
val WebSession::export_into(ExportFormat format, const std::string& folder,
                            const std::string& prefix, val& files) {
    std::filesystem::create_directories(folder);
    const std::vector<std::string> paths =
        session_.plan_export(session_.proposed_export_path(folder, format), format);
    // A value of 0 or more is the index of the image that was refused, so 0 is a failure too; a
    // negative value means that all were written.
    const int32_t refused = session_.write_export(paths, format);
    if (refused >= 0)
        return result(false, export_failed_message(session_.archive()->images[refused]));
    // Cuts the folder off each path and puts the prefix before the rest: folder "/out/a", prefix
    // "a/" and path "/out/a/x.png" give the name "a/x.png". This holds only while the planned
    // paths lie inside `folder`.
    const std::string base = with_slash(folder);
    for (const std::string& path : paths)
        files.call<void>("push", file_entry(prefix + path.substr(base.size()), path));
    return result(true);
}

val WebSession::export_images(const std::string& format, const std::string& folder) {
    return guarded([&] {
        val files = val::array();
        // Checked before the folder is emptied, so a call refused here leaves the files of an
        // earlier export in place.
        if (session_.palette() == nullptr) return result(false, no_palette);
        // Deletes all the folder holds, so that files of an earlier export cannot mix with the new
        // ones. An item without images ends with no folder at all, since export_into is what
        // creates it.
        std::filesystem::remove_all(folder);
        val out = session_.has_images() ? export_into(format_of(format), folder, "", files)
                                        : result(true);
        out.set("files", files);
        return out;
    });
}

val WebSession::export_sheet(const std::string& folder) {
    return guarded([&] {
        if (session_.palette() == nullptr) return result(false, no_palette);
        const int32_t loaded = view_.item();
        if (loaded < 0 || !session_.has_images()) return result(false, no_images);
        // As fsutool's sheet passes such an item over, whatever the padding.
        if (session_.empty_box()) return result(false, session_.sheet_failed_message());
        // The item's name is made fit for a file name here, while write_sheet below still gets the
        // name as listed.
        const std::string png = safe_file_name(names_[size_t(loaded)]) + ".png";
        const std::string json = Session::sheet_json_path(png);
        const std::string base = with_slash(folder);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // A return other than 0 is a failure, and the session then words the message itself.
        if (session_.write_sheet(base + png, base + json, names_[size_t(loaded)], loaded,
                                 padding_, with_palette_) != 0)
            return result(false, session_.sheet_failed_message());
        val out = result(true);
        out.set("png", file_entry(png, base + png));
        out.set("json", file_entry(json, base + json));
        return out;
    });
}

val WebSession::export_all(const std::string& format, const std::string& folder, int32_t first,
                           int32_t end, const val& on_progress) {
    return guarded([&] {
        if (session_.palette() == nullptr) return result(false, no_palette);
        const bool sheets = format == "sheets";
        const ExportFormat chosen = format_of(format);
        const int32_t count = int32_t(names_.size());
        // Remembered because load_item in the loop replaces the session's decoded item while the
        // state goes on naming this one; the two have to agree again when the export ends.
        const int32_t shown = view_.item();
        const std::string base = with_slash(folder);
        // Runs on each call, whatever the range. A caller that exports in steps has to take the
        // files of one step out of the folder before it asks for the next.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        val files = val::array();
        val passed_over = val::array();
        const bool reporting = on_progress.typeOf().as<std::string>() == "function";
        // With 10 items, first -5 and end 99 give 0 to 10, and first 8 and end 3 give 8 to 8,
        // which writes nothing. Holding `first` to the count beforehand keeps the second clamp's
        // bounds in order, as std::clamp requires.
        const int32_t from = std::clamp(first, int32_t(0), count);
        const int32_t to = std::clamp(end, from, count);
        for (int32_t i = from; i < to; ++i) {
            // This item's files, handed over with its progress so that they can leave the
            // module's memory before the next item is written.
            val item_files = val::array();
            // Decoded by the session alone: the state keeps the item shown.
            if (session_.load_item(i) != 0) {
                // The session has dropped its archive by now, so the state is told, or it would go
                // on showing an item that is gone.
                view_.archive_lost(load_item_failed);
                return result(false, load_item_failed);
            }
            const std::string label = item_label_name(count, i, names_[size_t(i)]);
            // A PNG or a sheet cannot hold the 0 x 0 drawing of an empty bounding box: the
            // item is passed over, as fsutool's export --all and sheet --all do.
            if (session_.empty_box() && (sheets || chosen == ExportFormat::png)) {
                passed_over.call<void>("push", i);
            } else if (session_.has_images() && sheets) {
                // As fsutool's sheet --all: INDEX-NAME.png and .json side by side.
                const std::string png = label + ".png";
                const std::string json = Session::sheet_json_path(png);
                // An item whose image the renderer refuses gets no sheet, as there.
                if (session_.write_sheet(base + png, base + json, names_[size_t(i)], i, padding_,
                                         with_palette_) == 0) {
                    // An item refused by write_sheet adds no files and does not stop the export;
                    // it does not appear in passedOver either.
                    item_files.call<void>("push", file_entry(png, base + png));
                    item_files.call<void>("push", file_entry(json, base + json));
                }
            } else if (session_.has_images()) {
                // Each item gets a folder of its own named by its label, and the same label with a
                // slash goes before the file names in the list.
                val written = export_into(chosen, base + label, label + "/", item_files);
                if (!written["ok"].as<bool>()) return written;
            }
            files.call<void>("push", item_files);
            // Progress counts from the start of the archive, not from `first`: the first item of a
            // range starting at 20 reports 21. Items passed over or without images report as well,
            // with an empty list.
            if (reporting) on_progress(i + 1, count, item_files);
        }
        // The item the state shows is the loaded one again (none is shown in the export's
        // worker, which then decodes each item once).
        if (shown >= 0) session_.load_item(shown);
        val out = result(true);
        out.set("count", count);
        // `files` holds one array per item; flat() joins them one level deep, so [[a, b], [], [c]]
        // becomes [a, b, c].
        out.set("files", files.call<val>("flat"));
        out.set("passedOver", passed_over);
        return out;
    });
}

val WebSession::grid_rows() const {
    val rows = val::array();
    const FSUarchive* fsu = session_.archive();
    // The page gets an empty list, not null or an error, when there is nothing to lay out.
    if (fsu == nullptr || view_.item() < 0 || !session_.has_images()) return rows;
    try {
        const SheetLayout layout = sheet_layout(SheetGrouping::of(*fsu), 0);
        // One array per row is made first and filled by each cell's own row number, so the
        // layout's cells need not come sorted by row; within a row their order is kept.
        std::vector<val> by_row;
        for (int32_t r = 0; r < layout.rows; ++r)
            by_row.push_back(val::array());
        for (const SheetCell& cell : layout.cells)
            by_row[size_t(cell.row)].call<void>("push", cell.index);
        for (val& row : by_row)
            rows.call<void>("push", row);
    } catch (const Exception&) {
        // Only sizes past 32 bits are refused, and at zoom 0 the box cannot reach them.
    }
    return rows;
}

val WebSession::view_defaults() {
    // A freshly made object supplies the defaults, so they follow ViewSettings and do not depend
    // on what any session has set.
    const ViewSettings v;
    val out = val::object();
    out.set("minSpeed", ViewSettings::min_speed);
    out.set("maxSpeed", ViewSettings::max_speed);
    out.set("speed", v.speed);
    out.set("minScale", ViewSettings::min_scale);
    out.set("maxScale", ViewSettings::max_scale);
    out.set("scale", v.scale);
    val speeds = val::array();
    for (int32_t speed : ViewSettings::offered_speeds)
        speeds.call<void>("push", speed);
    out.set("speeds", speeds);
    return out;
}

int32_t WebSession::next_position(int32_t position, int32_t last) {
    return ViewSettings::next_position(position, last);
}

val WebSession::defaults() {
    const DisplaySettings d;
    val out = val::object();
    out.set("zoom", d.zoom);
    out.set("background", d.background);
    out.set("shadow", d.shadow);
    out.set("gammaPosition", d.gamma_position);
    out.set("gammaPositionMax", DisplaySettings::gamma_position_max);
    out.set("gamma", d.gamma());
    out.set("checkerboard", d.checkerboard);
    out.set("checkerIndex", DisplaySettings::checker_index);
    out.set("shadowAlpha", opaque_shadow);
    // These literals repeat the starting values of padding_ and with_palette_ in the class; change
    // them together.
    out.set("padding", 0);
    out.set("paddingMax", SheetSettings::max_padding);
    out.set("palette", false);
    out.set("paletteUsed", false);
    // Passed as a double because a byte count of 2 GiB or more does not fit a signed 32-bit
    // number.
    out.set("maxHeap", double(FSU_WEB_MAX_HEAP));
    return out;
}

std::string WebSession::gamma_label(int32_t position) {
    return gamma_caption(position);
}

val WebSession::export_animation(const std::string& format, int32_t speed, bool standing,
                                 int32_t azimuth, const std::string& folder) {
    return guarded([&] {
        if (session_.palette() == nullptr) return result(false, no_palette);
        const int32_t loaded = view_.item();
        if (loaded < 0 || !session_.has_images()) return result(false, no_images);
        // As the window's "Export animation...": the shown azimuth, or the standing images.
        AnimationChoice choice;
        choice.kind = standing ? AnimationChoice::standing : AnimationChoice::one_azimuth;
        choice.azimuth = azimuth;
        // Any word other than "apng" gives a GIF.
        const AnimationFormat chosen = format == "apng" ? AnimationFormat::apng : AnimationFormat::gif;
        // One choice is asked for, and only the first file of the answer is used, for its name and
        // its images. An empty answer is dealt with before front() is called.
        const std::vector<AnimationFile> files = animation_files(
            session_.grouping(), safe_file_name(names_[size_t(loaded)]), choice, chosen);
        if (files.empty()) return result(false, no_image);
        // An empty bounding box gets the writer's own message, as in the window.
        const std::string path = with_slash(folder) + files.front().name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The speed is held to the animation's own range here, which is separate from the view's
        // minSpeed and maxSpeed. As in export_into, a result of 0 or more is the index of the
        // refused image.
        const int32_t refused = write_animation(
            session_, {files.front().images, chosen,
                       std::clamp(speed, min_animation_speed, max_animation_speed)},
            path);
        if (refused >= 0)
            return result(false, export_failed_message(session_.archive()->images[refused]));
        val out = result(true);
        out.set("name", files.front().name);
        out.set("path", path);
        return out;
    });
}

val WebSession::image_png(int32_t image) {
    try {
        // bytes_ is shared with palette_colours(), so a call of either one invalidates the view
        // the other returned.
        bytes_ = session_.image_png(image);
    } catch (const Exception&) {
        bytes_.clear();
    } catch (const std::exception&) {
        bytes_.clear();
    }
    // Every failure above ends as an empty buffer, so the page sees null and no reason.
    if (bytes_.empty()) return val::null();
    return val(emscripten::typed_memory_view(bytes_.size(), bytes_.data()));
}

val WebSession::palette_colours() {
    if (session_.palette() == nullptr) return val::null();
    // As the window's palette: the picture's colour table, filled through the gamma of now.
    TBitmap colours;
    session_.palette()->apply(&colours);
    // Three bytes for each of 256 colours: index 2 lies at bytes 6, 7 and 8.
    bytes_.resize(768);
    for (size_t i = 0; i < 256; ++i) {
        bytes_[i * 3] = colours.ColorTable()[i].red;
        bytes_[i * 3 + 1] = colours.ColorTable()[i].green;
        bytes_[i * 3 + 2] = colours.ColorTable()[i].blue;
    }
    return val(emscripten::typed_memory_view(bytes_.size(), bytes_.data()));
}

void WebSession::set_highlight(int32_t index) {
    view_.set_highlight(index);
}

val WebSession::compare_with(const std::string& path_a, const std::string& path_b) {
    return guarded([&] {
        // A refused second archive leaves no comparison, in the state as here.
        view_.end_comparison();
        // Has to follow end_comparison(): changed() closes an open comparison whenever the state
        // is not comparing, so ending the old one afterwards could close the new one. If open()
        // throws, set_comparison() is not reached.
        comparison_.open(path_a, path_b);
        view_.set_comparison(path_b, path_b);
        const ArchiveDiff& diff = comparison_.diff();
        val out = result(true);
        out.set("drawsSame", diff.draws_same());
        out.set("text", diff_text(diff));
        out.set("json", diff_json(diff, path_a, path_b));
        return out;
    });
}

void WebSession::close_comparison() {
    // Closed before the state is told, so that a change reported by end_comparison() does not find
    // it still open and come back here.
    comparison_.close();
    compared_ = {};
    view_.end_comparison();
}

val WebSession::comparison(int32_t image, bool mark) {
    val out = val::object();
    try {
        // Brings the second archive to the item now shown before its image is asked for, since the
        // shown item may have changed since the last call.
        comparison_.follow(view_.item());
        compared_ = comparison_.view(session_, view_.item(), image, mark);
    } catch (const Exception& error) {
        compared_ = {};
        compared_.note = error.Message();
    } catch (const std::bad_alloc&) {
        // Resetting the whole view drops a picture left from the call before, so the page gets the
        // note together with width 0.
        compared_ = {};
        compared_.note = out_of_memory;
    } catch (const std::exception& error) {
        compared_ = {};
        compared_.note = error.what();
    }
    out.set("note", compared_.note);
    out.set("item", comparison_.item());
    out.set("pixels", double(compared_.pixels));
    out.set("width", compared_.width);
    out.set("height", compared_.height);
    // Points into compared_, which is a member so that the bytes outlive this call. The length is
    // the plain element count, with no factor of 4 as in draw(), so `rgba` has to hold single
    // bytes.
    out.set("offset", uint32_t(uintptr_t(compared_.rgba.data())));
    out.set("length", uint32_t(compared_.rgba.size()));
    return out;
}

val WebSession::changed_images() const {
    val out = val::array();
    const FSUarchive* fsu = session_.archive();
    const int32_t loaded = view_.item();
    // Without a comparison, an archive or a loaded item the answer is an empty list, the same as
    // when no image differs.
    if (!comparison_.is_open() || fsu == nullptr || loaded < 0) return out;
    for (int32_t i = 0; i < fsu->image_count; ++i)
        if (comparison_.image_differs(loaded, i)) out.call<void>("push", i);
    return out;
}
