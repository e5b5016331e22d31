// TApplication: the application object. It carries the program's title and reports every
// exception that escapes an event handler in a message box with the exception's text (the
// standard report), after which the program goes on.
#pragma once

#include <QApplication>
#include <QString>

class Exception;
class Ui;

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv, Ui& ui);

    const QString& Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }
    Ui& ui() const { return *ui_; }
    void set_ui(Ui& ui) { ui_ = &ui; }

    // The standard report: a box with the text, captioned "Error ..." as every error box, the
    // error icon and OK.
    void ShowException(const Exception& error);
    // Reports the exception being handled: the platform's with its text, any other with an empty
    // one. Call only inside a catch block.
    void ShowCurrentException();
    // The same through the running application's report; with no application (a part used on
    // its own) the exception is thrown on. Call only inside a catch block.
    static void ReportCurrentException();

    bool notify(QObject* receiver, QEvent* event) override;

    static TApplication* instance();

private:
    Ui* ui_;
    QString title_;
};
