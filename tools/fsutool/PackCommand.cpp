// fsutool pack: a whole archive built from a folder as export --all --format png and info --json
// write it: DIR/info.json (the output of info --json) and DIR/INDEX-NAME/NAME.png for every image,
// INDEX-NAME and NAME as the export names them; or, without info.json, as sheet --all writes
// it: DIR/INDEX-NAME.png and .json per item, each image cut from its cell. Items come in the
// order of their index, with their names and their images' names and order from the JSON; every
// picture is placed at its item's x_min and y_min. Nothing existing is replaced without --force.
#include "ArchiveExport.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSUbuilder.h"
#include "IndexedImage.h"
#include "PictureFiles.h"
#include "PngReader.h"
#include "Progress.h"
#include "Selection.h"
#include "Tool.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <set>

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
    // Sprite sheet layout only: the sheet's PNG, its zoom and each image's cell in it.
    std::string sheet;
    int32_t zoom = 0;
    std::vector<std::array<int32_t, 4>> cells; // x, y, width, height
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

nlohmann::json read_json(const std::string& path) {
    try {
        const std::vector<uint8_t> bytes = read_picture_file(path);
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    } catch (const nlohmann::json::exception& error) {
        data_error("\"" + printable(path) + "\" is not JSON: " + one_line(error.what()));
    }
}

const nlohmann::json& object_field(const nlohmann::json& object, const char* key,
                                   const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object())
        data_error(where + " has no object \"" + key + "\"");
    return *found;
}

// The items in the order of their index, which must run from 1 to N, each once.
void sort_items(std::vector<PackItem>& items, const std::string& source) {
    std::sort(items.begin(), items.end(),
              [](const PackItem& a, const PackItem& b) { return a.index < b.index; });
    for (size_t k = 0; k < items.size(); ++k)
        if (items[k].index != int64_t(k + 1))
            data_error(source + " must number its items 1 to " + std::to_string(items.size()) +
                       ", each once (no item " + std::to_string(k + 1) + ")");
}

std::vector<PackItem> read_listing(const std::string& path) {
    const nlohmann::json doc = read_json(path);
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
    sort_items(items, "\"" + printable(path) + "\"");
    return items;
}

// Every sprite sheet JSON in `dir` (what sheet --all writes: INDEX-NAME.json beside
// INDEX-NAME.png) as an item. Items without images have no sheet; they are left out, and a
// warning names where they were.
std::vector<PackItem> read_sheets(const std::string& dir) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        if (entry.path().extension() == ".json") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    std::vector<PackItem> items;
    for (const std::string& path : paths) {
        const nlohmann::json o = read_json(path);
        const std::string where = "\"" + printable(path) + "\"";
        // Any other JSON file is not a sheet's: its version must be the number 1, not
        // merely something that reads as 1.
        const bool sheet =
            o.is_object() && o.contains("version") && o["version"] == 1 && o.contains("cell");
        if (!sheet) continue;
        PackItem item;
        const nlohmann::json& it = object_field(o, "item", where);
        item.index = int64_t(int_field(it, "index", where + ": item")) + 1;
        item.shown = string_field(it, "name", where + ": item");
        const nlohmann::json& bounds = object_field(o, "bounds", where);
        item.frame = {int_field(bounds, "x_min", where), int_field(bounds, "y_min", where),
                      int_field(bounds, "x_max", where), int_field(bounds, "y_max", where)};
        item.zoom = int_field(o, "zoom", where);
        if (item.zoom != 0 && item.zoom != 1) data_error(where + ": \"zoom\" is not 0 or 1");
        const std::string image = string_field(o, "image", where);
        if (image.empty() || image.find('/') != std::string::npos || image == "." || image == "..")
            data_error(where + ": \"image\" is not a file name in its folder");
        item.sheet = dir + image;
        const auto images = o.find("images");
        if (images == o.end() || !images->is_array())
            data_error(where + " has no array \"images\"");
        std::vector<std::pair<int32_t, size_t>> order;
        for (size_t k = 0; k < images->size(); ++k) {
            const nlohmann::json& im = (*images)[k];
            if (!im.is_object()) data_error(where + ": an image is not an object");
            item.images.push_back(string_field(im, "name", where + ": an image"));
            const nlohmann::json& rect = object_field(im, "rect", where + ": an image");
            item.cells.push_back({int_field(rect, "x", where), int_field(rect, "y", where),
                                  int_field(rect, "width", where),
                                  int_field(rect, "height", where)});
            order.push_back({int_field(im, "index", where + ": an image"), k});
        }
        // The images in the order of their index, which must run from 0, each once.
        std::sort(order.begin(), order.end());
        PackItem sorted = item;
        for (size_t k = 0; k < order.size(); ++k) {
            if (order[k].first != int32_t(k))
                data_error(where + " must number its images 0 to " +
                           std::to_string(order.size() - 1) + ", each once");
            sorted.images[k] = item.images[order[k].second];
            sorted.cells[k] = item.cells[order[k].second];
        }
        items.push_back(std::move(sorted));
    }
    if (items.empty()) return items;
    std::sort(items.begin(), items.end(),
              [](const PackItem& a, const PackItem& b) { return a.index < b.index; });
    std::string gaps;
    int64_t next = 1;
    for (PackItem& item : items) {
        if (item.index < next)
            data_error("two sprite sheets in \"" + printable(dir) + "\" are item " +
                       std::to_string(item.index));
        for (; next < item.index; ++next)
            gaps += (gaps.empty() ? "#" : ", #") + std::to_string(next);
        ++next;
    }
    if (!gaps.empty())
        warn("no sprite sheet for item " + gaps + " (an item without images has none); the new " +
             "archive leaves it out");
    for (size_t k = 0; k < items.size(); ++k)
        items[k].index = int64_t(k + 1);
    return items;
}

// The cells of a sprite sheet's images as pictures.
std::vector<PlacedPicture> cut_sheet(const PackItem& item) {
    IndexedImage sheet;
    try {
        sheet = PngReader::read_file(item.sheet);
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    }
    std::vector<PlacedPicture> pictures;
    const int64_t scale = item.zoom + 1;
    for (size_t i = 0; i < item.cells.size(); ++i) {
        const auto [x, y, w, h] = item.cells[i];
        const std::string what = "image \"" + printable(item.images[i]) + "\" of item #" +
                                 std::to_string(item.index) + " \"" + printable(item.shown) + "\"";
        if (w != scale * item.frame.width() || h != scale * item.frame.height())
            data_error("the cell of " + what + " in \"" + printable(item.sheet) +
                       "\" is not the item's bounding box" + (item.zoom ? " doubled" : ""));
        if (x < 0 || y < 0 || x > sheet.width - w || y > sheet.height - h)
            data_error("the cell of " + what + " lies outside \"" + printable(item.sheet) + "\"");
        IndexedImage cell{w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
        for (int32_t r = 0; r < h; ++r)
            std::copy_n(sheet.pixels.begin() + (int64_t(y) + r) * sheet.width + x, w,
                        cell.pixels.begin() + int64_t(r) * w);
        pictures.push_back(fit_picture(std::move(cell), item.sheet, item.frame, what));
    }
    return pictures;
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
    const std::string hint = command.hint();
    if (!command.given("--out")) usage_error("missing --out UNITS.FSU" + hint);
    if (!request.force) refuse_existing(request.out);
    const std::string dir = as_folder(request.args[0]);
    const bool sheets = existing_paths({dir + "info.json"}).empty();
    const std::vector<PackItem> listing =
        sheets ? read_sheets(dir) : read_listing(dir + "info.json");
    if (sheets && listing.empty())
        data_error("\"" + printable(dir) + "info.json\" is missing, and \"" + printable(dir) +
                   "\" holds no sprite sheet; pack reads what export --all --format png and "
                   "info --json write, or what sheet --all writes");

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
        // An empty box draws nothing and so has no files (export --all passes over it).
        if (!sheets && (item.frame.width() <= 0 || item.frame.height() <= 0)) {
            for (const std::string& name : names)
                made.images.push_back(
                    {name, PlacedPicture::empty_at({item.frame.x_min, item.frame.y_min})});
            done += names.size();
            progress.set(int64_t(done));
            items.push_back(std::move(made));
            continue;
        }
        if (sheets) {
            std::vector<PlacedPicture> pictures = cut_sheet(item);
            for (size_t i = 0; i < names.size(); ++i)
                made.images.push_back({names[i], std::move(pictures[i])});
            done += names.size();
            progress.set(int64_t(done));
            items.push_back(std::move(made));
            continue;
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
        std::set<std::string> used;
        for (const std::string& path : paths)
            used.insert(path.substr(folder.size()));
        if (!names.empty())
            for (const std::string& name : stray_pictures(folder, used))
                warn("\"" + printable(folder + name) + "\" matches no image of item #" +
                     std::to_string(item.index) + " \"" + printable(item.shown) +
                     "\"; it is not used");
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
    write_out(counted(int64_t(total), "image") + " of " + counted(int64_t(items.size()), "item") +
              " packed into " + printable(request.out) + "\n");
    return exit_ok;
}

} // namespace

void add_pack_command(CommandLine& cli) {
    auto request = std::make_shared<PackRequest>();
    Subcommand& p = cli.add(
        "pack",
        "a whole archive from exported PNG files or sprite sheets\n"
        "Reads DIR/info.json (what info ARCHIVE --json prints) and for every image of every\n"
        "item DIR/INDEX-NAME/NAME.png, as export --all --format png names them: 8-bit palette\n"
        "PNG files of the item's bounding box (or twice it, from --zoom), index 254\n"
        "transparent, 253 shadow. Without info.json, the sprite sheets of sheet --all:\n"
        "DIR/INDEX-NAME.png and .json per item, each image cut from its cell (items without\n"
        "images have no sheet and are left out). Items come in the order of their index,\n"
        "with the names and image order of the JSON. Writes UNITS.FSU; an existing one only\n"
        "with --force.",
        [request](const Subcommand& given) { return run_pack(*request, given); });
    p.positionals("DIR", request->args, 1, 1, "the folder holding info.json and the item folders");
    p.value("-o,--out", "UNITS.FSU", request->out, "the archive to write");
    p.flag("-f,--force", request->force, "replace an existing UNITS.FSU");
    p.quiet_flag();
}
