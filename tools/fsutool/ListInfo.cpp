// fsutool list and fsutool info: the items of an archive with their image counts, and for one
// item or all their bounding box, grouping and image names, as text or JSON (nlohmann-json).
#include "CommandLine.h"
#include "Commands.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "FSUfile.h"
#include "ItemInfo.h"
#include "JsonInput.h"
#include "Progress.h"
#include "Text.h"
#include "Tool.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

namespace {

// Text already as wide as `width` comes back whole, never cut. Width counts bytes: "images" padded
// to 14 gets 8 spaces.
std::string pad_right(std::string text, size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

std::string pad_left(std::string text, size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Walks the images from index 0 until get_image returns something other than 0, so no count is
// needed and `image` is read only after a successful call.
std::vector<std::string> image_names(const FSUarchive& fsu) {
    std::vector<std::string> names;
    const FSUimage* image = nullptr;
    for (int32_t i = 0; fsu.get_image(i, &image) == 0; ++i)
        names.push_back(image_name(image->name));
    return names;
}

// The loaded item as text: a heading line, then one indented line per field.
std::string info_text(Archive& archive, int32_t index) {
    const FSUarchive& fsu = archive.fsu();
    std::string out = Archive::label(index) + " " + printable(archive.name(index)) + "\n";
    for (const auto& [name, value] : item_fields(fsu))
        out += "  " + pad_right(name, 14) + std::to_string(value) + "\n";
    // The same width of 14 as the fields above, so that the image names start in the column of the
    // values.
    out += "  " + pad_right("images", 14);
    bool first = true;
    for (const std::string& name : image_names(fsu)) {
        out += (first ? "" : " ") + printable(name);
        first = false;
    }
    return out + "\n";
}

// One line per element of `array`, so that a long listing stays readable and greppable.
std::string json_lines(const nlohmann::ordered_json& array) {
    std::string out = "[";
    // Each element is dumped without indentation, which keeps it on one line, and bytes that are
    // not valid UTF-8 are replaced, where the default handler would throw. The comma goes before
    // every element but the first; an empty array gives "[" and "]" on two lines, still valid
    // JSON.
    for (size_t k = 0; k < array.size(); ++k)
        out += (k == 0 ? "\n" : ",\n") +
               array[k].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return out + "\n]\n";
}

} // namespace

namespace {

// From the items' tables alone, read in place: nothing is decoded and the file is not held whole.
int run_list(const std::string& path, bool json) {
    std::vector<FSUfile::Listed> listed;
    try {
        listed = FSUfile(path).list();
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    }
    const int32_t count = int32_t(listed.size());
    std::vector<std::string> names;
    names.reserve(listed.size());
    // These printable forms serve the text columns and the error message; the JSON below starts
    // again from the listed name.
    for (const FSUfile::Listed& item : listed)
        names.push_back(printable(narrow(widen(item.name))));
    // The last item's label sets the column width, as labels do not get shorter while the index
    // grows. For an empty archive the max asks for label 0 instead of -1.
    const size_t index_width = Archive::label(std::max(count - 1, 0)).size();
    size_t name_width = 0;
    for (const std::string& name : names)
        name_width = std::max(name_width, name.size());

    // Only one of these is filled, as `json` chooses, and neither is printed until every item has
    // passed the check in the loop.
    std::string out;
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    Progress progress("list", count);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t images = listed[size_t(i)].image_count;
        // A table that load_item refuses before decoding fails the list as loading it would.
        if (images < 0)
            data_error("Loading unit failed! (item " + Archive::label(i) + " \"" +
                       names[size_t(i)] + "\")");
        // The JSON index counts from 1 and i from 0: the first item has i = 0 and "index" 1. Item
        // i of `listed` and of `names` are the same item, so the two must stay in step.
        if (json)
            items.push_back({{"index", i + 1},
                             {"name", json_name(listed[size_t(i)].name)},
                             {"stored", json_name(listed[size_t(i)].stored)},
                             {"image_count", images}});
        else
            out += pad_left(Archive::label(i), index_width) + "  " +
                   pad_right(names[size_t(i)], name_width) + "  " + std::to_string(images) +
                   "\n";
        progress.set(i + 1);
    }
    progress.finish();
    write_out(json ? json_lines(items) : out);
    return exit_ok;
}

int run_info(const std::vector<std::string>& args, bool json) {
    Archive archive(args[0]);
    std::vector<int32_t> chosen;
    // The command line lets through one or two arguments, so a size other than 2 means that no
    // ITEM was given and every item is chosen, in archive order.
    if (args.size() == 2) {
        chosen.push_back(archive.find(args[1]));
    } else {
        for (int32_t i = 0; i < archive.count(); ++i)
            chosen.push_back(i);
    }

    // Gathered whole before anything is printed, so a damaged item leaves no half a document.
    std::string out;
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    Progress progress("info", int64_t(chosen.size()));
    for (size_t k = 0; k < chosen.size(); ++k) {
        // Both forms below read archive.fsu(), which holds the item loaded last, so the load must
        // come first in each round and the item's text or JSON be made before the next one.
        archive.load(chosen[k]);
        // Each info_text ends with a newline, so the extra one put before every item but the first
        // shows as a blank line between them.
        if (json)
            items.push_back(item_info_json(archive.fsu(), chosen[k]));
        else
            out += (k == 0 ? "" : "\n") + info_text(archive, chosen[k]);
        progress.set(int64_t(k + 1));
    }
    progress.finish();
    write_out(json ? json_lines(items) : out);
    return exit_ok;
}

} // namespace

void add_list_command(CommandLine& cli) {
    struct Request {
        std::vector<std::string> args;
        bool json = false;
    };
    // The options write into this object and the action reads it after this function has returned.
    // The copy of the pointer held by the lambda keeps it alive; a plain local would leave them
    // dangling.
    auto request = std::make_shared<Request>();
    Subcommand& list =
        cli.add("list",
                "the items with their index, name and image count\n"
                "One line per item of ARCHIVE: its #INDEX, its name as the viewer "
                "lists it and its\nnumber of images.",
                [request](const Subcommand&) { return run_list(request->args[0], request->json); });
    // Exactly one argument is required here, which is what makes args[0] in the action valid.
    list.positionals("ARCHIVE", request->args, 1, 1, "the FSU archive");
    list.flag("--json", request->json,
              "a JSON array with one object per item: index, name, stored (all 5 bytes), "
              "image_count");
    list.quiet_flag();
}

void add_info_command(CommandLine& cli) {
    struct Request {
        std::vector<std::string> args;
        bool json = false;
    };
    // Shared with the action for the same reason as in add_list_command: parsing and running both
    // come after this function ends.
    auto request = std::make_shared<Request>();
    Subcommand& info =
        cli.add("info",
                "bounds, grouping and image names of one item or all\n"
                "For ITEM (a listed name or #INDEX) or every item: image_count, the bounding box\n"
                "(x_min, x_max, y_min, y_max), the grouping (has_stand, stand_first, stand_count,\n"
                "frame_count, azimuth_count, slope_count) and the image names in order.",
                [request](const Subcommand&) { return run_info(request->args, request->json); });
    // The minimum of 1 guarantees args[0] in run_info, and the maximum of 2 lets it tell one item
    // from all by the size alone.
    info.positionals("ARCHIVE [ITEM]", request->args, 1, 2, "the FSU archive and one item");
    info.flag("--json", request->json,
              "a JSON array with one object per item, with each image's name, stored (all 3 "
              "bytes), index, y, rows, left and right");
    info.quiet_flag();
}
