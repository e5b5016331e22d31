// QtUi: the program's Ui, with Qt's message boxes and file dialogs and the desktop's
// document opener.
#pragma once

#include "Ui.h"

class QtUi : public Ui {
public:
    MsgResult message_box(QWidget* owner, const QString& text, const QString& caption, MsgIcon icon,
                          MsgButtons buttons) override;
    bool run_file_dialog(QWidget* owner, FileDialog& dialog) override;
    bool open_document(QWidget* owner, const QString& path) override;
};
