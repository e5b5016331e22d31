// fsutool export: the BMP or PNG files the viewer's "Export images" writes, for chosen items or
// all, through the same session, under the same names. Nothing existing is replaced without
// --force, and that is settled for every target before the first file is written; no item
// folder or file is reached through a link.
#include "Args.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "OutputFolder.h"
#include "PictureFiles.h"
#include "Progress.h"
#include "Selection.h"
#include "Session.h"
#include "Tool.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Where one item's files go: DIR itself, or its folder DIR/INDEX-NAME.
struct Target {
    int32_t index;
    std::string folder; // the item folder's name inside DIR, empty for DIR itself
};

// One chosen item goes straight into DIR; with --all (even of one item) or several items each
// goes into DIR/INDEX-NAME, so the folders sort in the archive's order.
std::vector<Target> targets(const Archive& archive, const std::vector<int32_t>& items,
                            bool subfolders) {
    std::vector<Target> list;
    for (int32_t index : items)
        list.push_back({index, subfolders ? item_label_name(archive, index) : std::string()});
    return list;
}

bool is_link(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool skipped(const Session& session, ExportFormat format);

// Before anything is written: every item's pictures within `max_bytes`, and without --force no
// target already there. A link where an item folder goes counts as a target that exists, since
// nothing is ever written through it.
void check_targets(Archive& archive, const std::vector<Target>& list, const std::string& dir,
                   ExportFormat format, int64_t max_bytes, bool force) {
    std::vector<std::string> found;
    Progress progress("check", int64_t(list.size()));
    for (size_t k = 0; k < list.size(); ++k) {
        archive.load(list[k].index);
        const Session& session = archive.session();
        if (session.image_bytes() > max_bytes)
            data_error("item " + Archive::label(list[k].index) + " \"" +
                       printable(archive.name(list[k].index)) + "\" needs " +
                       std::to_string(session.image_bytes()) +
                       " bytes for each image, more than --max-image-bytes " +
                       std::to_string(max_bytes));
        const std::string folder = dir + (list[k].folder.empty() ? "" : list[k].folder + "/");
        if (!force && session.has_images() && !skipped(session, format)) {
            if (!list[k].folder.empty() && is_link(dir + list[k].folder)) {
                found.push_back(dir + list[k].folder);
            } else {
                const auto paths = existing_paths(
                    session.plan_export(session.proposed_export_path(folder, format), format));
                found.insert(found.end(), paths.begin(), paths.end());
            }
        }
        progress.set(int64_t(k + 1));
    }
    refuse_existing(found);
}

// Whether the item is passed over: a PNG cannot hold the 0 x 0 drawing of an empty bounding box
// (a BMP can, and is written as ever).
bool skipped(const Session& session, ExportFormat format) {
    return format == ExportFormat::png && session.empty_box();
}

void make_folder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) data_error("Cannot create folder \"" + folder + "\". " + error.message());
}

struct ExportRequest {
    std::vector<std::string> args;
    std::string common, out, gamma, background, shadow, format, shadow_alpha, max_image_bytes;
    std::vector<std::string> items;
    bool all = false, zoom = false, force = false;
};

int run_export(const ExportRequest& request, const Subcommand& command) {
    require_common_out_items(command, request.items, request.all);

    DisplaySettings settings; // the viewer's defaults, changed by the options given
    settings.zoom = request.zoom ? 1 : 0;
    if (command.given("--background"))
        settings.background = parse_index("--background", request.background);
    if (command.given("--shadow")) settings.shadow = parse_index("--shadow", request.shadow);
    if (command.given("--gamma")) settings.gamma_position = parse_gamma_position(request.gamma);

    ExportFormat format = ExportFormat::bmp;
    if (command.given("--format")) {
        if (request.format == "png")
            format = ExportFormat::png;
        else if (request.format != "bmp")
            usage_error("--format takes bmp or png (got \"" + printable(request.format) + "\")");
    }
    int32_t shadow_alpha = opaque_shadow;
    if (command.given("--shadow-alpha")) {
        shadow_alpha = parse_alpha("--shadow-alpha", request.shadow_alpha);
        if (format != ExportFormat::png)
            usage_error("--shadow-alpha needs --format png" + command.hint());
    }

    Archive archive(request.args[0]);
    Session& session = archive.session();
    session.settings = settings;
    session.shadow_alpha = shadow_alpha;
    const std::vector<int32_t> items = chosen_items(archive, request.items, request.all);
    load_common(archive, request.common);
    const int64_t max_bytes = command.given("--max-image-bytes")
                                  ? parse_bytes("--max-image-bytes", request.max_image_bytes)
                                  : default_max_image_bytes;
    const std::string dir = as_folder(request.out);
    const std::vector<Target> list = targets(archive, items, request.all || items.size() > 1);
    check_targets(archive, list, dir, format, max_bytes, request.force);

    // Every item folder and file is made relative to DIR's handle: a link planted where one
    // should go is refused, never followed; without --force no file is replaced, even one that
    // appeared after the check.
    make_folder(dir);
    const OutputFolder out = OutputFolder::open(dir, false);
    int64_t written = 0, passed_over = 0;
    std::vector<std::string> notes; // said once the progress bar is done
    Progress progress("export", int64_t(list.size()));
    for (size_t k = 0; k < list.size(); ++k) {
        archive.load(list[k].index);
        if (skipped(session, format)) {
            notes.push_back(
                "item " + Archive::label(list[k].index) + " \"" +
                printable(archive.name(list[k].index)) + "\" has an empty bounding box, which a " +
                "PNG cannot hold; its images are not written: " + printable(session.image_names()));
            passed_over += archive.fsu().image_count;
        } else if (session.has_images()) {
            std::optional<OutputFolder> own;
            if (!list[k].folder.empty()) own.emplace(out.subfolder(list[k].folder, true));
            const OutputFolder& folder = own ? *own : out;
            // A failed export takes away the item folder it made, if nothing else is in it.
            auto forget = [&] {
                if (own && own->created()) out.remove_subfolder_if_empty(list[k].folder);
            };
            folder.clean_stale_temporaries();
            int32_t refused = -1;
            try {
                refused = session.write_export_into(
                    folder, session.plan_export(session.proposed_export_path("", format), format),
                    format, request.force);
            } catch (...) {
                forget();
                throw;
            }
            if (refused >= 0) {
                forget();
                data_error(one_line(export_failed_message(archive.fsu().images[refused])));
            }
            written += archive.fsu().image_count;
        }
        progress.set(int64_t(k + 1));
    }
    progress.finish();
    for (const std::string& note : notes)
        warn(note);
    write_out(std::to_string(written) + " images of " + std::to_string(list.size()) +
              (list.size() == 1 ? " item" : " items") + " written to " + request.out +
              (passed_over ? ", " + std::to_string(passed_over) +
                                 (passed_over == 1 ? " image" : " images") +
                                 " not written (empty bounding box)"
                           : "") +
              "\n");
    // Not everything asked for was written: a script must know.
    return passed_over ? exit_data : exit_ok;
}

} // namespace

void add_export_command(CommandLine& cli) {
    auto request = std::make_shared<ExportRequest>();
    Subcommand& e = cli.add(
        "export",
        "the images as 8-bit indexed BMP or palette PNG files\n"
        "Writes every image of the chosen items as the viewer's \"Export images\" does: one\n"
        "8-bit indexed BMP file per image, named after the image, or with --format png one\n"
        "8-bit palette PNG whose background is transparent and whose shadow is entry 253.\n"
        "One item goes into DIR; with --all or several items each goes into DIR/INDEX-NAME.\n"
        "Nothing is written when any target exists, unless --force.",
        [request](const Subcommand& given) { return run_export(*request, given); });
    e.positionals("ARCHIVE", request->args, 1, 1, "the FSU archive");
    e.value("-c,--common", "COMMON.FS", request->common,
            "the game's archive holding UNITS.PAL and SYSTEM.PAL");
    e.values("--item", "ITEM", request->items,
             "an item by listed name or #INDEX; repeat for more items");
    e.flag("-a,--all", request->all, "every item");
    e.value("-o,--out", "DIR", request->out, "where the files go; made when missing");
    e.flag("--zoom", request->zoom, "double size");
    e.value("--gamma", "G", request->gamma, "1.00 to 2.00 in steps of 0.05 (default 1.30)");
    e.value("--background", "N", request->background,
            "palette index of the background (default 144)");
    e.value("--shadow", "N", request->shadow, "palette index of shadows (default 136)");
    e.value("--format", "bmp|png", request->format, "the file format (default bmp)");
    e.value("--shadow-alpha", "A", request->shadow_alpha,
            "PNG only: shadows black at alpha A (0 to 254) instead of opaque in the shadow "
            "colour (255, the default)");
    e.value("--max-image-bytes", "BYTES", request->max_image_bytes,
            "refuse an item whose images each need more (default 268435456, 256 MiB)");
    e.flag("-f,--force", request->force, "replace existing files");
}
