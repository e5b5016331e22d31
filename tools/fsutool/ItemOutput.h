// ItemOutput: what export, sheet and anim share: the options that choose the items, how they are
// drawn and where their files go, the checks on them, the job that writes an item's files, and
// the report of what was written and what was passed over. May touch: the session and the core;
// no Qt.
#pragma once

#include "ArchiveExport.h"
#include "DisplaySettings.h"

#include <cstdint>
#include <string>
#include <vector>

class Archive;
class Subcommand;

// The shared options, as given.
struct ItemOutputOptions {
    std::vector<std::string> args; // ARCHIVE
    std::string common, out, gamma, shadow, max_image_bytes;
    std::vector<std::string> items;
    bool all = false, zoom = false, force = false;
};

// ARCHIVE, -c,--common, --item, -a,--all and -o,--out, in that order (each command adds --shadow
// itself, its help naming what the command draws).
void add_item_choice(Subcommand& command, ItemOutputOptions& options);
// --zoom and --gamma.
void add_zoom_gamma(Subcommand& command, ItemOutputOptions& options);
// --max-image-bytes.
void add_max_image_bytes(Subcommand& command, ItemOutputOptions& options);
// -f,--force and -q,--quiet, the last options of each command.
void add_force_quiet(Subcommand& command, ItemOutputOptions& options);

// `settings` with --zoom, then --shadow and --gamma as given (usage errors for bad values).
DisplaySettings drawing_settings(const Subcommand& command, const ItemOutputOptions& options,
                                 DisplaySettings settings);
// --max-image-bytes as given, else default_max_image_bytes.
int64_t max_image_bytes(const Subcommand& command, const ItemOutputOptions& options);
// A data error when item `index`, loaded into `archive`'s session, needs more than `max_bytes`
// for each image.
void require_image_bytes(Archive& archive, int32_t index, int64_t max_bytes);

// Whether each item's files take its INDEX-NAME: with --all (even of one item) or several
// items, so they sort in the archive's order; one chosen item's go straight into DIR.
inline bool labelled(bool all, size_t items) {
    return all || items > 1;
}

// The job writing `items` of `archive` into `dir` (ending in '/'), labelled as above.
ArchiveExportJob item_export_job(Archive& archive, ArchiveExportKind kind, const std::string& dir,
                                 const std::vector<int32_t>& items, bool all);

// Makes `dir` and the folders above it; a data error when that fails.
void make_folder(const std::string& dir);

// Warns for each of `passed_over` that its empty bounding box is what `holder` ("a PNG") cannot
// hold; returns how many images they have.
int64_t warn_passed_over(const Archive& archive, const std::vector<PassedOver>& passed_over,
                         const std::string& holder);

// The last line, "WRITTEN written to OUT", with ", NOT_WRITTEN not written (WHY)" when
// `not_written` is not empty; returns exit_data then (a script must know that not everything
// asked for was written), else exit_ok.
int report_written(const std::string& written, const std::string& out,
                   const std::string& not_written, const std::string& why = "empty bounding box");
