/*
 * Turns a parsed JSON document into a checked SheetDescription. Failure has two forms: a document
 * that does not pass the opening test of shape and version gives nullopt, while one that passes
 * and then has a bad field raises an Exception. The version accepted there decides how the item
 * index and the names are converted. Images are collected beside their declared index, sorted,
 * checked and only then moved into the result, so a caller gets a whole description or none.
 */
#include "SheetJson.h"

#include "Exception.h"
#include "JsonInput.h"

#include <algorithm>

std::optional<std::string> version1_name_bytes(const std::string& text, size_t size) {
    if (text.size() <= size) return text;
    // Two accented Latin letters take 4 bytes as UTF-8, too many for an image name of 3, but 2
    // bytes in this form, so they still fit.
    const std::optional<std::string> latin1 = name_bytes(text);
    if (latin1 && latin1->size() <= size) return latin1;
    return std::nullopt;
}

namespace {

// A name of the JSON as the archive stores it, in the form of the JSON's version.
std::string name_of(const std::string& text, int32_t version, size_t size,
                    const std::string& where) {
    return archive_name(version == 1 ? version1_name_bytes(text, size) : name_bytes(text), text,
                        size, where);
}

} // namespace

std::optional<SheetDescription> read_sheet_json(const nlohmann::json& doc,
                                                const std::string& path) {
    // Any other JSON file is not a sheet's: its version must be a number we write, not merely
    // something that reads as one.
    if (!doc.is_object() || !doc.contains("cell") || !doc.contains("version")) return std::nullopt;
    const nlohmann::json& v = doc["version"];
    // The type test turns away 2.0, which nlohmann holds as a float. Comparing before the
    // conversion to int32_t keeps a huge number from being narrowed into 1 or 2.
    if (!v.is_number_integer() || (v != 1 && v != 2)) return std::nullopt;
    const int32_t version = v.get<int32_t>();

    const std::string where = "\"" + path + "\"";
    SheetDescription sheet;
    const nlohmann::json& item = object_field(doc, "item", where);
    const int32_t index = int_field(item, "index", where + ": item");
    // Widened before the addition: a version 1 index of 2147483647 becomes 2147483648 instead of
    // overflowing. An index of -1 becomes 0 and is refused below.
    sheet.item_index = version == 1 ? int64_t(index) + 1 : index;
    if (sheet.item_index < 1)
        throw Exception(where + ": the item index " + std::to_string(index) +
                        " is out of range (items count from " + (version == 1 ? "0" : "1") + ")");
    sheet.item_name =
        name_of(string_field(item, "name", where + ": item"), version, 5, where + ": item");
    sheet.item_stored = stored_name_field(item, 5, where + ": item");
    const nlohmann::json& bounds = object_field(doc, "bounds", where);
    sheet.x_min = int_field(bounds, "x_min", where + ": bounds");
    sheet.x_max = int_field(bounds, "x_max", where + ": bounds");
    sheet.y_min = int_field(bounds, "y_min", where + ": bounds");
    sheet.y_max = int_field(bounds, "y_max", where + ": bounds");
    // Equal bounds are refused too. The values are compared, not subtracted, because the
    // difference of two int32_t can overflow.
    if (sheet.x_max <= sheet.x_min)
        throw Exception(where + ": bounds \"x_max\" " + std::to_string(sheet.x_max) +
                        " is not above \"x_min\" " + std::to_string(sheet.x_min));
    if (sheet.y_max <= sheet.y_min)
        throw Exception(where + ": bounds \"y_max\" " + std::to_string(sheet.y_max) +
                        " is not above \"y_min\" " + std::to_string(sheet.y_min));
    sheet.zoom = int_field(doc, "zoom", where);
    if (sheet.zoom != 0 && sheet.zoom != 1) throw Exception(where + ": \"zoom\" is not 0 or 1");
    sheet.image = string_field(doc, "image", where);
    // A separator or a dot name could lead out of the JSON's folder, and a NUL would cut the path
    // short in a C call.
    if (sheet.image.empty() || sheet.image.find('/') != std::string::npos ||
        sheet.image.find('\0') != std::string::npos || sheet.image == "." || sheet.image == "..")
        throw Exception(where + ": \"image\" is not a file name in its folder");

    const nlohmann::json& images = array_field(doc, "images", where);
    std::vector<std::pair<int32_t, SheetImage>> order;
    for (const nlohmann::json& im : images) {
        const std::string at = where + ": an image";
        if (!im.is_object()) throw Exception(at + " is not an object");
        SheetImage image;
        image.name = name_of(string_field(im, "name", at), version, 3, at);
        image.stored = stored_name_field(im, 3, at);
        const nlohmann::json& rect = object_field(im, "rect", at);
        image.cell = {int_field(rect, "x", at + ": rect"), int_field(rect, "y", at + ": rect"),
                      int_field(rect, "width", at + ": rect"),
                      int_field(rect, "height", at + ": rect")};
        order.push_back({int_field(im, "index", at), std::move(image)});
    }
    // The images in the order of their index, which must run from 0, each once.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < order.size(); ++k) {
        // Once sorted, position and index must agree: 0, 1, 1 fails at k = 2 and 0, 2 at k = 1. An
        // empty array skips the loop, so size() - 1 cannot wrap.
        if (order[k].first != int32_t(k))
            throw Exception(where + " must number its images 0 to " +
                            std::to_string(order.size() - 1) + ", each once");
        sheet.images.push_back(std::move(order[k].second));
    }
    return sheet;
}
