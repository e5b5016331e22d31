/*
 * Fills one ItemOutputOptions from the command line and later turns its strings into checked
 * values. The add_ functions only bind options to its fields, so the object has to outlive the
 * parsing; drawing_settings and max_image_bytes parse the text once the command runs. The rest
 * serves the writing: the size check, the job with its loader, the output folder and the closing
 * report.
 */
#include "ItemOutput.h"

#include "Args.h"
#include "CommandLine.h"
#include "PictureFiles.h"
#include "Selection.h"
#include "Session.h"
#include "Tool.h"

#include <filesystem>
#include <system_error>

void add_item_choice(Subcommand& command, ItemOutputOptions& options) {
    command.positionals("ARCHIVE", options.args, 1, 1, "the FSU archive");
    command.value("-c,--common", "COMMON.FS", options.common,
                  "the game's archive holding UNITS.PAL and SYSTEM.PAL");
    command.values("--item", "ITEM", options.items,
                   "an item by listed name or #INDEX; repeat for more items");
    command.flag("-a,--all", options.all, "every item");
    command.value("-o,--out", "DIR", options.out, "where the files go; made when missing");
}

void add_zoom_gamma(Subcommand& command, ItemOutputOptions& options) {
    command.flag("--zoom", options.zoom, "double size");
    command.value("--gamma", "G", options.gamma, "1.00 to 2.00 in steps of 0.05 (default 1.30)");
}

void add_max_image_bytes(Subcommand& command, ItemOutputOptions& options) {
    // The figure in this help is typed by hand and has to change together with
    // default_max_image_bytes, the value really used.
    command.value("--max-image-bytes", "BYTES", options.max_image_bytes,
                  "refuse an item whose images each need more (default 268435456, 256 MiB)");
}

void add_force_quiet(Subcommand& command, ItemOutputOptions& options) {
    command.flag("-f,--force", options.force, "replace existing files");
    command.quiet_flag();
}

DisplaySettings drawing_settings(const Subcommand& command, const ItemOutputOptions& options,
                                 DisplaySettings settings) {
    // Zoom is set either way, so one already in `settings` is lost without --zoom; shadow and
    // gamma keep the caller's values unless given.
    settings.zoom = options.zoom ? 1 : 0;
    if (command.given("--shadow")) settings.shadow = parse_index("--shadow", options.shadow);
    if (command.given("--gamma")) settings.gamma_position = parse_gamma_position(options.gamma);
    return settings;
}

int64_t max_image_bytes(const Subcommand& command, const ItemOutputOptions& options) {
    return command.given("--max-image-bytes")
               ? parse_bytes("--max-image-bytes", options.max_image_bytes)
               : default_max_image_bytes;
}

void require_image_bytes(Archive& archive, int32_t index, int64_t max_bytes) {
    // The size comes from whatever the session has loaded, and `index` only names the item in the
    // message, so the caller loads it first. Exactly max_bytes passes.
    const int64_t bytes = archive.session().image_bytes();
    if (bytes > max_bytes)
        data_error("item " + Archive::label(index) + " \"" + printable(archive.name(index)) +
                   "\" needs " + std::to_string(bytes) +
                   " bytes for each image, more than --max-image-bytes " +
                   std::to_string(max_bytes));
}

ArchiveExportJob item_export_job(Archive& archive, ArchiveExportKind kind, const std::string& dir,
                                 const std::vector<int32_t>& items, bool all) {
    ArchiveExportJob job;
    job.kind = kind;
    job.folder = dir;
    job.items = items;
    // The names of the whole archive, not just of the chosen items, so that position i belongs to
    // item i.
    for (int32_t i = 0; i < archive.count(); ++i)
        job.names.push_back(archive.name(i));
    job.labelled = labelled(all, items.size());
    // Holds the archive by reference: the job must not be run after the archive is gone.
    job.load = [&archive](int32_t index) { archive.load(index); };
    return job;
}

void make_folder(const std::string& dir) {
    // With an error_code the call reports failure without throwing, and a folder that already
    // exists is no error.
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) data_error("Cannot create folder \"" + dir + "\". " + error.message());
}

int64_t warn_passed_over(const Archive& archive, const std::vector<PassedOver>& passed_over,
                         const std::string& holder) {
    // Counts images, not items: two items of 8 and 4 images give two warnings and return 12.
    int64_t images = 0;
    for (const PassedOver& item : passed_over) {
        warn("item " + Archive::label(item.index) + " \"" + printable(archive.name(item.index)) +
             "\" has an empty bounding box, which " + holder +
             " cannot hold; its images are not written: " + printable(item.image_names));
        images += item.images;
    }
    return images;
}

int report_written(const std::string& written, const std::string& out,
                   const std::string& not_written, const std::string& why) {
    // With "3 images of 2 items", "pics" and "5 images" the line reads "3 images of 2 items
    // written to pics, 5 images not written (empty bounding box)", and the status is exit_data.
    write_out(written + " written to " + out +
              (not_written.empty() ? "" : ", " + not_written + " not written (" + why + ")") +
              "\n");
    return not_written.empty() ? exit_ok : exit_data;
}
