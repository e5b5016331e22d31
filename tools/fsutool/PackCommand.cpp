// fsutool pack: a whole archive built from a folder as export --all --format png and info --json
// write it: DIR/info.json (the output of info --json) and DIR/INDEX-NAME/NAME.png for every image,
// INDEX-NAME and NAME as the export names them. Items come in the order of their index, with
// their names and their images' names and order from the JSON; every picture is placed at its
// item's x_min and y_min. Nothing existing is replaced without --force.
#include "CommandLine.h"
#include "Commands.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSUbuilder.h"
#include "IndexedImage.h"
#include "PictureFiles.h"
#include "Progress.h"
#include "Selection.h"
#include "Tool.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

namespace {

struct PackRequest {
    std::vector<std::string> args;
    std::string out;
    bool force = false;
};

// One item of info.json with what pack needs of it.
struct PackItem {
    int64_t index = 0; // counted from 1
    std::string shown; // the name as listed
    ItemFrame frame;
    std::vector<std::string> images; // as listed
};

int32_t int_field(const nlohmann::json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        data_error(where + " has no whole number \"" + key + "\"");
    const int64_t value = found->get<int64_t>();
    // Far beyond any archive's coordinates, but they are subtracted from each other below.
    if (value < -(int64_t(1) << 20) || value > (int64_t(1) << 20))
        data_error(where + ": \"" + key + "\" is out of range");
    return int32_t(value);
}

std::string string_field(const nlohmann::json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        data_error(where + " has no text \"" + key + "\"");
    return found->get<std::string>();
}

std::vector<PackItem> read_listing(const std::string& path) {
    nlohmann::json doc;
    try {
        const std::vector<uint8_t> bytes = read_picture_file(path);
        doc = nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    } catch (const nlohmann::json::exception& error) {
        data_error("\"" + printable(path) + "\" is not JSON: " + one_line(error.what()));
    }
    if (!doc.is_array()) data_error("\"" + printable(path) + "\" is not a JSON array of items");
    std::vector<PackItem> items;
    for (size_t k = 0; k < doc.size(); ++k) {
        const nlohmann::json& o = doc[k];
        const std::string where =
            "item " + std::to_string(k + 1) + " of \"" + printable(path) + "\"";
        if (!o.is_object()) data_error(where + " is not an object");
        PackItem item;
        item.index = int_field(o, "index", where);
        item.shown = string_field(o, "name", where);
        item.frame = {int_field(o, "x_min", where), int_field(o, "y_min", where),
                      int_field(o, "x_max", where), int_field(o, "y_max", where)};
        const auto images = o.find("images");
        if (images == o.end() || !images->is_array())
            data_error(where + " has no array \"images\"");
        for (const nlohmann::json& image : *images) {
            if (!image.is_object()) data_error(where + ": an image is not an object");
            item.images.push_back(string_field(image, "name", where + ": an image"));
        }
        items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(),
              [](const PackItem& a, const PackItem& b) { return a.index < b.index; });
    for (size_t k = 0; k < items.size(); ++k)
        if (items[k].index != int64_t(k + 1))
            data_error("\"" + printable(path) + "\" must number its items 1 to " +
                       std::to_string(items.size()) + ", each once (no item " +
                       std::to_string(k + 1) + ")");
    return items;
}

// The item's name as stored: 1 to 5 bytes, padded with '_' as the game's names are, which the
// list cuts off again.
std::string stored_item_name(const PackItem& item) {
    const std::string name = stored_name(item.shown, 5);
    if ((name.empty() && !item.shown.empty()) ||
        item.shown.find_first_of(std::string("_\0", 2)) != std::string::npos)
        data_error("item " + std::to_string(item.index) + ": the name \"" + printable(item.shown) +
                   "\" is not one an archive can hold (at most 5 bytes, no '_')");
    return name + std::string(5 - name.size(), '_');
}

int run_pack(const PackRequest& request, const Subcommand& command) {
    const std::string hint = " (see fsutool pack --help)";
    if (!command.given("--out")) usage_error("missing --out UNITS.FSU" + hint);
    if (!request.force) refuse_existing(request.out);
    const std::string dir = as_folder(request.args[0]);
    const std::vector<PackItem> listing = read_listing(dir + "info.json");

    size_t total = 0;
    for (const PackItem& item : listing)
        total += item.images.size();
    std::vector<NewItem> items;
    Progress progress("read", int64_t(total));
    size_t done = 0;
    for (const PackItem& item : listing) {
        NewItem made{stored_item_name(item), {}};
        std::vector<std::string> names;
        for (const std::string& shown : item.images) {
            std::string name = stored_name(shown, 3);
            if (name.empty() && !shown.empty())
                data_error("item " + std::to_string(item.index) + ": the image name \"" +
                           printable(shown) + "\" is longer than 3 bytes");
            names.push_back(name.empty() ? std::string(1, '\0') : name);
        }
        const std::string label =
            item_label_name(int32_t(listing.size()), int32_t(item.index - 1), item.shown);
        const std::string folder = dir + label + "/";
        const std::vector<std::string> paths =
            names.empty() ? std::vector<std::string>()
                          : export_paths(names,
                                         folder + safe_file_name(names[0].c_str()) +
                                             extension(ExportFormat::png),
                                         ExportFormat::png);
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string what = "image \"" + printable(item.images[i]) + "\" of item #" +
                                     std::to_string(item.index) + " \"" + printable(item.shown) +
                                     "\"";
            if (existing_paths({paths[i]}).empty())
                data_error("\"" + printable(paths[i]) + "\" is missing; " + what + " needs it");
            made.images.push_back(
                {names[i], load_picture(paths[i], ExportFormat::png, item.frame, what, 254, 253)});
            progress.set(int64_t(++done));
        }
        items.push_back(std::move(made));
    }
    progress.finish();

    std::vector<uint8_t> bytes;
    try {
        FSUbuilder builder;
        Progress encoding("pack", int64_t(total));
        bytes = builder.build(items, 0, [&](size_t d, size_t) { encoding.set(int64_t(d)); });
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    }
    write_archive_file(request.out, bytes, request.force);
    write_out(std::to_string(total) + " images of " + std::to_string(items.size()) +
              (items.size() == 1 ? " item" : " items") + " packed into " + printable(request.out) +
              "\n");
    return exit_ok;
}

} // namespace

void add_pack_command(CommandLine& cli) {
    auto request = std::make_shared<PackRequest>();
    auto command = std::make_shared<Subcommand*>();
    Subcommand& p = cli.add(
        "pack",
        "a whole archive from a folder of PNG files and its info.json\n"
        "Reads DIR/info.json (what info ARCHIVE --json prints) and for every image of every\n"
        "item DIR/INDEX-NAME/NAME.png, as export --all --format png names them: 8-bit palette\n"
        "PNG files of the item's bounding box (or twice it, from --zoom), index 254\n"
        "transparent, 253 shadow. Items come in the order of their index, with the names and\n"
        "image order of the JSON. Writes UNITS.FSU; an existing one only with --force.",
        [request, command] { return run_pack(*request, **command); });
    *command = &p;
    p.positionals("DIR", request->args, 1, 1, "the folder holding info.json and the item folders");
    p.value("-o,--out", "UNITS.FSU", request->out, "the archive to write");
    p.flag("-f,--force", request->force, "replace an existing UNITS.FSU");
}
