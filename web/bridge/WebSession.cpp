// WebSession: each call hands its arguments to the session and turns what comes back into plain
// values. A failure comes back as {ok: false, message} with the viewer's text, never as a C++
// exception reaching JavaScript, so the module stays usable for the next file.
#include "WebSession.h"

#include "Captions.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "ItemNames.h"
#include "PixelReport.h"
#include "SheetLayout.h"
#include "SpriteSheet.h"
#include "TBitmap.h"
#include "ViewSettings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

using emscripten::val;

namespace {

val result(bool ok, const std::string& message = {}) {
    val out = val::object();
    out.set("ok", ok);
    out.set("message", message);
    return out;
}

// A copy of `size` bytes at `data` as a Uint8Array of JavaScript's own memory.
val bytes_of(const uint8_t* data, size_t size) {
    return val::global("Uint8Array").new_(emscripten::typed_memory_view(size, data));
}

// The message of whatever a call into the core threw: the core's Exception carries the text to
// show; running out of the capped heap says so plainly.
template <class Call> val guarded(Call call) {
    try {
        return call();
    } catch (const Exception& error) {
        return result(false, error.Message());
    } catch (const std::bad_alloc&) {
        return result(false, "Memory allocation failed.");
    }
}

int32_t held(const val& settings, const char* key, int32_t fallback, int32_t low, int32_t high) {
    const val value = settings[key];
    if (!value.isNumber() && !value.isTrue() && !value.isFalse()) return fallback;
    const double number = value.as<double>();
    if (!(number == number)) return fallback; // NaN
    return int32_t(std::clamp<double>(number, low, high));
}

bool flag(const val& settings, const char* key, bool fallback) {
    const val value = settings[key];
    if (value.isUndefined() || value.isNull()) return fallback;
    return value.as<bool>();
}

val file_entry(const std::string& name, const std::string& path) {
    val out = val::object();
    out.set("name", name);
    out.set("path", path);
    return out;
}

std::string with_slash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

ExportFormat format_of(const std::string& name) {
    return name == "png" ? ExportFormat::png : ExportFormat::bmp;
}

} // namespace

void WebSession::apply(const val& settings) {
    if (settings.isUndefined() || settings.isNull()) return;
    DisplaySettings& s = session_.settings;
    s.zoom = held(settings, "zoom", s.zoom, 0, 1);
    s.background = uint8_t(held(settings, "background", s.background, 0, 255));
    s.shadow = uint8_t(held(settings, "shadow", s.shadow, 0, 255));
    s.checkerboard = flag(settings, "checkerboard", s.checkerboard);
    const int32_t position =
        held(settings, "gammaPosition", s.gamma_position, 0, DisplaySettings::gamma_position_max);
    if (position != s.gamma_position) session_.set_gamma_position(position);
    session_.shadow_alpha = held(settings, "shadowAlpha", session_.shadow_alpha, 0, opaque_shadow);
}

val WebSession::open_common(const std::string& path) {
    return guarded([&] {
        session_.load_palette(path);
        return result(true);
    });
}

val WebSession::open_archive(const std::string& path) {
    names_.clear();
    loaded_ = -1;
    return guarded([&] {
        session_.open_archive(path);
        names_ = item_names(*session_.archive());
        return result(true);
    });
}

val WebSession::items() const {
    val list = val::array();
    const FSUarchive* fsu = session_.archive();
    if (fsu == nullptr) return list;
    for (size_t i = 0; i < names_.size(); ++i) {
        val item = val::object();
        item.set("index", int32_t(i));
        item.set("name", names_[i]);
        item.set("imageCount", fsu->stored_image_count(int32_t(i)));
        list.call<void>("push", item);
    }
    return list;
}

val WebSession::load_item(int32_t index) {
    loaded_ = -1;
    return guarded([&] {
        if (session_.load_item(index) != 0) {
            // A failed decode dropped the archive, as in the window.
            if (session_.archive() == nullptr) names_.clear();
            return result(false, load_item_failed);
        }
        loaded_ = index;
        return result(true);
    });
}

val WebSession::item_info() const {
    const FSUarchive* fsu = session_.archive();
    if (fsu == nullptr || loaded_ < 0) return val::null();
    val info = val::object();
    info.set("index", loaded_);
    info.set("name", names_[size_t(loaded_)]);
    val bounds = val::object();
    bounds.set("x_min", fsu->x_min);
    bounds.set("x_max", fsu->x_max);
    bounds.set("y_min", fsu->y_min);
    bounds.set("y_max", fsu->y_max);
    info.set("bounds", bounds);
    val grouping = val::object();
    grouping.set("image_count", fsu->image_count);
    grouping.set("has_stand", fsu->has_stand != 0);
    grouping.set("stand_first", fsu->stand_first);
    grouping.set("stand_count", fsu->stand_count);
    grouping.set("frame_count", fsu->frame_count);
    grouping.set("azimuth_count", fsu->azimuth_count);
    grouping.set("slope_count", fsu->slope_count);
    info.set("grouping", grouping);
    val images = val::array();
    const FSUimage* image = nullptr;
    for (int32_t i = 0; fsu->get_image(i, &image) == 0; ++i) {
        val one = val::object();
        one.set("name", image_display_name(image->name));
        one.set("index", i);
        one.set("y", image->y);
        one.set("rows", image->rows);
        one.set("left", image->left);
        one.set("right", image->right);
        images.call<void>("push", one);
    }
    info.set("images", images);
    return info;
}

val WebSession::groups() const {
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

val WebSession::draw(int32_t image, const val& settings) {
    if (draw_picture(image, settings) != 0) return result(false, draw_message_);
    val out = result(true);
    out.set("width", width_);
    out.set("height", height_);
    out.set("rgba", bytes_of(rgba_.data(), rgba_.size()));
    return out;
}

int32_t WebSession::draw_picture(int32_t image, const val& settings) {
    apply(settings);
    draw_message_.clear();
    try {
        TBitmap bitmap;
        if (session_.render_picture(image, bitmap) != 0) {
            draw_message_ = "No such image.";
            return 1;
        }
        width_ = bitmap.Width();
        height_ = bitmap.Height();
        // The colours in RGBA here rather than in JavaScript: a redraw is then one copy out of
        // the module's memory. The checker index is painted by the page as light and dark
        // squares: it is see-through.
        std::array<uint8_t, 256 * 4> colors;
        const auto& table = bitmap.ColorTable();
        for (size_t i = 0; i < 256; ++i) {
            colors[i * 4] = table[i].red;
            colors[i * 4 + 1] = table[i].green;
            colors[i * 4 + 2] = table[i].blue;
            colors[i * 4 + 3] = 255;
        }
        if (session_.settings.checkerboard) colors[DisplaySettings::checker_index * 4 + 3] = 0;
        rgba_.resize(size_t(width_) * size_t(height_) * 4);
        uint8_t* to = rgba_.data();
        for (int32_t row = 0; row < height_; ++row) {
            const uint8_t* from = bitmap.ScanLine(row);
            for (int32_t x = 0; x < width_; ++x, to += 4)
                std::memcpy(to, &colors[size_t(from[x]) * 4], 4);
        }
        return 0;
    } catch (const Exception& error) {
        draw_message_ = error.Message();
    } catch (const std::bad_alloc&) {
        draw_message_ = "Memory allocation failed.";
    }
    width_ = height_ = 0;
    rgba_.clear();
    return 1;
}

val WebSession::picture_rgba() const {
    return val(emscripten::typed_memory_view(rgba_.size(), rgba_.data()));
}

val WebSession::pixel_report(int32_t image, int32_t x, int32_t y, const val& settings) {
    apply(settings);
    const FSUarchive* fsu = session_.archive();
    if (fsu == nullptr) return val::null();
    try {
        TBitmap bitmap;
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
        return val::null();
    } catch (const std::bad_alloc&) {
        return val::null();
    }
}

val WebSession::export_into(ExportFormat format, const std::string& folder,
                            const std::string& prefix, val& files) {
    std::filesystem::create_directories(folder);
    const std::vector<std::string> paths =
        session_.plan_export(session_.proposed_export_path(folder, format), format);
    const int32_t refused = session_.write_export(paths, format);
    if (refused >= 0)
        return result(false, export_failed_message(session_.archive()->images[refused]));
    const std::string base = with_slash(folder);
    for (const std::string& path : paths)
        files.call<void>("push", file_entry(prefix + path.substr(base.size()), path));
    return result(true);
}

val WebSession::export_images(const val& settings, const std::string& format,
                              const std::string& folder) {
    apply(settings);
    return guarded([&] {
        val files = val::array();
        if (!session_.has_images() || session_.palette() == nullptr) return result(false);
        val out = export_into(format_of(format), folder, "", files);
        out.set("files", files);
        return out;
    });
}

val WebSession::export_sheet(const val& settings, const std::string& folder) {
    apply(settings);
    return guarded([&] {
        if (loaded_ < 0 || !session_.has_images() || session_.palette() == nullptr)
            return result(false);
        const int32_t padding = settings.isUndefined()
                                    ? 0
                                    : held(settings, "padding", 0, 0, SheetSettings::max_padding);
        const bool palette = !settings.isUndefined() && flag(settings, "palette", false);
        const std::string png = safe_file_name(names_[size_t(loaded_)]) + ".png";
        const std::string json = Session::sheet_json_path(png);
        const std::string base = with_slash(folder);
        std::filesystem::create_directories(folder);
        if (session_.write_sheet(base + png, base + json, names_[size_t(loaded_)], loaded_, padding,
                                 palette) != 0)
            return result(false);
        val out = result(true);
        out.set("png", file_entry(png, base + png));
        out.set("json", file_entry(json, base + json));
        return out;
    });
}

val WebSession::export_all(const val& settings, const std::string& format,
                           const std::string& folder, const val& on_progress) {
    apply(settings);
    return guarded([&] {
        if (session_.archive() == nullptr || session_.palette() == nullptr) return result(false);
        const ExportFormat chosen = format_of(format);
        const int32_t count = int32_t(names_.size());
        const std::string base = with_slash(folder);
        val files = val::array();
        for (int32_t i = 0; i < count; ++i) {
            val loaded = load_item(i);
            if (!loaded["ok"].as<bool>()) return loaded;
            if (session_.has_images()) {
                const std::string label = item_label_name(count, i, names_[size_t(i)]);
                val written = export_into(chosen, base + label, label + "/", files);
                if (!written["ok"].as<bool>()) return written;
            }
            if (on_progress.typeOf().as<std::string>() == "function") on_progress(i + 1, count);
        }
        val out = result(true);
        out.set("files", files);
        return out;
    });
}

val WebSession::grid_rows() const {
    val rows = val::array();
    const FSUarchive* fsu = session_.archive();
    if (fsu == nullptr || loaded_ < 0 || !session_.has_images()) return rows;
    try {
        const SheetLayout layout = sheet_layout(SheetGrouping::of(*fsu), 0);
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
    const ViewSettings v;
    val out = val::object();
    out.set("minSpeed", ViewSettings::min_speed);
    out.set("maxSpeed", ViewSettings::max_speed);
    out.set("speed", v.speed);
    out.set("minScale", ViewSettings::min_scale);
    out.set("maxScale", ViewSettings::max_scale);
    out.set("scale", v.scale);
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
    out.set("padding", 0);
    out.set("paddingMax", SheetSettings::max_padding);
    out.set("palette", false);
    out.set("maxHeap", double(FSU_WEB_MAX_HEAP));
    return out;
}

std::string WebSession::gamma_label(int32_t position) {
    char text[32];
    std::snprintf(
        text, sizeof text, "Gamma (%.2f):",
        DisplaySettings::gamma_of(std::clamp(position, 0, DisplaySettings::gamma_position_max)));
    return text;
}
