// fsutool pack: a whole archive built from a folder as export --all --format png and info --json
// write it, or as sheet --all writes it; the core's PackFolder reads it, one picture at a time.
// Items come in the order of their index, with their names and their images' names and order
// from the JSON. Nothing existing is replaced without --force.
#include "CommandLine.h"
#include "Commands.h"
#include "Exception.h"
#include "FSUbuilder.h"
#include "PackFolder.h"
#include "PictureFiles.h"
#include "Progress.h"
#include "Session.h"
#include "Tool.h"

#include <memory>
#include <optional>

namespace {

// Whether an option was used is asked of the command, not read from an empty text here.
struct PackRequest {
    std::vector<std::string> args;
    std::string out, common;
    PictureOptions pictures;
    bool force = false;
};

// Checks the options and the target first, then opens the folder, reads its pictures, builds the
// archive in memory and writes it last, so a failure on the way to the write leaves the output
// file untouched.
int run_pack(const PackRequest& request, const Subcommand& command) {
    const std::string hint = command.hint();
    if (!command.given("--out")) usage_error("missing --out UNITS.FSU" + hint);
    const bool colours = command.given("--common");
    // These options bear on reading colours through the palettes, which are loaded only with
    // --common; without it they are refused rather than silently ignored.
    if (!colours)
        for (const char* option : {"--gamma", "--shadow", "--shadow-alpha", "--nearest"})
            if (command.given(option))
                usage_error(std::string(option) + " needs --common COMMON.FS" + hint);
    Session session;
    // Without --common the rules are the default ones and no palette is loaded into the session.
    const PictureRules rules =
        colours ? picture_rules(session, request.common, command, request.pictures)
                : PictureRules();
    // Comes before the reading, so that a run over many images does not fail on a taken name only
    // at its end.
    if (!request.force) refuse_existing(request.out);

    // An optional, because the folder must be constructed inside core_step, where an Exception
    // becomes a command error, yet be used after that lambda has ended.
    std::optional<PackFolder> folder;
    core_step([&] { folder.emplace(request.args[0], warn); });
    // Known before a picture is read, so the progress has its total from the start.
    const size_t total = folder->image_count();
    std::vector<NewItem> items;
    {
        Progress progress("pack", int64_t(total));
        core_step([&] {
            items = folder->read(rules, warn, [&](size_t done) { progress.set(int64_t(done)); });
        });
        progress.finish();
    }
    std::vector<uint8_t> bytes;
    core_step([&] { bytes = FSUbuilder().build(items, 0); });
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
        "item DIR/INDEX-NAME/NAME.png, as export --all --format png names them: PNG files of\n"
        "the item's bounding box (or twice it, from --zoom). Without info.json, the sprite\n"
        "sheets of sheet --all: DIR/INDEX-NAME.png and .json per item, each image cut from its\n"
        "cell (items without images have no sheet and are left out). A picture with the\n"
        "export's own colour table is read by its indices (254 transparent, 253 shadow); with\n"
        "--common, any other by its colours at --gamma, as replace reads them. Items come in\n"
        "the order of their index, with the names and image order of the JSON. Writes\n"
        "UNITS.FSU; an existing one only with --force.",
        [request](const Subcommand& given) { return run_pack(*request, given); });
    p.positionals("DIR", request->args, 1, 1, "the folder holding info.json and the item folders");
    p.value("-o,--out", "UNITS.FSU", request->out, "the archive to write");
    p.value("-c,--common", "COMMON.FS", request->common,
            "the game's archive holding UNITS.PAL and SYSTEM.PAL, to read edited pictures by "
            "their colours");
    // Declared here because add_picture_options leaves --shadow out, while picture_rules looks for
    // it; without the option the default shadow index is used.
    p.value("--shadow", "N", request->pictures.shadow,
            "the palette index whose colour the PNG's shadow has (default 136)");
    add_picture_options(p, request->pictures);
    p.flag("-f,--force", request->force, "replace an existing UNITS.FSU");
    p.quiet_flag();
}
