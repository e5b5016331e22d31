// CommandLine: what the program is asked on its command line (an archive to open, --help,
// --version, --choose-common) and whether there is a display to show a window on, decided before Qt
// starts. Standard C++ only.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    enum Action { run, help, version, list_commands, usage_error };

    Action action = run;
    std::string path;           // the archive to open after start-up; empty for none
    std::string message;        // for usage_error: one line without the program's name
    bool choose_common = false; // --choose-common: the installed launcher's first-start mode

    // `words` are the arguments after the program's name.
    static CommandLine parse(const std::vector<std::string>& words);
};

extern const char* const fsuview_help;
extern const char* const no_display_message;

// A display server or a Qt platform is named in the environment: DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM, each set and not empty.
bool has_display();
