// fsutool replace: the images of one item taken from edited PNG or BMP files, under the names the
// export gives them, and a new archive written where that item's images are replaced and every
// other packed image is copied byte for byte. ARCHIVE itself changes only with --in-place, which
// keeps the original as ARCHIVE.bak; nothing existing is replaced without --force.
#include "Args.h"
#include "CommandLine.h"
#include "Commands.h"
#include "DisplaySettings.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "FSUbuilder.h"
#include "PictureFiles.h"
#include "Progress.h"
#include "SafeFile.h"
#include "Selection.h"
#include "Tool.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct ReplaceRequest {
    std::vector<std::string> args;
    std::string common, item, from, out, background, shadow;
    bool in_place = false, force = false;
};

int run_replace(const ReplaceRequest& request, const Subcommand& command) {
    const std::string hint = command.hint();
    if (!command.given("--common")) usage_error("missing --common COMMON.FS" + hint);
    if (!command.given("--item")) usage_error("missing --item ITEM" + hint);
    if (!command.given("--from")) usage_error("missing --from DIR" + hint);
    if (command.given("--out") == request.in_place)
        usage_error("give either --out NEW.FSU or --in-place" + hint);
    const uint8_t background = command.given("--background")
                                   ? parse_index("--background", request.background)
                                   : DisplaySettings::default_background;
    const uint8_t shadow = command.given("--shadow") ? parse_index("--shadow", request.shadow)
                                                     : DisplaySettings::default_shadow;
    const std::string& source = request.args[0];
    // In place, the file a link leads to is the one replaced, and its .bak goes beside it.
    std::error_code resolve_error;
    const std::string real = request.in_place ? fs::canonical(source, resolve_error).string() : "";
    const std::string target = !request.in_place ? request.out : resolve_error ? source : real;
    std::error_code same_error;
    if (!request.in_place && fs::equivalent(source, target, same_error))
        usage_error("--out names ARCHIVE itself; --in-place replaces it and keeps a .bak" + hint);

    Archive archive(source);
    const int32_t index = archive.find(request.item);
    load_common(archive, request.common);
    archive.load(index);
    const std::string backup = target + ".bak";
    if (!request.force) {
        if (request.in_place)
            refuse_existing(backup);
        else
            refuse_existing(target);
    }
    std::error_code error;
    if (!fs::is_directory(request.from, error))
        data_error("Cannot open folder \"" + printable(request.from) + "\". " +
                   (fs::exists(request.from, error) ? "It is not a folder."
                                                    : "No such file or directory."));

    const FSUarchive& fsu = archive.fsu();
    const std::string item_text =
        Archive::label(index) + " \"" + printable(archive.name(index)) + "\"";
    const ItemFrame frame{fsu.x_min, fsu.y_min, fsu.x_max, fsu.y_max};
    const std::string dir = as_folder(request.from);
    const std::vector<std::string> pngs =
        export_paths(fsu, default_export_path(dir, fsu, ExportFormat::png), ExportFormat::png);
    const std::vector<std::string> bmps =
        export_paths(fsu, default_export_path(dir, fsu, ExportFormat::bmp), ExportFormat::bmp);

    std::vector<ImageReplacement> replacements;
    std::set<std::string> used;
    bool bmp_used = false;
    Progress progress("read", fsu.image_count);
    for (int32_t i = 0; i < fsu.image_count; ++i) {
        const std::string what =
            "image \"" + printable(image_name(fsu.images[i].name)) + "\" of item " + item_text;
        const bool png = !existing_paths({pngs[size_t(i)]}).empty();
        const bool bmp = !existing_paths({bmps[size_t(i)]}).empty();
        if (png && bmp) {
            used.insert(bmps[size_t(i)].substr(dir.size()));
            warn("both \"" + printable(pngs[size_t(i)]) +
                 "\" and its BMP are there; the PNG is used");
        }
        if (png || bmp) {
            const std::string& path = png ? pngs[size_t(i)] : bmps[size_t(i)];
            used.insert(path.substr(dir.size()));
            bmp_used = bmp_used || !png;
            replacements.push_back(
                {i, load_picture(path, png ? ExportFormat::png : ExportFormat::bmp, frame, what,
                                 background, shadow)});
        }
        progress.set(i + 1);
    }
    progress.finish();
    for (const std::string& name : stray_pictures(dir, used))
        warn("\"" + printable(dir + name) + "\" matches no image of item " + item_text +
             "; it is not used");
    if (bmp_used && (background != 254 || shadow != 253))
        warn("BMP files are read with background " + std::to_string(background) + " and shadow " +
             std::to_string(shadow) +
             "; a BMP is exact only when exported with --background 254 "
             "--shadow 253, since otherwise a sprite pixel of either index becomes transparent or "
             "shadow");

    std::vector<uint8_t> bytes;
    try {
        FSUbuilder builder;
        bytes = builder.replace({fsu.data, fsu.data_size}, index, replacements);
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    }
    if (request.in_place) {
        // The original's copy goes first, so that it is on disk before its name is given to the
        // new file; both take the original's owner, group and mode where permitted.
        const auto bytes_of = [](const uint8_t* data, size_t size) {
            return [data, size](int fd) { return write_all(fd, data, size); };
        };
        TakenOver taken;
        std::string failed;
        const int error = replace_keeping_backup(target, backup, bytes_of(fsu.data, fsu.data_size),
                                                 bytes_of(bytes.data(), bytes.size()),
                                                 request.force, taken, failed);
        if (error != 0)
            data_error("Cannot create file \"" + printable(failed) + "\". " + std::strerror(error));
        if (!taken.owner || !taken.group)
            warn("\"" + printable(target) + "\" and \"" + printable(backup) +
                 "\" could not be given the original's " +
                 (taken.owner   ? "group"
                  : taken.group ? "owner"
                                : "owner and group") +
                 " (only root can give a file away); they are yours, with the original's "
                 "permissions");
        if (taken.other_names > 0)
            warn("the original had " + std::to_string(taken.other_names) +
                 (taken.other_names == 1 ? " other name (a hard link), which keeps"
                                         : " other names (hard links), which keep") +
                 " the old archive; \"" + printable(target) + "\" is a new file");
    } else {
        write_archive_file(target, bytes, request.force);
    }
    const size_t kept = size_t(fsu.image_count) - replacements.size();
    write_out(std::to_string(replacements.size()) +
              (replacements.size() == 1 ? " image" : " images") + " of item " + item_text +
              " replaced, " + std::to_string(kept) + " kept; written to " + printable(target) +
              (request.in_place ? " (the original is " + printable(backup) + ")" : "") + "\n");
    return exit_ok;
}

} // namespace

void add_replace_command(CommandLine& cli) {
    auto request = std::make_shared<ReplaceRequest>();
    Subcommand& r = cli.add(
        "replace",
        "one item's images from edited PNG or BMP files, into a new archive\n"
        "For every image of ITEM reads DIR/NAME.png (an 8-bit palette PNG as export --format\n"
        "png writes it: index 254 transparent, 253 shadow) or DIR/NAME.bmp (an 8-bit BMP as\n"
        "export writes it, its background and shadow indices given by --background and\n"
        "--shadow), NAME as export names the files. Each file is the item's bounding box, or\n"
        "twice it from an export with --zoom. Images without a file keep their data; every\n"
        "other item is copied unchanged. Writes NEW.FSU, or with --in-place ARCHIVE itself\n"
        "(through a temporary file and a rename) keeping the original as ARCHIVE.bak.\n"
        "Nothing existing is replaced without --force.",
        [request](const Subcommand& given) { return run_replace(*request, given); });
    r.positionals("ARCHIVE", request->args, 1, 1, "the FSU archive");
    r.value("-c,--common", "COMMON.FS", request->common,
            "the game's archive holding UNITS.PAL and SYSTEM.PAL");
    r.value("--item", "ITEM", request->item, "the item by listed name or #INDEX");
    r.value("--from", "DIR", request->from, "the folder with the edited images");
    r.value("-o,--out", "NEW.FSU", request->out, "the new archive");
    r.flag("--in-place", request->in_place, "replace ARCHIVE itself and keep ARCHIVE.bak");
    r.value("--background", "N", request->background,
            "palette index of the background in BMP files (default 144)");
    r.value("--shadow", "N", request->shadow,
            "palette index of shadows in BMP files (default 136)");
    r.flag("-f,--force", request->force, "replace an existing NEW.FSU (or ARCHIVE.bak)");
    r.quiet_flag();
}
