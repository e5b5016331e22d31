// RealDialogs: a Ui whose file dialogs are the program's own (QtUi: Qt's non-native QFileDialog)
// while message boxes stay scripted, and a driver that works the next file dialog as a person
// does: its file-type combo and name field through QTest, then Save or Open.
#pragma once

#include "AppTest.h"
#include "QtUi.h"
#include "ScriptedUi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// Qt's own file dialog as the program shows it, for ScriptedUi::real_dialog.
inline bool qt_file_dialog(QWidget* owner, FileDialog& dialog) {
    return QtUi().run_file_dialog(owner, dialog);
}

class RealDialogUi : public ScriptedUi {
public:
    bool run_file_dialog(QWidget* owner, FileDialog& dialog) override {
        asked.push_back({Asked::dialog, dialog.file_name, {}, {}, {}, owner});
        return qt_file_dialog(owner, dialog);
    }
};

// The program's windows made over `real` and shown, start-up run from the event loop, with
// `archive` open when one is named.
inline TMForm& show_over(Viewer& form, RealDialogUi& real, const std::string& archive = "") {
    TApplication::instance()->set_ui(real);
    form = std::make_unique<Windows>(real);
    form->show();
    QApplication::processEvents();
    if (!archive.empty()) {
        form.windows().open_path(archive);
        EXPECT_NE(form->fsu, nullptr);
    }
    return *form;
}

// What a person sees in the dialog's fields.
struct DialogFields {
    QFileDialog* dialog = nullptr;
    QComboBox* types = nullptr;
    QLineEdit* name = nullptr;
};

// Runs `drive` on the next file dialog once it is open, modal and the active window (a person's
// keys reach only that), from the event loop as the dialog's own exec runs it; `drive` ends by
// accepting or rejecting it.
inline void when_file_dialog(std::function<void(DialogFields&)> drive) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        if (!dialog->isActiveWindow()) {
            dialog->activateWindow();
            return;
        }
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

// The view of the folder the dialog shows: its list, or its detail view.
inline QAbstractItemView* shown_view(DialogFields& f) {
    auto* list = f.dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    return list->isVisible() ? list
                             : f.dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
}

// Clicks `name` in the shown view once the dialog lists it (it reads its folder in the
// background), as a person picks a file shown there.
inline void click_listed(DialogFields& f, const QString& name) {
    QAbstractItemView* view = shown_view(f);
    for (;;) {
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex entry = view->model()->index(row, 0, root);
            if (entry.data().toString() != name) continue;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(entry).center());
            return;
        }
        QTest::qWait(1);
    }
}

// Drops `text` on the start of the name field, as a name dragged from another program is: the
// keyboard focus stays where it was.
inline void drop_on_name(DialogFields& f, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint at(2, f.name->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f.name, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f.name, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f.name, &drop);
}

// Clicks the dialog's Save (or Open) button.
inline void press_accept(DialogFields& f) {
    auto* buttons = f.dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* button = buttons->button(QDialogButtonBox::Save);
    if (!button) button = buttons->button(QDialogButtonBox::Open);
    QTest::mouseClick(button, Qt::LeftButton);
}
