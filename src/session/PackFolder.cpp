/*
 * Turns a folder into the items of a new archive in two phases. The constructor chooses between
 * info.json and sprite sheets, lists the items in items_ and refuses unfit boxes; read() then
 * walks items_ in order and, depending on sheets_, loads one file per image or cuts the cells out
 * of one sheet per item. Images with pixels go through FSUbuilder::packed, which shares one
 * ItemEdges among the images of an item, and check_edges gets it after the last of them. items_
 * and sheets_ are set only during construction, so read() relies on the checks made there.
 */
#include "PackFolder.h"

#include "Exception.h"
#include "ExportNames.h"
#include "ItemNames.h"
#include "JsonInput.h"
#include "SheetJson.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The upper limit serves the right edge as it is; check_item_frame lets the bottom edge go to
// twice that, 65534.
constexpr int32_t min16 = -32768, max16 = 32767;
// The reader starts every left edge at column 256 and every right and bottom edge at 0.
constexpr int32_t left_start = 256;

std::string item_text(const PackItem& item) {
    return "item #" + std::to_string(item.index) + " \"" + item.name + "\"";
}

bool is_file(const std::string& path) {
    // With the error_code overload a failed lookup counts as "no file" instead of throwing, so the
    // callers give their own message.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Image `i`'s name as stored: the JSON's stored bytes, else its bytes, or one zero for an empty
// name.
std::string stored_image_name(const PackItem& item, size_t i) {
    // The size test lets stored_images be shorter than images, or empty, when the listing gave no
    // stored bytes.
    if (i < item.stored_images.size() && !item.stored_images[i].empty())
        return item.stored_images[i];
    // The result is therefore never an empty string: an image named "" gets a name of one zero
    // byte.
    return item.images[i].empty() ? std::string(1, '\0') : item.images[i];
}

} // namespace

bool draws_nothing(const ItemFrame& f) {
    // A reversed y range does not count as this box. Such an item goes on to check_item_frame,
    // which refuses it as empty.
    return f.x_min == left_start && f.x_max == 0 && f.y_max >= f.y_min;
}

void check_item_frame(const ItemFrame& f, const std::string& what) {
    // Throws, so each test below may rely on the ones before it having passed.
    const auto refuse = [&](const std::string& why) {
        throw Exception("the bounding box of " + what + " (x " + std::to_string(f.x_min) + " to " +
                        std::to_string(f.x_max) + ", y " + std::to_string(f.y_min) + " to " +
                        std::to_string(f.y_max) + ") " + why);
    };
    if (f.x_max <= f.x_min || f.y_max <= f.y_min) refuse("is empty, and the item has images");
    // The bounds are inclusive: x_max 32767 passes, 32768 does not.
    if (f.x_min < min16 || f.x_max > max16 || f.y_min < min16 || f.y_max > 2 * max16)
        refuse("passes the 16-bit coordinates of the format");
    // A box from x 300 to 400 is neither empty nor past 16 bits, but is refused here for its left
    // edge.
    if (f.x_min > left_start || f.x_max < 0 || f.y_max < 0)
        refuse("cannot be drawn: every image's left edge lies at column 256 or less, its right "
               "and bottom edges at 0 or more");
    // Tested last, when the range tests have already limited x_max - x_min to 65535 and y_max -
    // y_min to 98302.
    if (f.width() * f.height() > max_picture_pixels)
        refuse("is larger than the " + std::to_string(max_picture_pixels) +
               " pixels of any picture read");
}

std::string image_text(const std::string& image, int64_t item, const std::string& item_name) {
    return "image \"" + image + "\" of item #" + std::to_string(item) + " \"" + item_name + "\"";
}

std::string stored_item_name(const PackItem& item) {
    // Stored bytes are taken as they are; the length and character tests below apply only to a
    // name that has to be padded.
    if (!item.stored.empty()) return item.stored;
    // The explicit length 2 puts the zero byte into the searched set; a plain literal would end
    // before it. The size test also keeps 5 - size() below from wrapping.
    if (item.name.size() > 5 || item.name.find_first_of(std::string("_\0", 2)) != std::string::npos)
        throw Exception("item " + std::to_string(item.index) + ": the name \"" + item.name +
                        "\" is not one an archive can hold (at most 5 bytes, no '_')");
    // "TANK" becomes "TANK_", and a name of 5 bytes stays as it is.
    return item.name + std::string(5 - item.name.size(), '_');
}

std::vector<std::string> stray_pictures(const std::string& dir,
                                        const std::vector<std::string>& used) {
    std::vector<std::string> found;
    std::error_code error;
    // A folder that cannot be opened yields no entries here, and so an empty list.
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        // Compares the last 4 bytes in lower case, so "A.PNG" counts as a picture; a name under 4
        // bytes has no extension to compare.
        std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if ((ext == ".png" || ext == ".bmp") &&
            std::find(used.begin(), used.end(), name) == used.end())
            found.push_back(name);
    }
    // Directory order is unspecified; sorting gives the warnings the same order on every run.
    std::sort(found.begin(), found.end());
    return found;
}

PackFolder::PackFolder(const std::string& dir, const Warn& warn)
    : dir_(!dir.empty() && dir.back() == '/' ? dir : dir + "/") {
    std::error_code error;
    if (!fs::is_directory(dir_, error))
        throw Exception(
            "Cannot open folder \"" + dir + "\". " +
            (fs::exists(dir, error) ? "It is not a folder." : "No such file or directory."));
    const std::string info = dir_ + "info.json";
    // symlink_status does not follow links, so a dangling link called info.json still counts as
    // present. It is then opened as the listing instead of silently switching to sprite sheets.
    sheets_ = !fs::exists(fs::symlink_status(info, error));
    // read_sheets uses dir_, which the initializer list has already set.
    items_ = sheets_ ? read_sheets(warn) : read_item_info(read_json_file(info), info);
    // Applies to sheets only: an info.json that lists no items is accepted and gives an empty
    // folder.
    if (sheets_ && items_.empty())
        throw Exception("\"" + info + "\" is missing, and \"" + dir_ +
                        "\" holds no sprite sheet; pack reads what export --all --format png "
                        "and info --json write, or what sheet --all writes");
    // Every box before any picture, so that a hostile listing costs no picture's memory.
    for (const PackItem& item : items_) {
        // An export passes over an item without pixels; its images come back without rows.
        if (item.images.empty() || (!sheets_ && draws_nothing(item.frame))) continue;
        // Only an info.json item is excused for having the box without pixels. A sheet's item with
        // that box is refused here, so read_sheet can count on a positive width and height.
        check_item_frame(item.frame, item_text(item));
        // Called only for its exception, so that a bad name is reported before any picture is
        // read. For the items skipped above, read() makes the same test.
        stored_item_name(item);
    }
}

size_t PackFolder::image_count() const {
    // Images without pixels count too. Both readers call `step` for each image, so the last number
    // `progress` receives equals this total.
    size_t total = 0;
    for (const PackItem& item : items_)
        total += item.images.size();
    return total;
}

std::vector<PackItem> PackFolder::read_sheets(const Warn& warn) const {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir_, error))
        if (entry.path().extension() == ".json") paths.push_back(entry.path().string());
    // A fixed order of reading makes it predictable which damaged JSON is reported first.
    std::sort(paths.begin(), paths.end());
    std::vector<PackItem> items;
    for (const std::string& path : paths) {
        const std::optional<SheetDescription> sheet = read_sheet_json(read_json_file(path), path);
        if (!sheet) continue;
        PackItem item;
        item.index = sheet->item_index;
        item.name = sheet->item_name;
        item.stored = stored_or_shown(sheet->item_stored, item.name, shown_item_bytes);
        item.frame = {sheet->x_min, sheet->y_min, sheet->x_max, sheet->y_max};
        item.zoom = sheet->zoom;
        item.sheet = dir_ + sheet->image;
        for (const SheetImage& image : sheet->images) {
            item.images.push_back(image.name);
            // images, stored_images and cells grow together, so one index i serves all three in
            // read_sheet.
            item.stored_images.push_back(
                stored_or_shown(image.stored, image.name, shown_image_bytes));
            item.cells.push_back(image.cell);
        }
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const PackItem& a, const PackItem& b) { return a.index < b.index; });
    std::string gaps;
    // `next` is the lowest number not yet accounted for. Because the items are sorted, a smaller
    // index means a repeat: with 1, 3, 3 the first 3 records gap #2 and moves `next` to 4, and the
    // second 3 is refused.
    int64_t next = 1;
    for (const PackItem& item : items) {
        if (item.index < next)
            throw Exception("two sprite sheets in \"" + dir_ + "\" are item #" +
                            std::to_string(item.index));
        // Items without images have no sheet; past a few the count says enough.
        for (; next < item.index; ++next)
            if (gaps.size() < 200) gaps += (gaps.empty() ? "#" : ", #") + std::to_string(next);
        ++next;
    }
    if (!gaps.empty() && warn)
        warn("no sprite sheet for item " + gaps + (gaps.size() >= 200 ? ", ..." : "") +
             " (an item without images has none); the new archive leaves it out");
    // Closes the gaps, so 1, 3 becomes 1, 2. It has to follow the loop above, which needs the
    // original numbers; later messages use the new ones.
    for (size_t k = 0; k < items.size(); ++k)
        items[k].index = int64_t(k + 1);
    return items;
}

std::vector<NewItem> PackFolder::read(const PictureRules& rules, const Warn& warn,
                                      const std::function<void(size_t)>& progress) const {
    std::vector<NewItem> out;
    size_t done = 0;
    const auto step = [&] {
        if (progress) progress(++done);
    };
    for (const PackItem& item : items_) {
        // An item without images still gets its entry, so the output keeps the positions of
        // items_.
        NewItem made{stored_item_name(item), {}};
        if (!item.images.empty())
            made.images = sheets_ ? read_sheet(item, rules, warn, step)
                                  : read_folder(item, rules, warn, step);
        out.push_back(std::move(made));
    }
    return out;
}

std::vector<NewImage> PackFolder::read_folder(const PackItem& item, const PictureRules& rules,
                                              const Warn& warn,
                                              const std::function<void()>& step) const {
    // names[0] is used below, so the item must have at least one image; read() calls this only for
    // such items.
    std::vector<std::string> names;
    for (size_t i = 0; i < item.images.size(); ++i)
        names.push_back(stored_image_name(item, i));
    // Item numbers count from 1 while item_label_name is given a position from 0, hence index - 1.
    const std::string folder =
        dir_ + item_label_name(int32_t(items_.size()), int32_t(item.index - 1), item.name) + "/";
    // All the names go in together and paths[i] belongs to names[i]; the loops below depend on
    // that pairing.
    const std::vector<std::string> paths = export_paths(
        names, folder + safe_file_name(shown_image_bytes(names[0])) + extension(ExportFormat::png),
        ExportFormat::png);
    std::vector<NewImage> images;
    if (draws_nothing(item.frame)) {
        // Nothing to read; a picture there would be lost, so it is refused instead.
        for (size_t i = 0; i < names.size(); ++i) {
            if (is_file(paths[i]))
                throw Exception("\"" + paths[i] + "\" is there, but " + item_text(item) +
                                " has the empty bounding box of an item without pixels (x 256 "
                                "to 0), which holds no picture");
            // No file is opened: the placed picture is empty and sits at the box's x_min and
            // y_min.
            images.push_back(
                {names[i], PlacedPicture::empty_at({item.frame.x_min, item.frame.y_min})});
            step();
        }
        return images;
    }
    FSUbuilder builder;
    // Collects across the whole item, so it is declared outside the loop, while each picture lives
    // for one pass only.
    FSUbuilder::ItemEdges edges;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string what = image_text(item.images[i], item.index, item.name);
        if (!is_file(paths[i]))
            throw Exception("\"" + paths[i] + "\" is missing; " + what + " needs it");
        const PlacedPicture picture =
            rules.load(paths[i], ExportFormat::png, item.frame, what, warn);
        images.push_back(
            {names[i], builder.packed(item_text(item), item.images[i], picture, edges)});
        step();
    }
    // Has to wait until the last image has been added to `edges`.
    FSUbuilder::check_edges(edges, {});
    std::vector<std::string> used;
    for (const std::string& path : paths)
        used.push_back(path.substr(folder.size()));
    if (warn)
        for (const std::string& name : stray_pictures(folder, used))
            warn("\"" + folder + name + "\" matches no image of " + item_text(item) +
                 "; it is not used");
    return images;
}

std::vector<NewImage> PackFolder::read_sheet(const PackItem& item, const PictureRules& rules,
                                             const Warn& warn,
                                             const std::function<void()>& step) const {
    // Zoom 0 gives scale 1 and zoom 1 gives scale 2: a box of 24 by 16 then needs cells of 48 by
    // 32.
    const int64_t scale = item.zoom + 1;
    const int64_t w = scale * item.frame.width(), h = scale * item.frame.height();
    // Needs only the JSON's numbers, so a wrong cell size is reported before the sheet's picture
    // is read.
    for (size_t i = 0; i < item.cells.size(); ++i)
        if (item.cells[i][2] != w || item.cells[i][3] != h)
            throw Exception("the cell of " + image_text(item.images[i], item.index, item.name) +
                            " in \"" + item.sheet + "\" is not the item's bounding box" +
                            (item.zoom ? " doubled" : ""));
    const IndexedImage sheet = rules.read(item.sheet, ExportFormat::png, warn);
    FSUbuilder builder;
    FSUbuilder::ItemEdges edges;
    std::vector<NewImage> images;
    for (size_t i = 0; i < item.cells.size(); ++i) {
        const auto [x, y, cw, ch] = item.cells[i];
        const std::string what = image_text(item.images[i], item.index, item.name);
        // Subtracting avoids overflow in x + cw. With a sheet 100 wide and a cell of 48, x may be
        // at most 52; a cell wider than the sheet makes the limit negative, so no x passes.
        if (x < 0 || y < 0 || x > sheet.width - cw || y > sheet.height - ch)
            throw Exception("the cell of " + what + " lies outside \"" + item.sheet + "\"");
        IndexedImage cell{cw, ch, std::vector<uint8_t>(size_t(cw) * size_t(ch))};
        // Copies row by row, as the sheet's rows are longer than the cell's. In a sheet 100 wide,
        // row 2 of a cell at x 10, y 5 starts at (5 + 2) * 100 + 10 = 710. The 64-bit casts keep
        // these products from overflowing.
        for (int32_t r = 0; r < ch; ++r)
            std::copy_n(sheet.pixels.begin() + (int64_t(y) + r) * sheet.width + x, cw,
                        cell.pixels.begin() + int64_t(r) * cw);
        // The cell is passed at the sheet's scale, so with zoom 1 it is twice the box in each
        // direction.
        const PlacedPicture picture = fit_picture(std::move(cell), item.sheet, item.frame, what);
        images.push_back({stored_image_name(item, i),
                          builder.packed(item_text(item), item.images[i], picture, edges)});
        step();
    }
    FSUbuilder::check_edges(edges, {});
    return images;
}
