// WindowExtras: what the main window offers beyond the classic window, kept apart from it: the
// Edit menu (find an item, copy the image), the View menu with playback, view scale, centring and
// checkerboard, the pixel tooltip, the all-images and palette windows, File > Compare with..., Open
// recent, opening by drop and from the command line, Ctrl+Q, label buddies and accessible names.
// With none of it used the window looks and behaves as before. The window calls in at a few points:
// construction, the end of start-up, a successful open and the close. Settings of its own live in
// config.ini's [VIEW] and [RECENT] sections; a key is written only when its value has changed, so a
// config.ini of a run without them stays as it was. May touch: the main window's controls and
// fields, the core (read only), config.ini, and Qt.
#pragma once

#include "ViewSettings.h"

#include <QObject>

class QWidget;
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

class AllImagesWindow;
class ApplyMod;
class CompareWindow;
class DropOpen;
class EditMenu;
class ExportAll;
class QAction;
class FindBox;
class PaletteWindow;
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
    // "Copy image": the shown image as the PNG export draws it onto the clipboard; status panel
    // 2 says so.
    void copy_shown_image();

    ViewMenu& view_menu() const { return *view_menu_; }
    EditMenu& edit_menu() const { return *edit_menu_; }
    FindBox& find_box() const { return *find_box_; }
    PictureView& view() const { return *view_; }
    Playback& playback() const { return *playback_; }
    PixelTooltip& pixel_tooltip() const { return *tooltip_; }
    RecentFiles& recent() const { return *recent_; }
    // The all-images window, made on first use.
    AllImagesWindow& all_images();
    bool has_all_images() const { return all_images_ != nullptr; }
    // "File > Export all items...".
    QAction* export_all_action() const { return export_all_action_; }
    void export_all();
    // The palette window, made on first use.
    PaletteWindow& palette_window();

    // A window's place as [VIEW] keeps it (its client area), and back: restored only when it
    // lies wholly on a screen; false (nothing changed) otherwise.
    static WindowPlace place_of(const QWidget& window);
    static bool restore_place(QWidget& window, const WindowPlace& place);

    // "File > Compare with...": asks for a second archive and shows it beside the shown one.
    QAction* compare_action() const { return compare_action_; }
    void compare_with();
    QAction* apply_mod_action() const { return apply_mod_action_; }
    // "File > Apply mod...": a patch applied to the open archive, written where the person says,
    // and the result opened.
    void apply_mod();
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
    EditMenu* edit_menu_;
    FindBox* find_box_;
    PictureView* view_;
    Playback* playback_;
    PixelTooltip* tooltip_;
    RecentFiles* recent_;
    DropOpen* drop_;
    AllImagesWindow* all_images_ = nullptr;
    PaletteWindow* palette_ = nullptr;
    QAction* export_all_action_;
    std::unique_ptr<ExportAll> export_all_;
    std::string archive_path_; // of the archive open, as the file system's bytes
    QAction* compare_action_;
    QAction* apply_mod_action_;
    std::unique_ptr<ApplyMod> apply_mod_;
    CompareWindow* compare_ = nullptr;
    std::string start_path_;
    bool started_ = false;
    // Whether the main window was moved or resized after start-up (its place is written then).
    bool watch_place_ = false;
    bool moved_ = false;
    // The main window's place a move is told by (the one restored or its first painted one);
    // unknown until then, when any move or resize counts.
    WindowPlace settled_;
    // [VIEW] as read, so that only changes are written back.
    ViewSettings read_view_;
    // What the picture showed at its last repaint (archive, item, image, gamma, zoom): status
    // panel 2's texts belong to it. "Image copied" goes when any of it changes, the texts of an
    // export when the item or archive does.
    std::tuple<const void*, int, int32_t, int, bool> shown_state_{};
    // An image drawn without a bar position, and whether its own repaint is running.
    int32_t override_ = -1;
    bool drawing_override_ = false;
};
