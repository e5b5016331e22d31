// ScriptedUi: answers what the windows ask (message boxes, file dialogs, documents) from a script
// and records every question with its caption, icon, buttons and owner.
#pragma once

#include "FileDialog.h"
#include "Ui.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct Asked {
    enum Kind { box, dialog, document };
    Kind kind;
    QString text; // the box's text, the dialog's file name on entry, the document's path
    QString caption;
    MsgIcon icon = MsgIcon::error;
    MsgButtons buttons = MsgButtons::ok;
    QWidget* owner = nullptr;
};

class ScriptedUi : public Ui {
public:
    MsgResult message_box(QWidget* owner, const QString& text, const QString& caption, MsgIcon icon,
                          MsgButtons buttons) override {
        asked.push_back({Asked::box, text, caption, icon, buttons, owner});
        if (buttons == MsgButtons::ok) return MsgResult::ok;
        if (answers.empty()) return MsgResult::no;
        const MsgResult answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Each dialog takes the next file name of `files`, or is cancelled when there is none left
    // or the entry is empty; with `real_dialog` set, that runs it instead (a test's real one).
    bool run_file_dialog(QWidget* owner, FileDialog& dialog) override {
        asked.push_back({Asked::dialog, dialog.file_name, {}, {}, {}, owner});
        if (real_dialog) return real_dialog(owner, dialog);
        if (files.empty()) return false;
        const std::optional<QString> file = files.front();
        files.pop_front();
        if (!file) return false;
        dialog.file_name = *file;
        if (!filters.empty()) {
            dialog.filter_index = filters.front();
            filters.pop_front();
        }
        return true;
    }

    bool open_document(QWidget* owner, const QString& path) override {
        asked.push_back({Asked::document, path, {}, {}, {}, owner});
        return document_opens;
    }

    // The texts of the message boxes asked so far.
    std::vector<QString> boxes() const {
        std::vector<QString> texts;
        for (const Asked& a : asked)
            if (a.kind == Asked::box) texts.push_back(a.text);
        return texts;
    }

    std::vector<Asked> asked;
    std::deque<MsgResult> answers;
    std::deque<std::optional<QString>> files;
    bool document_opens = true; // whether a program takes the documents asked for
    // The file type each accepted dialog leaves chosen; none left keeps the dialog's own.
    std::deque<int> filters;
    std::function<bool(QWidget* owner, FileDialog& dialog)> real_dialog;
};
