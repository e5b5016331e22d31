// fsutool export: the BMP or PNG files the viewer's "Export images" writes, for chosen items or
// all, through the same session, under the same names. Nothing existing is replaced without
// --force, and that is settled for every target before the first file is written; no item
// folder or file is reached through a link.
#include "ArchiveExport.h"
#include "Args.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "Interrupt.h"
#include "ItemOutput.h"
#include "OutputFolder.h"
#include "PictureFiles.h"
#include "Progress.h"
#include "Selection.h"
#include "Session.h"
#include "Tool.h"

#include <algorithm>

namespace {

struct ExportRequest : ItemOutputOptions {
    std::string background, format, shadow_alpha, palette;
};

int run_export(const ExportRequest& request, const Subcommand& command) {
    require_common_out_items(command, request.items, request.all);

    DisplaySettings settings; // the viewer's defaults, changed by the options given
    if (command.given("--background"))
        settings.background = parse_index("--background", request.background);
    settings = drawing_settings(command, request, settings);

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
    bool palette_used = false;
    if (command.given("--palette")) {
        palette_used = parse_palette_used("--palette", request.palette);
        if (format != ExportFormat::png)
            usage_error("--palette needs --format png" + command.hint());
    }

    Archive archive(request.args[0]);
    Session& session = archive.session();
    session.settings = settings;
    session.shadow_alpha = shadow_alpha;
    if (palette_used) session.palette_choice = PaletteChoice::used;
    const std::vector<int32_t> items = chosen_items(archive, request.items, request.all);
    load_common(archive, request.common);
    const int64_t max_bytes = max_image_bytes(command, request);
    require_folder_or_nothing(request.out);
    const std::string dir = as_folder(request.out);
    // One chosen item goes straight into DIR; with --all or several items each goes into
    // DIR/INDEX-NAME.
    const ArchiveExportJob job = item_export_job(
        archive, format == ExportFormat::png ? ArchiveExportKind::png : ArchiveExportKind::bmp, dir,
        items, request.all);

    // Before anything is written: every item's pictures within `max_bytes`, and without --force
    // no target already there.
    Interrupt interrupt;
    {
        Progress progress("check", int64_t(items.size()));
        const std::vector<std::string> found = existing_targets(session, job, [&](size_t k) {
            if (interrupt.requested())
                throw Failure{Interrupt::exit_status, "interrupted; nothing written"};
            require_image_bytes(archive, items[k], max_bytes);
            progress.set(int64_t(k + 1));
        });
        if (!request.force) refuse_existing(found);
    }

    // Every item folder and file is made relative to DIR's handle: a link planted where one
    // should go is refused, never followed; without --force no file is replaced, even one that
    // appeared after the check.
    make_folder(dir);
    Progress progress("export", int64_t(items.size()));
    ArchiveExportCalls calls;
    calls.item = [&](size_t k, int32_t) { progress.set(int64_t(k)); };
    // Ctrl+C stops after the file being written; the stopped item's files go again.
    calls.go_on = [&](int32_t, int32_t) { return interrupt.go_on(); };
    const ArchiveExportResult result = run_archive_export(session, job, request.force, calls);
    if (result.refused >= 0) data_error(one_line(result.message));
    if (result.stopped) {
        progress.finish();
        return Interrupt::stop(counted(result.files, "image") + " of " +
                               counted(result.items, "item") + " of " +
                               std::to_string(items.size()) + " written to " + request.out);
    }
    progress.set(int64_t(items.size()));
    progress.finish();
    const int64_t passed_over = warn_passed_over(archive, result.passed_over, "a PNG");
    return report_written(counted(result.files, "image") + " of " +
                              counted(int64_t(items.size()), "item"),
                          request.out, passed_over ? counted(passed_over, "image") : "");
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
    add_item_choice(e, *request);
    add_zoom_gamma(e, *request);
    e.value("--background", "N", request->background,
            "palette index of the background (default 144)");
    e.value("--shadow", "N", request->shadow, "palette index of shadows (default 136)");
    e.value("--format", "bmp|png", request->format, "the file format (default bmp)");
    e.value("--shadow-alpha", "A", request->shadow_alpha,
            "PNG only: shadows black at alpha A (0 to 254) instead of opaque in the shadow "
            "colour (255, the default)");
    e.value("--palette", "full|used", request->palette,
            "PNG only: the exact 256-colour table (full, the default) or only the colours each "
            "file uses (used: smaller files)");
    add_max_image_bytes(e, *request);
    add_force_quiet(e, *request);
}
