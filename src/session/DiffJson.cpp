// DiffJson: the fields and their names are what scripts reading fsutool diff --json rely on.
#include "DiffJson.h"

#include "ItemNames.h"
#include "JsonInput.h"
#include "Text.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// The version of the JSON below; raised when a field changes meaning or goes away.
constexpr int diff_json_version = 1;

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a kind is added. The empty string is reached only by a value outside the enumerators.
const char* item_status(ItemDiff::Kind kind) {
    switch (kind) {
    case ItemDiff::same:
        return "same";
    case ItemDiff::repacked:
        return "repacked";
    case ItemDiff::changed:
        return "changed";
    case ItemDiff::added:
        return "added";
    case ItemDiff::removed:
        return "removed";
    case ItemDiff::renamed:
        return "renamed";
    }
    return "";
}

const char* image_status(ImageDiff::Kind kind) {
    switch (kind) {
    case ImageDiff::identical:
        return "identical";
    case ImageDiff::repacked:
        return "repacked";
    case ImageDiff::changed:
        return "changed";
    case ImageDiff::added:
        return "added";
    case ImageDiff::removed:
        return "removed";
    }
    return "";
}

// Each inner pair starts with a string, so nlohmann reads the braces as an object rather than an
// array of arrays. The ordered Json type keeps the fields in the order written here.
Json rect_json(const DiffRect& r) {
    return {{"x_min", r.x_min}, {"y_min", r.y_min}, {"x_max", r.x_max}, {"y_max", r.y_max}};
}

// The comparison with 0 makes has_stand a JSON true or false; the counts beside it stay numbers.
Json grouping_json(const Grouping& g) {
    return {{"image_count", g.image_count}, {"has_stand", g.has_stand != 0},
            {"stand_first", g.stand_first}, {"stand_count", g.stand_count},
            {"frame_count", g.frame_count}, {"azimuth_count", g.azimuth_count},
            {"slope_count", g.slope_count}};
}

Json side_json(const ItemSide& side) {
    // A negative index marks a side the item does not have, and that side becomes null instead of
    // an object.
    if (side.index < 0) return nullptr;
    // Indices are 0-based in memory and 1-based in the report: index 0 is written as 1. The images
    // below are numbered the same way.
    return {{"index", side.index + 1},
            {"name", json_name(shown_item_bytes(side.stored))},
            {"stored", json_name(side.stored)},
            {"bounds", rect_json(side.bounds)},
            {"grouping", grouping_json(side.grouping)}};
}

Json item_json(const ItemDiff& item) {
    // Made an array explicitly, so that an item without images gives [] and not null, the value of
    // a default Json.
    Json images = Json::array();
    for (const ImageDiff& image : item.images) {
        Json one = {{"index", image.index + 1},
                    {"name", json_name(shown_image_bytes(image.stored))},
                    {"stored", json_name(image.stored)},
                    {"status", image_status(image.kind)}};
        // The b_ fields appear only when the name differs, so a reader has to test for them;
        // without them the name above holds for both sides.
        if (image.name_changed) {
            one["b_name"] = json_name(shown_image_bytes(image.b_stored));
            one["b_stored"] = json_name(image.b_stored);
        }
        // The pixel count and rectangle are written only for the changed status; for other kinds
        // the keys are absent rather than zero.
        if (image.kind == ImageDiff::changed) {
            one["changed_pixels"] = image.pixels;
            one["rect"] = rect_json(image.rect);
        }
        images.push_back(one);
    }
    return {{"status", item_status(item.kind)},
            {"moved", item.moved},
            {"stored_changed", item.stored_changed},
            {"a", side_json(item.a)},
            {"b", side_json(item.b)},
            {"bounds_changed", item.bounds_changed},
            {"grouping_changed", item.grouping_changed},
            {"images", images}};
}

std::string dumped(const Json& json) {
    // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
    // would throw and end the report halfway. The false leaves non-ASCII characters unescaped.
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

// The pieces are laid out as nlohmann's dump(2) lays out the whole object, so that a report
// written item by item is byte for byte the one written whole.
std::string diff_json_head(const std::string& a, const std::string& b, bool draws_same) {
    // The strings go through dumped to get their quotes and escapes. The text stops right after
    // the bracket, because the item or the tail that follows brings its own line break.
    return "{\n  \"version\": " + dumped(diff_json_version) + ",\n  \"a\": " + dumped(a) +
           ",\n  \"b\": " + dumped(b) + ",\n  \"draws_same\": " + dumped(draws_same) +
           ",\n  \"items\": [";
}

std::string diff_json_item(const ItemDiff& item, bool first) {
    // The item one level deeper: its strings hold no raw line break, so every line is indented.
    std::string out = first ? "\n    " : ",\n    ";
    // The opening brace gets its 4 spaces from the start of out, and every later line gets them
    // after its line break. A field that dump indents by 2 thus ends up at 6, and the closing
    // brace at 4.
    for (const char c : dumped(item_json(item))) {
        out += c;
        if (c == '\n') out += "    ";
    }
    return out;
}

std::string diff_json_tail(bool empty) {
    // Without items the bracket closes at once, giving [] as dump writes an empty array. Otherwise
    // the last item left its line open, so the break comes first.
    return empty ? "]\n}\n" : "\n  ]\n}\n";
}

std::string diff_json(const ArchiveDiff& diff, const std::string& a, const std::string& b) {
    std::string out = diff_json_head(a, b, diff.draws_same());
    // The first item is recognised by its address, which works because the loop takes references
    // into diff.items itself. The call to front is reached only when there is an item.
    for (const ItemDiff& item : diff.items)
        out += diff_json_item(item, &item == &diff.items.front());
    return out + diff_json_tail(diff.items.empty());
}

std::string diff_text(const ItemDiff& item) {
    std::vector<std::string> lines;
    item.lines(lines);
    std::string text;
    for (const std::string& line : lines) {
        // Tested as characters, not bytes: the second UTF-8 byte of a letter such as É is 0x89,
        // which a byte test would take for a control character.
        std::wstring wide = widen(line);
        for (wchar_t& c : wide)
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = L'?';
        // The line break is added after the replacement, so one inside a name has already become
        // '?' and cannot split the line.
        text += narrow(wide) + "\n";
    }
    return text;
}

std::string diff_text(const ArchiveDiff& diff) {
    std::string text;
    for (const ItemDiff& item : diff.items)
        text += diff_text(item);
    return text;
}
