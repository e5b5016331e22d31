// The program entry: the command line (an archive, --help, --version, --list-commands) and the
// display are looked at before Qt starts; then the application object with its title, the
// windows (the composition root, Windows, makes the main window and the rest) and then the About
// box, the message loop; exit code 0 however the window's run ends.
#include "About.h"
#include "Application.h"
#include "CommandLine.h"
#include "Look.h"
#include "Main.h"
#include "MenuList.h"
#include "QtUi.h"
#include "Windows.h"

#include <cstdio>
#include <string>
#include <vector>

// FSU_APP_ID and FSU_VERSION come from cmake/Install.cmake.
int main(int argc, char** argv) {
    const CommandLine line = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
    case CommandLine::help:
        std::fputs(fsuview_help, stdout);
        return 0;
    case CommandLine::version:
        std::fputs("fsuview " FSU_VERSION "\n", stdout);
        return 0;
    case CommandLine::usage_error:
        std::fprintf(stderr, "fsuview: %s\n", line.message.c_str());
        return 1;
    case CommandLine::run:
    case CommandLine::list_commands:
        break;
    }
    // Qt would abort with a message about platform plugins.
    if (!has_display()) {
        std::fputs(no_display_message, stderr);
        return 1;
    }

    // The desktop entry's name: Wayland and task bars find the icon and entry by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(FSU_APP_ID));
    QtUi ui;
    TApplication app(argc, argv, ui);
    app.setApplicationVersion(QStringLiteral(FSU_VERSION));
    if (line.action == CommandLine::list_commands) {
        const Windows windows(ui);
        for (const QString& command : menu_commands(*windows.main().MM))
            std::printf("%s\n", command.toUtf8().constData());
        return 0;
    }
    try {
        app.SetTitle(QStringLiteral("Quillmarsh UNITS.FSU viewer"));
        apply_look();
        Windows windows(ui);
        MForm = &windows.main();
        AForm = new TAForm(MForm); // owned by the main window
        windows.set_start_path(line.path);
        MForm->choose_common = line.choose_common;
        MForm->show();
        app.exec();
    } catch (...) {
        app.ShowCurrentException();
    }
    AForm = nullptr;
    MForm = nullptr;
    return 0;
}
