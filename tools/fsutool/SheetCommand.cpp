// fsutool sheet: one sprite sheet per chosen item, NAME.png with every image in its cell and
// NAME.json describing the cells, through the session as the viewer's "Export sprite sheet..."
// writes them. One item's files are named after it in DIR; with --all or several items each
// item's files are DIR/INDEX-NAME.png and .json. Nothing existing is replaced without --force.
#include "ArchiveExport.h"
#include "Args.h"
#include "CommandLine.h"
#include "Commands.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "Interrupt.h"
#include "ItemOutput.h"
#include "OutputFolder.h"
#include "PictureFiles.h"
#include "Progress.h"
#include "Selection.h"
#include "Session.h"
#include "SpriteSheet.h"
#include "Tool.h"

#include <memory>

namespace {

struct SheetRequest : ItemOutputOptions {
    std::string shadow_alpha, padding, sheet_palette;
    bool palette = false;
};

// The limit comes from the sheet settings, so the option's range follows them when they change.
constexpr int32_t max_padding = SheetSettings::max_padding;

int run_sheet(const SheetRequest& request, const Subcommand& command) {
    require_common_out_items(command, request.items, request.all);

    Archive archive(request.args[0]);
    Session& session = archive.session();
    session.settings = drawing_settings(command, request, session.settings);
    if (command.given("--shadow-alpha"))
        session.shadow_alpha = parse_alpha("--shadow-alpha", request.shadow_alpha);
    if (command.given("--sheet-palette") &&
        parse_palette_used("--sheet-palette", request.sheet_palette))
        session.palette_choice = PaletteChoice::used;
    const int32_t padding =
        command.given("--padding") ? parse_count("--padding", request.padding, max_padding) : 0;
    const std::vector<int32_t> items = chosen_items(archive, request.items, request.all);
    load_common(archive, request.common);

    require_folder_or_nothing(request.out);
    const std::string dir = as_folder(request.out);
    ArchiveExportJob job =
        item_export_job(archive, ArchiveExportKind::sheets, dir, items, request.all);
    job.padding = padding;
    job.with_palette = request.palette;
    if (!request.force) refuse_existing(existing_targets(session, job));

    make_folder(dir);
    // Relative to DIR's handle, never through a link in a file's place, and without --force
    // never over a file, even one that appeared after the check.
    Progress progress("sheet", int64_t(items.size()));
    ArchiveExportCalls calls;
    calls.item = [&](size_t k, int32_t) { progress.set(int64_t(k)); };
    // Ctrl+C stops between two sheets; a sheet and its JSON are written whole or not at all.
    Interrupt interrupt;
    calls.go_on = [&](int32_t, int32_t) { return interrupt.go_on(); };
    const ArchiveExportResult result = run_archive_export(session, job, request.force, calls);
    const int32_t written = result.items;
    if (result.stopped) {
        progress.finish();
        return Interrupt::stop(counted(written, "sheet") + " of " + counted(written, "item") +
                               " of " + std::to_string(items.size()) + " written to " +
                               request.out);
    }
    progress.set(int64_t(items.size()));
    progress.finish();
    const int64_t passed_over = warn_passed_over(archive, result.passed_over, "a sheet");
    return report_written(counted(written, "sheet"), request.out,
                          passed_over ? counted(passed_over, "image") : "");
}

} // namespace

void add_sheet_command(CommandLine& cli) {
    auto request = std::make_shared<SheetRequest>();
    Subcommand& s = cli.add(
        "sheet",
        "one sprite sheet PNG and its JSON per item\n"
        "Draws every image of each chosen item into one transparent 8-bit palette PNG, each\n"
        "in a cell of the item's bounding box (rows of azimuths by frames or slopes, the\n"
        "standing row, a last row for images no bar reaches), and beside it a JSON file with\n"
        "the item, its grouping and every image's cell and origin. One item's files are\n"
        "NAME.png and NAME.json in DIR; with --all or several items INDEX-NAME.png and .json.\n"
        "Items without images get no sheet. Nothing is written when any target exists,\n"
        "unless --force.",
        [request](const Subcommand& given) { return run_sheet(*request, given); });
    add_item_choice(s, *request);
    add_zoom_gamma(s, *request);
    s.value("--shadow", "N", request->shadow, "palette index of the shadow colour (default 136)");
    s.value("--shadow-alpha", "A", request->shadow_alpha,
            "shadows black at alpha A (0 to 254) instead of opaque in the shadow colour");
    // Not --palette as on export and anim: that flag puts the table into the JSON.
    s.value("--sheet-palette", "full|used", request->sheet_palette,
            "the PNG's exact 256-colour table (full, the default) or only the colours the sheet "
            "uses");
    s.value("--padding", "N", request->padding,
            "transparent pixels around and between the cells (default 0)");
    s.flag("--palette", request->palette, "put the colour table into the JSON");
    add_force_quiet(s, *request);
}
