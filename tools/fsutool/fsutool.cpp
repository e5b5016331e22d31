// fsutool: the viewer's command-line companion for batch work on FSU archives: list the items,
// show an item's bounds, grouping and image names, and export images as the viewer does.
// Exit status 0 success, 1 usage error, 2 file or data error (one line on stderr).
#include "Commands.h"
#include "Exception.h"
#include "Tool.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

const char* const version = "fsutool " FSUTOOL_VERSION "\n";

const char* const main_help =
    "Usage: fsutool COMMAND [ARGUMENTS]\n"
    "Lists, describes and exports the units of an FSU archive (UNITS.FSU).\n"
    "\n"
    "Commands:\n"
    "  list ARCHIVE                 the items with their index, name and image count\n"
    "  info ARCHIVE [ITEM] [--json] bounds, grouping and image names of one item or all\n"
    "  export ARCHIVE ...           the images as 8-bit indexed BMP files\n"
    "\n"
    "ITEM is a name as listed or #INDEX (counted from 1). Every command takes --help and\n"
    "--version. Exit status: 0 success, 1 usage error, 2 file or data error.\n";

struct Command {
    const char* name;
    const char* help;
    int (*run)(const std::vector<std::string>&);
};

const Command commands[] = {
    {"list",
     "Usage: fsutool list ARCHIVE\n"
     "One line per item of ARCHIVE: its #INDEX, its name as the viewer lists it and its\n"
     "number of images.\n",
     run_list},
    {"info",
     "Usage: fsutool info ARCHIVE [ITEM] [--json]\n"
     "For ITEM (a listed name or #INDEX) or every item: image_count, the bounding box\n"
     "(x_min, x_max, y_min, y_max), the grouping (has_stand, stand_first, stand_count,\n"
     "frame_count, azimuth_count, slope_count) and the image names in order.\n"
     "  --json   the same as a JSON array with one object per item\n",
     run_info},
    {"export",
     "Usage: fsutool export ARCHIVE --common COMMON.FS (--item ITEM... | --all) --out DIR\n"
     "                      [--zoom] [--gamma G] [--background N] [--shadow N] [--force]\n"
     "Writes every image of the chosen items as the viewer's \"Export images\" does: one\n"
     "8-bit indexed BMP file per image, named after the image. One item goes into DIR;\n"
     "with --all or several items each goes into DIR/INDEX-NAME.\n"
     "  --common COMMON.FS  the game's archive holding UNITS.PAL and SYSTEM.PAL\n"
     "  --item ITEM...      items by listed name or #INDEX; may be repeated\n"
     "  --all               every item\n"
     "  --out DIR           where the files go; made when missing\n"
     "  --zoom              double size\n"
     "  --gamma G           1.00 to 2.00 in steps of 0.05 (default 1.30)\n"
     "  --background N      palette index of the background (default 144)\n"
     "  --shadow N          palette index of shadows (default 136)\n"
     "  --force             replace existing files (otherwise nothing is written when\n"
     "                      any target exists)\n",
     run_export},
};

bool is_help(const std::string& word) {
    return word == "--help" || word == "-h";
}

int run(const std::vector<std::string>& words) {
    if (words.empty()) usage_error("no command (see fsutool --help)");
    if (is_help(words[0])) {
        write_out(main_help);
        return exit_ok;
    }
    if (words[0] == "--version") {
        write_out(version);
        return exit_ok;
    }
    for (const Command& command : commands) {
        if (words[0] != command.name) continue;
        const std::vector<std::string> rest(words.begin() + 1, words.end());
        for (const std::string& word : rest) {
            if (word == "--") break;
            if (is_help(word)) {
                write_out(command.help);
                return exit_ok;
            }
            if (word == "--version") {
                write_out(version);
                return exit_ok;
            }
        }
        return command.run(rest);
    }
    usage_error("unknown command \"" + printable(words[0]) + "\" (see fsutool --help)");
}

} // namespace

int main(int argc, char** argv) {
    int status = exit_data;
    std::string message;
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Failure& failure) {
        status = failure.status;
        message = failure.message;
    } catch (const Exception& error) {
        message = one_line(error.Message());
    } catch (const std::bad_alloc&) {
        message = "Out of memory.";
    } catch (const std::exception& error) {
        message = one_line(error.what());
    }
    std::fflush(stdout);
    std::fprintf(stderr, "fsutool: %s\n", message.c_str());
    return status;
}
