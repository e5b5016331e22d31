// fsutool thumbnail: the archive's thumbnail for a file manager (the .thumbnailer file's Exec
// line): an RGBA PNG of at most SIZE x SIZE, made by the session's thumbnailer. Prints nothing
// on success; a damaged file ends with exit 2 and no output file.
#include "Args.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Thumbnail.h"
#include "Thumbnailer.h"
#include "Tool.h"

#include <memory>

namespace {

struct ThumbnailArgs {
    std::vector<std::string> args; // ARCHIVE OUT.png
    std::string size, common;
};

int run_thumbnail(const ThumbnailArgs& given, const Subcommand& command) {
    ThumbnailRequest request;
    request.archive = given.args[0];
    request.output = given.args[1];
    if (command.given("--size")) {
        request.size = parse_count("--size", given.size, Thumbnail::max_size);
        if (request.size < Thumbnail::min_size)
            usage_error("--size takes a number from " + std::to_string(Thumbnail::min_size) +
                        " to " + std::to_string(Thumbnail::max_size) + " (got \"" + given.size +
                        "\")");
    }
    request.common = given.common;
    request.config = thumbnail_config_path();
    write_thumbnail(request);
    return exit_ok;
}

} // namespace

void add_thumbnail_command(CommandLine& cli) {
    auto given = std::make_shared<ThumbnailArgs>();
    Subcommand& s = cli.add(
        "thumbnail",
        "the archive's thumbnail for file managers\n"
        "Writes OUT.png, an RGBA PNG of at most SIZE x SIZE pixels: the first image of each\n"
        "of the first items (as many as read well at that size, at least one) on a transparent\n"
        "background. Colours from --common, else a COMMON.FS beside the archive (any case),\n"
        "else the common_path of the viewer's config.ini, else a grey ramp. Reads only the\n"
        "archive's directory and the images it draws. A damaged archive ends with status 2\n"
        "and no OUT.png; an existing OUT.png (or a link there) is replaced, never followed.",
        [given](const Subcommand& command) { return run_thumbnail(*given, command); });
    s.positionals("ARCHIVE OUT.png", given->args, 2, 2, "the FSU archive and the PNG to write");
    s.value("--size", "N", given->size, "largest width and height, 16 to 1024 (default 256)");
    s.value("-c,--common", "COMMON.FS", given->common,
            "the game's archive holding UNITS.PAL and SYSTEM.PAL");
}
