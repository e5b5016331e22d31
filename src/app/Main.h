// TMForm: the main window (instance MForm). Its controls under their own names, its fields, the
// start-up sequence when it is first shown, the write-back of config.ini when it closes, and the
// event handlers of its menu and controls. Each browsing handler makes its change on the
// ViewState; the controls, the picture and the item list are then set from the state, as one of
// its observers. The composition root (Windows) makes it and adds what lies beyond the classic
// window. May touch: the core (session, view state, archives, imaging, platform), its own
// controls, the commands' dialogs, FormHooks, Qt, and the person only through Ui.
#pragma once

#include "FileDialog.h"
#include "Held.h"
#include "KeptPath.h"
#include "MainControls.h"
#include "MainLayout.h"
#include "Session.h"
#include "ViewState.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>

class AnimationSave;
class Anchors;
class ApplyMod;
class ExportAll;
class FormHooks;
class SheetExport;
class FSUarchive;
class TIniFile;
class Ui;

class TMForm : public QMainWindow, public MainControls, public ViewObserver {
    Q_OBJECT

public:
    // Over `session` and the view state made over it, which it observes from now on.
    TMForm(Ui& ui, Session& session, ViewState& state, QWidget* parent = nullptr);
    ~TMForm() override;

    Ui& ui() const { return ui_; }

    // The palette, the archive, the display settings and the export; it owns what the fields
    // below show. What is shown of them is the state's.
    Session& session;
    ViewState& state;

    // Fields, in the order the window keeps them.
    Held<FSUarchive> fsu{session.archive_holder()};
    Held<UnitsPal> pal{session.palette_holder()};
    std::unique_ptr<TIniFile> ini;
    std::string common_path; // UTF-8
    uint8_t& background = session.settings.background;
    uint8_t& shadow = session.settings.shadow;
    int32_t auto_open = 0;
    std::string help_path; // UTF-8
    // The first-start mode of the installed launcher (--choose-common): a config.ini naming no
    // COMMON.FS that exists makes start-up ask for one and store it, and the start-up messages
    // name config.ini by its full path, since the person never chose its folder.
    bool choose_common = false;
    // The archive named on the command line (its bytes), opened after start-up in place of
    // auto_open.
    std::string start_path;
    // Told at the end of a start-up that got the palette and at the close; none by default.
    FormHooks* hooks = nullptr;

    FileDialog OD1;
    FileDialog SD1;

    // The gamma a bar position stands for, and its label text in the user's locale.
    static double gamma_of(int position) { return DisplaySettings::gamma_of(position); }
    static QString gamma_label(double gamma) { return MainLayout::gamma_label(gamma); }
    // The user's decimal separator as one character ('.' where the locale's is not one byte).
    static char decimal_separator() { return MainLayout::decimal_separator(); }

public slots:
    // Start-up at the window's first show, and the write-back on close.
    void FormShow();
    void FormClose();
    void FormResize();

    void MMopenClick();
    void MMexpClick();
    void MMsheetClick();
    void MManimClick();
    void MMexpAllClick();
    void MMapplyModClick();
    void MMexitClick();
    void MMhelpClick();
    void MMaboutClick();

    void LBfsuClick();
    void CBgrpChange();
    void TBlev1Change();
    void TBlev2Change();
    void TBgmaChange();
    void CBzoomClick();
    void SBResize();

public:
    // The Open command on `path` (the file system's bytes) without its dialog, as the auto-open
    // runs it; the open dialog is left holding it, as if it had been chosen there.
    void open_path(const std::string& path);
    // "Only the colours each file uses": Export all items offers it next.
    void set_palette_used(bool used);
    // The open dialog, which "Compare with" takes its filter from.
    const FileDialog& open_dialog() const { return OD1; }

    void changed(const ViewState& state, Parts parts) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Lets the menu's shortcuts pass a control that would take their keys for itself.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The menu's items and the controls' events to the handlers.
    void connect_handlers();
    void error_box(const QString& text);
    // CBgrp's selection: the item its field names (0 "Unit in movement", 1 "Unit stands").
    int group_selection() const;
    // The bars' ranges and positions as the state holds them.
    void set_bars();
    // The picture drawn anew from the state's image (the classic window's one redraw).
    void redraw();
    // The picture emptied, as at a start without an archive.
    void clear_picture();
    // Closes the window at a stop of start-up.
    void stop();

    Ui& ui_;
    Anchors* anchors_;
    std::unique_ptr<SheetExport> sheet_export_;
    std::unique_ptr<AnimationSave> anim_save_;
    std::unique_ptr<ExportAll> export_all_;
    std::unique_ptr<ApplyMod> apply_mod_;
    bool shown_ = false;
    // Set while the controls are set from the state: the signals that raises are not changes.
    bool following_ = false;
    // How many of the keys the close handler writes (last_path, export_path, gamma, zoom, in
    // that order) start-up has read so far; only those are written back.
    int settings_read_ = 0;
    // Each of those keys as it was stored when read, and as this viewer would write it back
    // then: a key the viewer left alone whose stored text has changed since (another viewer
    // wrote it) is not written over at the close.
    struct ReadKey {
        std::string stored;
        std::string as_read;
    };
    ReadKey read_keys_[4];
    // The four keys' texts as the close would write them now, in that order.
    std::string closing_text(int key) const;
    void note_read(int key, const char* section, const char* name);
    // last_path and export_path as their bytes, beside what OD1 and SD1 show of them.
    KeptPath last_path_;
    KeptPath export_path_;
};

extern TMForm* MForm;
