// fsutool palette: the game's 256 colours from COMMON.FS at a gamma as another editor's palette
// file (the core's PaletteFile), or, with --from-pal, such a file turned into the game's two
// palette files UNITS.PAL and SYSTEM.PAL, checked as start-up checks them. Nothing existing is
// replaced without --force; every file is written through the safe write.
#include "Args.h"
#include "CommandLine.h"
#include "Commands.h"
#include "DisplaySettings.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSarchive.h"
#include "IndexedImage.h"
#include "PaletteFile.h"
#include "PictureFiles.h"
#include "Selection.h"
#include "Session.h"
#include "Tool.h"
#include "UnitsPal.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// Holds the options as raw text until run_palette parses them. Whether an option was used is asked
// of command.given, not of an empty string here. The field out names a file with --common and a
// folder with --from-pal.
struct PaletteRequest {
    std::vector<std::string> args;
    std::string common, gamma, format, out, from_pal, shadow, background;
    bool force = false;
};

// The colours of a palette file, and the gamma they are taken at: --gamma, else the one the
// file tells, else the gamma the export writes palettes at (1.30).
PaletteColours read_colours(const std::string& path, const std::string& gamma_text,
                            const Subcommand& command, double& gamma) {
    // The order of the steps sets which gamma wins: this default first, then whatever
    // read_palette_colours puts through the pointer, then --gamma last.
    gamma = default_palette_gamma;
    std::vector<uint8_t> bytes;
    PaletteColours colours{};
    core_step([&] {
        bytes = read_picture_file(path);
        colours = read_palette_colours(bytes, path, &gamma);
    });
    // Must stay after the read, or the file's own gamma would overwrite the user's. The text is
    // parsed to a position on the settings' scale, and gamma_of turns that into the gamma itself.
    if (command.given("--gamma"))
        gamma = DisplaySettings::gamma_of(parse_gamma_position(gamma_text));
    return colours;
}

// The conversion comes before anything touches the disk, so a palette that game_palette_files
// refuses leaves no new folder behind. The gamma that read_colours settles on is the one the
// colours are converted at.
int run_from_pal(const PaletteRequest& request, const Subcommand& command) {
    double gamma = default_palette_gamma;
    const PaletteColours colours = read_colours(request.from_pal, request.gamma, command, gamma);
    GamePaletteFiles files;
    core_step([&] { files = game_palette_files(colours, gamma); });
    require_folder_or_nothing(request.out);
    // The error_code form keeps create_directories from throwing, and a folder that already exists
    // is no error to it. The value is not looked at here; without a folder the writes below cannot
    // succeed.
    std::error_code error;
    std::filesystem::create_directories(request.out, error);
    const std::string dir = as_folder(request.out);
    const std::vector<std::string> targets = {dir + "UNITS.PAL", dir + "SYSTEM.PAL"};
    // Both names are checked before the first write, so that an existing SYSTEM.PAL stops the
    // command while UNITS.PAL is still unwritten.
    if (!request.force) refuse_existing(existing_paths(targets));
    write_archive_file(targets[0], files.units_pal, request.force);
    write_archive_file(targets[1], files.system_pal, request.force);
    write_out("UNITS.PAL and SYSTEM.PAL written to " + printable(dir) + "\n");
    return exit_ok;
}

// Works in two directions. With --from-pal it hands over to run_from_pal; otherwise it loads
// COMMON.FS into a session and writes one palette file. The usage checks on which options go
// together come before any file is opened.
int run_palette(const PaletteRequest& request, const Subcommand& command) {
    const std::string hint = command.hint();
    if (!command.given("--out")) usage_error("missing --out FILE" + hint);
    // Equal answers mean both options or neither, and either case is refused. Past this line
    // exactly one of them is given, which the branch below relies on.
    if (command.given("--common") == command.given("--from-pal"))
        usage_error("give either --common COMMON.FS or --from-pal FILE" + hint);
    if (command.given("--from-pal")) {
        // These options have no effect on the two game files, so they are refused rather than
        // silently ignored.
        if (command.given("--format") || command.given("--shadow") || command.given("--background"))
            usage_error("--from-pal writes UNITS.PAL and SYSTEM.PAL into --out DIR; --format, "
                        "--shadow and --background are for a palette from --common" +
                        hint);
        return run_from_pal(request, command);
    }
    // This value stands when neither --format nor the extension settles the format. The result of
    // palette_format_of_path is not checked, so an unknown extension is no error, while an unknown
    // name after --format is.
    PaletteFormat format = PaletteFormat::gpl;
    if (command.given("--format")) {
        if (!palette_format_named(request.format, format))
            usage_error("--format takes gpl, pal, act, png or json (got \"" +
                        printable(request.format) + "\")" + hint);
    } else {
        palette_format_of_path(request.out, format);
    }
    // The gamma position is set before load_palette, so that the palette is loaded with the chosen
    // gamma already in the session's settings. Without --gamma the session's own default position
    // applies.
    Session session;
    if (command.given("--gamma"))
        session.settings.gamma_position = parse_gamma_position(request.gamma);
    // The labels take the gamma from the session, so the file tells the one its colours were made
    // with. Shadow and background keep the defaults of PaletteLabels unless given.
    PaletteLabels labels;
    labels.gamma = session.settings.gamma();
    if (command.given("--shadow")) labels.shadow = parse_index("--shadow", request.shadow);
    if (command.given("--background"))
        labels.background = parse_index("--background", request.background);
    try {
        session.load_palette(request.common);
    } catch (const Exception& error) {
        // A message that already holds the path is shown as it is, so the path is not named twice;
        // any other gets the path put in front. An empty path counts as found, since find returns
        // 0 for it.
        const std::string message = one_line(error.Message());
        if (message.find(request.common) != std::string::npos) data_error(message);
        data_error("--common \"" + printable(request.common) + "\" is no COMMON.FS: " + message);
    }
    // Checked before the bytes are made, to stop early. The force flag goes to write_archive_file
    // as well, so the write itself is also told whether it may replace.
    if (!request.force) refuse_existing(request.out);
    std::vector<uint8_t> bytes;
    core_step(
        [&] { bytes = palette_file_bytes(palette_colours(*session.palette()), format, labels); });
    write_archive_file(request.out, bytes, request.force);
    // A gamma from 1.00 to 2.00 prints as four characters, such as 1.30, and with the closing zero
    // takes five of the sixteen bytes.
    char gamma[16];
    std::snprintf(gamma, sizeof gamma, "%.2f", labels.gamma);
    write_out(std::string("256 colours at gamma ") + gamma + " as " + palette_format_name(format) +
              " written to " + printable(request.out) + "\n");
    return exit_ok;
}

} // namespace

// The options are bound to fields of the shared request, and the callback holds a copy of the
// pointer. That keeps the request alive after this function returns, until the command is parsed
// and run.
void add_palette_command(CommandLine& cli) {
    auto request = std::make_shared<PaletteRequest>();
    Subcommand& p = cli.add(
        "palette",
        "the game's palette for other editors, or an edited palette for the game\n"
        "With --common, writes FILE: the 256 colours as the export draws them at --gamma, as a\n"
        "GIMP palette (gpl), JASC-PAL (pal), Adobe colour table (act, 768 bytes), 16 x 16\n"
        "indexed PNG swatch (png) or JSON; the format from --format, else FILE's extension,\n"
        "else gpl. Entries 253 (shadow pixels), 254 (transparent), the shadow colour and the\n"
        "background are named. With --from-pal, reads such a file (any of those formats, as\n"
        "the editors save them) and writes the game's UNITS.PAL and SYSTEM.PAL into --out DIR,\n"
        "refused naming the entries that cannot be stored exactly (indices 0 to 127 not black,\n"
        "a colour no palette value gives at the gamma). Nothing existing is replaced without\n"
        "--force.",
        [request](const Subcommand& given) { return run_palette(*request, given); });
    // A minimum and maximum of 0 means that no positional arguments are taken, so args stays
    // empty.
    p.positionals("", request->args, 0, 0, "");
    p.value("-c,--common", "COMMON.FS", request->common,
            "the game's archive holding UNITS.PAL and SYSTEM.PAL");
    p.value("--from-pal", "FILE", request->from_pal,
            "a palette file (gpl, pal, act, png, json) to turn into UNITS.PAL and SYSTEM.PAL");
    p.value("--gamma", "G", request->gamma,
            "1.00 to 2.00 in steps of 0.05 (default 1.30; with --from-pal the gamma the file "
            "tells, else 1.30)");
    p.value("--format", "FORMAT", request->format, "gpl, pal, act, png or json");
    p.value("--shadow", "N", request->shadow, "the shadow colour's index to name (default 136)");
    p.value("--background", "N", request->background,
            "the background's index to name (default 144)");
    p.value("-o,--out", "FILE", request->out, "the palette file (a folder with --from-pal)");
    p.flag("-f,--force", request->force, "replace existing files");
}
