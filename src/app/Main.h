// TMForm: the main window (instance MForm). Its controls under their own names, its fields, the
// start-up sequence when it is first shown, the write-back of config.ini when it closes, and the
// event handlers of its menu and controls.
// The logic of browsing and export lives in the session; the window holds the controls and
// forwards. May touch: the core (session, archives, imaging, platform), Qt, and the person only
// through Ui.
#pragma once

#include "FileDialog.h"
#include "Held.h"
#include "KeptPath.h"
#include "Session.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>

class AnimationSave;
class Anchors;
class SheetExport;
class FSUarchive;
class ListBox;
class PictureBox;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class GroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QSlider;
class StatusBar;
class TIniFile;
class Ui;
class WindowExtras;

class TMForm : public QMainWindow {
    Q_OBJECT

public:
    // The window's client area below the menu and its smallest outer size, as the layout gives
    // them; a 4-pixel frame and a 23-pixel title bar stand between the two.
    static constexpr int client_width = 492;
    static constexpr int client_height = 554;
    static constexpr int min_outer_width = 500;
    static constexpr int min_outer_height = 500;
    static constexpr int frame_border = 4;
    static constexpr int frame_caption = 23;

    explicit TMForm(Ui& ui, QWidget* parent = nullptr);
    ~TMForm() override;

    Ui& ui() const { return ui_; }

    // The palette, the archive, the display settings and the export; it owns what the fields
    // below show.
    Session session;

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

    // Controls.
    QWidget* Client;
    QFrame* Bevel1;
    GroupBox* GroupBox1;
    ListBox* LBfsu;
    GroupBox* GBimg;
    PictureBox* img;
    GroupBox* GroupBox3;
    QLabel* LblGma;
    QSlider* TBgma;
    QCheckBox* CBzoom;
    GroupBox* GroupBox2;
    QLabel* Label1;
    QLabel* LblLev1;
    QLabel* LblLev2;
    QComboBox* CBgrp;
    QSlider* TBlev1;
    QSlider* TBlev2;
    StatusBar* SB;
    QMenuBar* MM;
    QMenu* File1;
    QMenu* Help1;
    QAction* MMopen;
    QAction* MMexp;
    QAction* MMsheet;
    QAction* MManim;
    QAction* N1;
    QAction* MMexit;
    QAction* MMhelp;
    QAction* MMabout;
    QList<QIcon> ImageList1;
    FileDialog OD1;
    FileDialog SD1;

    // What the window offers beyond the classic window (View menu, recent files, drop, ...).
    WindowExtras* extras;

    // The gamma a bar position stands for, and its label text in the user's locale.
    static double gamma_of(int position) { return DisplaySettings::gamma_of(position); }
    static QString gamma_label(double gamma);
    // The user's decimal separator as one character ('.' where the locale's is not one byte).
    static char decimal_separator();

public slots:
    // Start-up at the window's first show, and the write-back on close.
    void FormShow();
    void FormClose();
    void FormResize();

    void MMopenClick();
    void MMexpClick();
    void MMsheetClick();
    void MManimClick();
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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Lets the menu's shortcuts pass a control that would take their keys for itself.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void build_menu();
    void error_box(const QString& text);
    // CBgrp's selection: the item its field names (0 "Unit in movement", 1 "Unit stands").
    int group_selection() const;
    // The bars' ranges, then both positions 0; each change may redraw at once.
    void set_bars(BarRanges ranges);
    // The controls as a start without an archive leaves them: empty picture, the item panels'
    // first texts, the bars at 0 and idle. After an open that failed.
    void show_no_archive();
    // Closes the window at a stop of start-up.
    void stop();

    Ui& ui_;
    Anchors* anchors_;
    std::unique_ptr<SheetExport> sheet_export_;
    std::unique_ptr<AnimationSave> anim_save_;
    bool shown_ = false;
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
    // Opens a path as the file system's bytes (command line, drop, recent files) as the dialog
    // does.
    friend class WindowExtras;
};

extern TMForm* MForm;
