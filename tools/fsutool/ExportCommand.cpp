// fsutool export: the BMP files the viewer's "Export images" writes, for chosen items or all,
// through the same session, under the same names. Nothing existing is replaced without --force,
// and that is settled for every target before the first file is written.
#include "Args.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "Progress.h"
#include "Session.h"
#include "Tool.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct Target {
    int32_t index;
    std::string folder; // ends with '/'
};

// One chosen item goes straight into DIR; with --all (even of one item) or several items each
// goes into DIR/INDEX-NAME, the index counted from 1 and padded to the width of the largest, so
// the folders sort in the archive's order.
std::vector<Target> targets(const Archive& archive, const std::vector<int32_t>& items,
                            const std::string& out, bool subfolders) {
    std::string dir = out;
    if (dir.back() != '/') dir += '/';
    std::vector<Target> list;
    const size_t width = std::to_string(archive.count()).size();
    for (int32_t index : items) {
        if (!subfolders) {
            list.push_back({index, dir});
            continue;
        }
        std::string number = std::to_string(index + 1);
        number.insert(0, width - number.size(), '0');
        list.push_back({index, dir + number + "-" + safe_file_name(archive.name(index)) + "/"});
    }
    return list;
}

// Every target that exists already, for the items whose folders exist (an absent folder holds
// no file, so those items need no decoding here).
std::vector<std::string> existing_targets(Archive& archive, const std::vector<Target>& list) {
    std::vector<std::string> found;
    Progress progress("check", int64_t(list.size()));
    for (size_t k = 0; k < list.size(); ++k) {
        std::error_code error;
        if (fs::exists(list[k].folder, error)) {
            archive.load(list[k].index);
            const Session& session = archive.session();
            const auto paths =
                existing_paths(session.plan_export(session.proposed_export_path(list[k].folder)));
            found.insert(found.end(), paths.begin(), paths.end());
        }
        progress.set(int64_t(k + 1));
    }
    return found;
}

void make_folder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) data_error("Cannot create folder \"" + folder + "\". " + error.message());
}

struct ExportRequest {
    std::vector<std::string> args;
    std::string common, out, gamma, background, shadow;
    std::vector<std::string> items;
    bool all = false, zoom = false, force = false;
};

int run_export(const ExportRequest& request, const Subcommand& command) {
    const std::string hint = " (see fsutool export --help)";
    if (!command.given("--common")) usage_error("missing --common COMMON.FS" + hint);
    if (!command.given("--out")) usage_error("missing --out DIR" + hint);
    if (request.items.empty() == !request.all)
        usage_error("give either --item ITEM... or --all" + hint);

    DisplaySettings settings; // the viewer's defaults, changed by the options given
    settings.zoom = request.zoom ? 1 : 0;
    if (command.given("--background"))
        settings.background = parse_index("--background", request.background);
    if (command.given("--shadow")) settings.shadow = parse_index("--shadow", request.shadow);
    if (command.given("--gamma")) settings.gamma_position = parse_gamma_position(request.gamma);

    Archive archive(request.args[0]);
    Session& session = archive.session();
    session.settings = settings;
    std::vector<int32_t> items;
    if (request.all) {
        for (int32_t i = 0; i < archive.count(); ++i)
            items.push_back(i);
    } else {
        for (const std::string& item : request.items) {
            const int32_t index = archive.find(item);
            if (std::find(items.begin(), items.end(), index) == items.end()) items.push_back(index);
        }
    }
    try {
        session.load_palette(request.common);
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    }
    const std::vector<Target> list =
        targets(archive, items, request.out, request.all || items.size() > 1);

    if (!request.force) {
        const std::vector<std::string> found = existing_targets(archive, list);
        if (found.size() == 1)
            data_error("\"" + printable(found[0]) + "\" already exists; --force replaces it");
        if (found.size() > 1)
            data_error("\"" + printable(found[0]) + "\" and " + std::to_string(found.size() - 1) +
                       " more files already exist; --force replaces them");
    }

    int64_t written = 0;
    Progress progress("export", int64_t(list.size()));
    for (size_t k = 0; k < list.size(); ++k) {
        archive.load(list[k].index);
        if (session.has_images()) {
            make_folder(list[k].folder);
            const int32_t refused = session.write_export(
                session.plan_export(session.proposed_export_path(list[k].folder)),
                ExportFormat::bmp);
            if (refused >= 0)
                data_error(one_line(export_failed_message(archive.fsu().images[refused])));
            written += archive.fsu().image_count;
        }
        progress.set(int64_t(k + 1));
    }
    progress.finish();
    write_out(std::to_string(written) + " images of " + std::to_string(list.size()) +
              (list.size() == 1 ? " item" : " items") + " written to " + request.out + "\n");
    return exit_ok;
}

} // namespace

void add_export_command(CommandLine& cli) {
    auto request = std::make_shared<ExportRequest>();
    auto command = std::make_shared<Subcommand*>();
    Subcommand& e = cli.add(
        "export",
        "the images as 8-bit indexed BMP files\n"
        "Writes every image of the chosen items as the viewer's \"Export images\" does: one\n"
        "8-bit indexed BMP file per image, named after the image. One item goes into DIR;\n"
        "with --all or several items each goes into DIR/INDEX-NAME. Nothing is written when\n"
        "any target exists, unless --force.",
        [request, command] { return run_export(*request, **command); });
    *command = &e;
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
    e.flag("-f,--force", request->force, "replace existing files");
}
