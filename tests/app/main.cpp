// The test program's entry: one application object for every test, on the offscreen platform
// unless the environment names another, with the program's look.
#include "Application.h"
#include "Look.h"
#include "ScriptedUi.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ScriptedUi unused;
    TApplication app(argc, argv, unused);
    app.SetTitle(QStringLiteral("Quillmarsh UNITS.FSU viewer"));
    app.setQuitOnLastWindowClosed(false);
    apply_look();
    return RUN_ALL_TESTS();
}
