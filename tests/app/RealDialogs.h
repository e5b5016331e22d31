// RealDialogs: a Ui whose file dialogs are the program's own (QtUi: Qt's non-native QFileDialog)
// while message boxes stay scripted, and a driver that works the next file dialog as a person
// does: its file-type combo and name field through QTest, then Save or Open.
#pragma once

#include "QtUi.h"
#include "ScriptedUi.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

class RealDialogUi : public ScriptedUi {
public:
    bool run_file_dialog(QWidget* owner, FileDialog& dialog) override {
        asked.push_back({Asked::dialog, dialog.file_name, {}, {}, {}, owner});
        return QtUi().run_file_dialog(owner, dialog);
    }
};

// What a person sees in the dialog's fields.
struct DialogFields {
    QFileDialog* dialog = nullptr;
    QComboBox* types = nullptr;
    QLineEdit* name = nullptr;
};

// Runs `drive` on the next file dialog once it is open and modal (from the event loop, as the
// dialog's own exec runs it); `drive` ends by accepting or rejecting it.
inline void when_file_dialog(std::function<void(DialogFields&)> drive) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        DialogFields fields{dialog, dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")),
                            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))};
        drive(fields);
    });
    poll->start();
}

// Runs `drive` on the next modal dialog of type T once it is open, as when_file_dialog does.
template <class T> void when_modal(std::function<void(T&)> drive) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        drive(*dialog);
    });
    poll->start();
}

// Chooses type `index` in the combo with the keyboard, as a person does.
inline void choose_type(DialogFields& f, int index) {
    f.types->setFocus();
    while (f.types->currentIndex() < index)
        QTest::keyClick(f.types, Qt::Key_Down);
    while (f.types->currentIndex() > index)
        QTest::keyClick(f.types, Qt::Key_Up);
}

// Types `name` into the name field over what it holds and presses Enter (Save or Open).
inline void type_name_and_accept(DialogFields& f, const QString& name) {
    f.name->setFocus();
    f.name->selectAll();
    QTest::keyClicks(f.name, name);
    QTest::keyClick(f.name, Qt::Key_Return);
}
