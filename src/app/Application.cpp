// TApplication: the report of escaped exceptions, owned by the active window.
#include "Application.h"

#include "Exception.h"
#include "Ui.h"

#include <QWidget>

TApplication::TApplication(int& argc, char** argv, Ui& ui) : QApplication(argc, argv), ui_(&ui) {
    setApplicationName(QStringLiteral("fsuview"));
}

TApplication* TApplication::instance() {
    // Null both with no application at all and with one of another class.
    return dynamic_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::ShowException(const Exception& error) {
    // An open modal dialog comes first, so the box belongs to the window the person is working in;
    // with no active window either, the owner is null.
    QWidget* owner = activeModalWidget();
    if (!owner) owner = activeWindow();
    // Captioned as every other error box of the program.
    ui_->message_box(owner, QString::fromStdWString(error.wide_message()),
                     QStringLiteral("Error ..."), MsgIcon::error, MsgButtons::ok);
}

void TApplication::ShowCurrentException() {
    try {
        // Thrown again only to sort it by type below; with no exception being handled, this would
        // end the program.
        throw;
    } catch (const Exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception(std::string()));
    }
}

void TApplication::ReportCurrentException() {
    TApplication* app = instance();
    if (!app) throw;
    app->ShowCurrentException();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        // The exception stops here instead of passing through Qt's event loop; false reports the
        // event as not handled.
        return false;
    }
}
