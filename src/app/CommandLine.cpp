// CommandLine: one optional archive, --help (-h), --version, --list-commands,
// --choose-common; "--" ends the
// options, so that an archive whose name starts with "-" can be named.
#include "CommandLine.h"

#include <cstdlib>

// Turns the argument words into one action and looks in the environment for a display. The words
// are read once from left to right: the first that asks for a text or is wrong returns at once, so
// words after it are not looked at and a path found before it is dropped. Only a run to the end
// gives the action run, with the path and the choose_common flag gathered on the way.
const char* const fsuview_help =
    "Usage: fsuview [ARCHIVE]\n"
    "Shows the unit images of a Quillmarsh FSU archive (UNITS.FSU). Start it in the folder\n"
    "that holds config.ini; ARCHIVE is opened after start-up, in place of auto_open.\n"
    "  --choose-common  when config.ini names no COMMON.FS that exists, ask for the game's\n"
    "                   COMMON.FS and store it there; start-up messages name config.ini by its\n"
    "                   full path (the installed fsuview command starts the viewer so)\n"
    "  --list-commands  the commands of the menus, one a line (\"File > Export images\")\n"
    "  --help           this text\n"
    "  --version        the program's version\n";

const char* const no_display_message = "fsuview: no display; set DISPLAY or run under xvfb-run\n";

CommandLine CommandLine::parse(const std::vector<std::string>& words) {
    CommandLine line;
    bool options = true;
    for (const std::string& word : words) {
        if (options && word == "--") {
            // From here each word is a name, so a second "--" would be taken as the archive.
            options = false;
        } else if (options && (word == "--help" || word == "-h")) {
            return {help, {}, {}};
        } else if (options && word == "--version") {
            return {version, {}, {}};
        } else if (options && word == "--list-commands") {
            return {list_commands, {}, {}};
        } else if (options && word == "--choose-common") {
            line.choose_common = true;
        } else if (options && word.size() > 1 && word[0] == '-') {
            // A lone "-" fails the size test above and goes on as an archive name.
            return {usage_error, {}, "unknown option " + word + " (see fsuview --help)"};
        } else if (!line.path.empty()) {
            return {usage_error, {}, "one archive at most (see fsuview --help)"};
        } else if (word.empty()) {
            return {usage_error, {}, "an empty archive name (see fsuview --help)"};
        } else {
            line.path = word;
        }
    }
    return line;
}

bool has_display() {
    // QT_QPA_PLATFORM counts too, so a platform that needs no display server, such as offscreen,
    // is let through.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}
