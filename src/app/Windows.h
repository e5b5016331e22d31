// Windows: the composition root of the desktop program. It owns the session and the one view
// state over it, makes the main window and everything beyond the classic window (the Edit and
// View menus, Find, Open recent, drop, playback, the picture's view and pixel tooltip, the status
// panels, the all-images, palette and comparison windows), hands each the view state and what
// else it needs, and connects their commands. The pieces observe the state and never call one
// another; this is the one file that includes the windows' headers. Settings of its own live in
// config.ini's [VIEW] and [RECENT] sections; a key is written only when its value has changed.
// May touch: every window and control of src/app, the session, config.ini, and Qt.
#pragma once

#include "FormHooks.h"
#include "Session.h"
#include "ViewSettings.h"
#include "ViewState.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class AllImagesWindow;
class Comparison;
class CompareWindow;
class DropOpen;
class EditMenu;
class FindBox;
class PaletteWindow;
class PictureView;
class PixelTooltip;
class Playback;
class QAction;
class QWidget;
class RecentFiles;
class StatusPanels;
class TMForm;
class Ui;
class ViewMenu;

class Windows : public QObject, public ViewObserver, public FormHooks {
public:
    explicit Windows(Ui& ui);
    ~Windows() override;

    TMForm& main() const { return *form_; }
    ViewState& state() { return state_; }
    const ViewState& state() const { return state_; }

    // The archive named on the command line, opened after start-up in place of auto_open.
    void set_start_path(const std::string& path);
    // The Open command on `path` (the file system's bytes) without its dialog.
    void open_path(const std::string& path);
    // The image the picture shows (the state's), -1 for none.
    int32_t shown_image() const { return state_.image(); }
    void show_image(int32_t index) { state_.show_image(index); }
    // "Copy image": the shown image as the PNG export draws it onto the clipboard.
    void copy_shown_image();

    ViewMenu& view_menu() const { return *view_menu_; }
    EditMenu& edit_menu() const { return *edit_menu_; }
    FindBox& find_box() const { return *find_box_; }
    PictureView& view() const { return *view_; }
    Playback& playback() const { return *playback_; }
    PixelTooltip& pixel_tooltip() const { return *tooltip_; }
    RecentFiles& recent() const { return *recent_; }
    // The all-images and palette windows, made on first use.
    AllImagesWindow& all_images();
    bool has_all_images() const { return all_images_ != nullptr; }
    PaletteWindow& palette_window();

    QAction* export_all_action() const;
    QAction* compare_action() const;
    QAction* apply_mod_action() const;
    // "File > Compare with...": asks for a second archive and shows it beside the shown one.
    void compare_with();
    // The comparison window while the state compares, or none.
    CompareWindow* comparison() const;

    // A window's place as [VIEW] keeps it (its client area), and back: restored only when it
    // lies wholly on a screen; false (nothing changed) otherwise.
    static WindowPlace place_of(const QWidget& window);
    static bool restore_place(QWidget& window, const WindowPlace& place);

    // FormHooks: reads [VIEW] and [RECENT]; at the close stops playback, closes the windows
    // and writes what changed.
    void started(TIniFile& ini) override;
    void closing(TIniFile* ini) override;

    void changed(const ViewState& state, Parts parts) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connect_menus();
    void repainted();

    Ui& ui_;
    Session session_;
    ViewState state_;
    std::unique_ptr<TMForm> form_;
    ViewMenu* view_menu_;
    EditMenu* edit_menu_;
    FindBox* find_box_;
    PictureView* view_;
    Playback* playback_;
    PixelTooltip* tooltip_;
    RecentFiles* recent_;
    DropOpen* drop_;
    std::unique_ptr<StatusPanels> status_;
    AllImagesWindow* all_images_ = nullptr;
    PaletteWindow* palette_ = nullptr;
    QPointer<CompareWindow> compare_;
    // The diff of the comparison the state holds, shared by its window and the all-images marks.
    std::shared_ptr<Comparison> diff_;
    bool started_ = false;
    // Whether the main window was moved or resized after start-up (its place is written then).
    bool watch_place_ = false;
    bool moved_ = false;
    // The main window's place a move is told by (the one restored or its first painted one);
    // unknown until then, when any move or resize counts.
    WindowPlace settled_;
    // [VIEW] as read, so that only changes are written back.
    ViewSettings read_view_;
};
