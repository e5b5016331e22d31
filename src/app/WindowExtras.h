// WindowExtras: what the main window offers beyond its original design, kept apart from it: the
// View menu with playback, view scale, centring and checkerboard, the pixel tooltip, the
// all-images window, File > Compare with..., Open recent, opening by drop and from the command
// line, Ctrl+Q, label buddies and accessible names. With none of it used the window looks and
// behaves as before. The window calls in at a few points: construction, the end of start-up, a
// successful open and the close. Settings of its own live in config.ini's [VIEW] and [RECENT]
// sections; a key is written only when its value has changed, so a config.ini of a run without them
// stays as it was. May touch: the main window's controls and fields, the core (read only),
// config.ini, and Qt.
#pragma once

#include "ViewSettings.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class AllImagesWindow;
class CompareWindow;
class DropOpen;
class PictureView;
class PixelTooltip;
class QAction;
class Playback;
class RecentFiles;
class TIniFile;
class TMForm;
class ViewMenu;

class WindowExtras : public QObject {
public:
    explicit WindowExtras(TMForm& form);
    ~WindowExtras() override;

    // The archive named on the command line, opened after start-up in place of auto_open.
    void set_start_path(const std::string& path) { start_path_ = path; }

    // Hooks of the window.
    // End of a start-up that got the palette, before the auto-open: reads [VIEW] and [RECENT].
    void started(TIniFile& ini);
    // A successful open of `path` (the file system's bytes).
    void opened(const std::string& path);
    // The close: stops playback, closes the all-images window and writes what changed.
    void closing(TIniFile* ini);

    // The Open command on `path` (the file system's bytes) without its dialog, as the auto-open
    // runs it; the open dialog is left holding it, as if it had been chosen there.
    void open_path(const std::string& path);
    // The image the picture shows: the one of the bars, or one chosen in the all-images window
    // that no bar position reaches, until the next redraw. -1 for none.
    int32_t shown_image() const;
    // Shows image `index` of the item: through the group and bars when a position reaches it,
    // else drawn directly with its name in status panel 4.
    void show_image(int32_t index);

    ViewMenu& view_menu() const { return *view_menu_; }
    PictureView& view() const { return *view_; }
    Playback& playback() const { return *playback_; }
    PixelTooltip& pixel_tooltip() const { return *tooltip_; }
    RecentFiles& recent() const { return *recent_; }
    // The all-images window, made on first use.
    AllImagesWindow& all_images();
    bool has_all_images() const { return all_images_ != nullptr; }

    // "File > Compare with...": asks for a second archive and shows it beside the shown one.
    QAction* compare_action() const { return compare_action_; }
    void compare_with();
    // The comparison open, or none.
    CompareWindow* comparison() const { return compare_; }
    // Its window was closed: it goes, and the all-images window forgets its marks.
    void comparison_closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connect_menu();
    void repainted();
    void follow_view();
    void follow_playback();

    TMForm& form_;
    ViewMenu* view_menu_;
    PictureView* view_;
    Playback* playback_;
    PixelTooltip* tooltip_;
    RecentFiles* recent_;
    DropOpen* drop_;
    AllImagesWindow* all_images_ = nullptr;
    QAction* compare_action_;
    CompareWindow* compare_ = nullptr;
    // The archive the window shows (the file system's bytes), as last opened.
    std::string archive_path_;
    std::string start_path_;
    bool started_ = false;
    // [VIEW] as read, so that only changes are written back.
    ViewSettings read_view_;
    // An image drawn without a bar position, and whether its own repaint is running.
    int32_t override_ = -1;
    bool drawing_override_ = false;
};
