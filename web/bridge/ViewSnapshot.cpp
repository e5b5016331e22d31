// ViewSnapshot: the view state written as JSON text for the page, section by section, with a
// writer of its own (see JsonText).
#include "ViewSnapshot.h"

#include "Captions.h"
#include "FSUarchive.h"
#include "ItemNames.h"
#include "Session.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// JSON text written as it goes into a buffer kept from call to call: the snapshot is made at
// every change (each bar step), where building a json value took three times the rest of the
// step, and even std::string's appends took most of it.
struct JsonText {
    std::string& text;
    size_t at = 0;
    bool first = true;

    char* room(size_t n) {
        if (at + n > text.size()) text.resize(std::max(text.size() * 2, at + n + 256));
        char* out = text.data() + at;
        at += n;
        return out;
    }
    void put(std::string_view bytes) { std::memcpy(room(bytes.size()), bytes.data(), bytes.size()); }
    void put(char c) { *room(1) = c; }
    JsonText& key(const char* name) {
        if (!first) put(',');
        first = false;
        put('"');
        put(std::string_view(name));
        put("\":");
        return *this;
    }
    JsonText& open(const char* name = nullptr) {
        if (name != nullptr) key(name);
        put('{');
        first = true;
        return *this;
    }
    JsonText& close() {
        put('}');
        first = false;
        return *this;
    }
    JsonText& field(const char* name, int32_t value) {
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        key(name).put(std::string_view(digits, size_t(end - digits)));
        return *this;
    }
    JsonText& field(const char* name, bool value) {
        key(name).put(value ? "true" : "false");
        return *this;
    }
    JsonText& field(const char* name, const char* value) {
        return field(name, std::string_view(value));
    }
    JsonText& field(const char* name, std::string_view value) {
        key(name);
        // Plain ASCII as it is; anything else (bytes of a name that are no UTF-8) through the
        // library, which escapes and replaces.
        if (std::all_of(value.begin(), value.end(), [](char c) {
                return c >= 0x20 && c != '"' && c != '\\';
            })) {
            put('"');
            put(value);
            put('"');
        } else {
            put(nlohmann::json(std::string(value))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        }
        return *this;
    }
    // The text written, from the start of the buffer.
    std::string done() const { return text.substr(0, at); }
};

} // namespace

std::string gamma_caption(int32_t position) {
    char text[32];
    std::snprintf(
        text, sizeof text, "Gamma (%.2f):",
        DisplaySettings::gamma_of(std::clamp(position, 0, DisplaySettings::gamma_position_max)));
    return text;
}

std::string view_sections(const ViewState& s, const std::vector<std::string>& names, Parts parts,
                          std::string& buffer) {
    JsonText j{buffer};
    j.open();
    if ((parts & part::archive) != 0)
        j.open("archive").field("open", s.has_archive()).field("items", s.item_count()).close();
    const int32_t item = s.item();
    if ((parts & part::item) != 0)
        j.open("item")
            .field("index", item)
            .field("name", item >= 0 && size_t(item) < names.size() ? names[size_t(item)] : "")
            .field("images", s.image_count())
            .close();
    // A change of the item is one of the image too: the group box and bars are the item's.
    if ((parts & part::image) != 0) {
        const BarRanges ranges = s.ranges();
        const Lev2Role role = s.lev2_role();
        const int32_t image = s.image();
        const FSUarchive* fsu = s.session().archive();
        j.open("group")
            .field("value", s.group())
            .field("enabled", s.group_enabled())
            .field("standing", s.group() == group_standing)
            .close();
        j.open("bars")
            .field("lev1", s.lev1())
            .field("lev2", s.lev2())
            .field("lev1Max", ranges.lev1_max)
            .field("lev2Max", ranges.lev2_max)
            .field("lev1Caption", lev1_caption)
            .field("lev2Caption", role == Lev2Role::frame ? lev2_frame_caption : lev2_slope_caption)
            .field("lev2Role", role == Lev2Role::frame ? "frame" : "slope")
            .field("canPlay", s.can_play())
            .close();
        j.open("image")
            .field("index", image)
            .field("name", image >= 0 && fsu != nullptr ? image_display_name(fsu->images[image].name) : "")
            .close();
    }
    if ((parts & part::display) != 0) {
        const DisplaySettings& d = s.display();
        j.open("display")
            .field("gammaPosition", d.gamma_position)
            .field("gammaLabel", gamma_caption(d.gamma_position))
            .field("zoom", d.zoom != 0)
            .field("background", int32_t(d.background))
            .field("shadow", int32_t(d.shadow))
            .field("palette", s.has_palette())
            .close();
    }
    if ((parts & part::view) != 0) {
        const ViewState::View& v = s.view();
        j.open("view")
            .field("scale", v.scale)
            .field("centre", v.centre)
            .field("checkerboard", v.checkerboard)
            .field("speed", v.speed)
            .field("playing", v.playing)
            .field("highlight", v.highlight)
            .close();
    }
    if ((parts & part::comparison) != 0)
        j.open("comparison")
            .field("open", s.comparing())
            .field("name", s.comparison().name)
            .field("markChanged", s.comparison().mark_changed)
            .close();
    if ((parts & part::status) != 0) {
        char image_name[4] = {};
        s.image_text().copy(image_name, 3);
        j.open("status")
            .field("items", s.items_text())
            .field("item", s.item_text())
            .field("images", s.images_text())
            .field("image", s.image_text().empty() ? std::string() : image_display_name(image_name))
            .field("message", s.message())
            .field("paletteLine", s.palette_line())
            .field("pixelLine", s.pixel_line())
            .field("failure", s.failure())
            .close();
    }
    j.close();
    return j.done();
}
