// Ui: everything the windows ask of the person or the desktop goes through here: message boxes,
// the open and save dialogs, and opening a document with the desktop's program. The program uses
// QtUi; tests answer with a scripted implementation that records what was asked.
#pragma once

#include <QString>

class QWidget;
struct FileDialog;

enum class MsgIcon { error, warning, information };
enum class MsgButtons { ok, yes_no };
enum class MsgResult { ok, yes, no };

class Ui {
public:
    virtual ~Ui() = default;

    // A modal box owned by `owner`; returns the button pressed.
    virtual MsgResult message_box(QWidget* owner, const QString& text, const QString& caption,
                                  MsgIcon icon, MsgButtons buttons) = 0;

    // Shows `dialog` modally over `owner`. On acceptance it returns true and `dialog` holds the
    // chosen file name and filter; on cancel it returns false and `dialog` is unchanged.
    virtual bool run_file_dialog(QWidget* owner, FileDialog& dialog) = 0;

    // Asks the desktop to open the document at `path` with its default program; false when no
    // program could be started for it (none is set up for its type, or no opener is installed).
    virtual bool open_document(QWidget* owner, const QString& path) = 0;
};
