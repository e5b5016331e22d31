// The program entry: the application object with its title, the main window and then the About
// box, the message loop; exit code 0 however it ends.
#include "About.h"
#include "Application.h"
#include "Look.h"
#include "Main.h"
#include "QtUi.h"

// FSU_APP_ID and FSU_VERSION come from cmake/Install.cmake.
int main(int argc, char** argv) {
    // The desktop entry's name: Wayland and task bars find the icon and entry by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(FSU_APP_ID));
    QtUi ui;
    TApplication app(argc, argv, ui);
    app.setApplicationVersion(QStringLiteral(FSU_VERSION));
    try {
        app.SetTitle(QStringLiteral("Quillmarsh UNITS.FSU viewer"));
        apply_look();
        TMForm main_form(ui);
        MForm = &main_form;
        AForm = new TAForm(MForm); // owned by the main window
        MForm->show();
        app.exec();
    } catch (...) {
        app.ShowCurrentException();
    }
    AForm = nullptr;
    MForm = nullptr;
    return 0;
}
