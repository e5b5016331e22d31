// WindowExtras: the pieces are made here and wired to the window's controls; every change of the
// bars, group or item still runs through the window's own handlers.
#include "WindowExtras.h"

#include "AllImagesWindow.h"
#include "ApplyMod.h"
#include "BarMapping.h"
#include "CompareWindow.h"
#include "DisplaySettings.h"
#include "DropOpen.h"
#include "EditMenu.h"
#include "Exception.h"
#include "ExportAll.h"
#include "FSUarchive.h"
#include "FileDialog.h"
#include "FindBox.h"
#include "ImageCopy.h"
#include "KeptPath.h"
#include "ListBox.h"
#include "Main.h"
#include "PaletteWindow.h"
#include "PictureBox.h"
#include "PictureView.h"
#include "PixelTooltip.h"
#include "Playback.h"
#include "RecentFiles.h"
#include "StatusBar.h"
#include "TIniFile.h"
#include "Text.h"
#include "Ui.h"
#include "ViewMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>

#include <filesystem>
#include <optional>

namespace {

// The group the bars show, as the redraw takes it.
int group_of(const TMForm& form) {
    // The field's text is looked up, not its current index, and case does not matter. Only a match
    // on row 0 means moving; another row, or text found in no row (-1), gives standing.
    return form.CBgrp->findText(form.CBgrp->currentText(), Qt::MatchFixedString) == 0
               ? group_moving
               : group_standing;
}

} // namespace

// Makes the pieces first and wires them afterwards. The callbacks read the form's members when
// they are called, not now, so an archive opened later is seen without new wiring. The follow
// calls at the end bring the menu and the picture to the pieces' starting values, which no change
// has reported yet. The form is the parent, so this object goes with it.
WindowExtras::WindowExtras(TMForm& form) : QObject(&form), form_(form) {
    setObjectName(QStringLiteral("extras"));
    view_menu_ = new ViewMenu(*form.MM, form.Help1);
    // The Edit menu is placed by the View menu, which must therefore exist already.
    edit_menu_ = new EditMenu(*form.MM, view_menu_->menu);
    find_box_ = new FindBox(*form.LBfsu);
    recent_ = new RecentFiles(*form.File1, form.MMexp, form.ui(), &form);
    recent_->open = [this](const std::string& path) { open_path(path); };
    export_all_action_ = new QAction(QStringLiteral("Export a&ll items..."), &form);
    export_all_action_->setObjectName(QStringLiteral("MMexpAll"));
    // Each of the three new items goes in directly before N1, so they stand in the order they are
    // inserted: Export all items, Compare with, Apply mod.
    form.File1->insertAction(form.N1, export_all_action_);
    export_all_ = std::make_unique<ExportAll>();
    compare_action_ = new QAction(QStringLiteral("&Compare with..."), form.File1);
    compare_action_->setObjectName(QStringLiteral("MMcompare"));
    form.File1->insertAction(form.N1, compare_action_);
    apply_mod_action_ = new QAction(QStringLiteral("&Apply mod..."), form.File1);
    apply_mod_action_->setObjectName(QStringLiteral("MMapplyMod"));
    form.File1->insertAction(form.N1, apply_mod_action_);
    apply_mod_ = std::make_unique<ApplyMod>();
    form.MMexit->setShortcuts(
        {QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_Q)});
    // A menu shows only an item's first shortcut; Ctrl+Q is the one a person looks for here.
    form.MMexit->setText(form.MMexit->text() + QStringLiteral("\tCtrl+Q"));

    view_ = new PictureView(*form.img);
    view_->frame = [this] {
        PictureView::Frame frame;
        const FSUarchive* fsu = form_.fsu;
        if (!fsu || fsu->image_count == 0) return frame;
        const int64_t scale = form_.CBzoom->isChecked() ? 2 : 1;
        // Widened before the subtraction, so bounds far apart cannot overflow an int. With x_min
        // -40 and x_max 60 the frame is 100 wide, or 200 with Zoom.
        const int64_t width = (int64_t(fsu->x_max) - fsu->x_min) * scale;
        const int64_t height = (int64_t(fsu->y_max) - fsu->y_min) * scale;
        // A side of zero or less, or of 1048576 (1 << 20) or more, leaves the size unset, while
        // the background is still passed on. The limit also keeps the casts to int exact.
        if (width > 0 && height > 0 && width < 1 << 20 && height < 1 << 20)
            frame.size = QSize(int(width), int(height));
        frame.background = form_.background;
        return frame;
    };
    tooltip_ = new PixelTooltip(*form.img, *view_);
    tooltip_->shown = [this] {
        PixelTooltip::Shown shown;
        shown.fsu = form_.fsu;
        shown.image = shown_image();
        shown.zoom = form_.CBzoom->isChecked() ? 2 : 1;
        // The form's background index is passed only with the checkerboard on, when the picture is
        // drawn with another index in its place; otherwise -1.
        shown.background = view_->checker() ? form_.background : -1;
        return shown;
    };
    playback_ = new Playback(*form.TBlev2, this);
    playback_->has_item = [this] { return form_.fsu && form_.fsu->image_count > 0; };
    drop_ = new DropOpen(form);
    // Qt's text becomes the file system's bytes here, the form in which open_path() takes a path.
    drop_->open = [this](const QString& path) { open_path(QFile::encodeName(path).toStdString()); };

    // The picture takes the focus when clicked and by Tab (after the list), so that Space can
    // play from it and a keyboard reaches its scroll bars.
    form.installEventFilter(this);
    // Watched for its first paint, at which eventFilter() records where the window settled.
    form.Client->installEventFilter(this);
    form.img->setFocusPolicy(Qt::StrongFocus);
    // Keys of these controls pass through eventFilter() first: Ctrl+C for all of them, Space only
    // for the picture and the three bars. The list, the group field and the zoom box keep their
    // own use of Space.
    for (QWidget* control : {static_cast<QWidget*>(form.img), static_cast<QWidget*>(form.TBlev1),
                             static_cast<QWidget*>(form.TBlev2), static_cast<QWidget*>(form.TBgma),
                             static_cast<QWidget*>(form.LBfsu), static_cast<QWidget*>(form.CBgrp),
                             static_cast<QWidget*>(form.CBzoom)})
        control->installEventFilter(this);

    // Each bar is announced by its own label, not by its group's title.
    form.LblGma->setBuddy(form.TBgma);
    form.Label1->setBuddy(form.CBgrp);
    form.LblLev1->setBuddy(form.TBlev1);
    form.LblLev2->setBuddy(form.TBlev2);
    form.img->setAccessibleName(QStringLiteral("image"));
    form.img->on_repaint = [this] { repainted(); };

    connect_menu();
    follow_view();
    follow_playback();
}

// Defined here, where ExportAll and ApplyMod are complete types, as deleting them through their
// owning pointers requires.
WindowExtras::~WindowExtras() = default;

// Needs the menus, the find box, the view and the playback to exist. The actions lead to the
// pieces, and the two on_change callbacks at the end lead back from the pieces to the menu.
void WindowExtras::connect_menu() {
    ViewMenu& m = *view_menu_;
    connect(m.all_images, &QAction::triggered, this, [this] {
        // all_images() makes the window at first use. Raising and activating matter when it is
        // already open behind another window, where show() alone would change nothing.
        AllImagesWindow& window = all_images();
        window.show();
        window.raise();
        window.activateWindow();
    });
    connect(export_all_action_, &QAction::triggered, this, [this] { export_all(); });
    connect(edit_menu_->find, &QAction::triggered, this, [this] { find_box_->open(); });
    connect(edit_menu_->copy_image, &QAction::triggered, this, [this] { copy_shown_image(); });
    connect(m.palette, &QAction::triggered, this, [this] {
        PaletteWindow& window = palette_window();
        window.show();
        window.raise();
        window.activateWindow();
    });
    connect(compare_action_, &QAction::triggered, this, [this] { compare_with(); });
    connect(apply_mod_action_, &QAction::triggered, this, [this] { apply_mod(); });
    connect(m.play, &QAction::triggered, this, [this] { playback_->toggle(); });
    connect(m.speed_items, &QActionGroup::triggered, this,
            [this](QAction* action) { playback_->set_speed(action->data().toInt()); });
    connect(m.scale_up, &QAction::triggered, this,
            [this] { view_->set_scale(view_->scale() + 1); });
    connect(m.scale_down, &QAction::triggered, this,
            [this] { view_->set_scale(view_->scale() - 1); });
    connect(m.scale_reset, &QAction::triggered, this, [this] { view_->set_scale(1); });
    connect(m.scale_items, &QActionGroup::triggered, this,
            [this](QAction* action) { view_->set_scale(action->data().toInt()); });
    connect(m.centre, &QAction::toggled, this, [this](bool on) { view_->set_centred(on); });
    connect(m.checker, &QAction::toggled, this, [this](bool on) { view_->set_checker(on); });
    // One rule for every export and the copy: the session's; Export all items offers it next.
    connect(edit_menu_->palette_used, &QAction::toggled, this, [this](bool on) {
        // Toggled also fires for the setChecked() in started(), and that is how the palette choice
        // read from the ini file reaches the session and the export.
        form_.session.palette_choice = on ? PaletteChoice::used : PaletteChoice::full;
        export_all_->palette_used = on;
    });
    playback_->on_change = [this] { follow_playback(); };
    // This does not run in circles: follow_view() may tick centre or checker and so call the view
    // again, but with the value the view already has, and an unchanged tick emits nothing.
    view_->on_change = [this] { follow_view(); };
}

// Carries the view's state to the menu, the session and the picture. The session's checkerboard
// setting is stored before TBlev2Change(), so that the redraw finds the new value. The redraw runs
// only when the transparent index changes, so a new scale or centring alone does not cause one.
void WindowExtras::follow_view() {
    view_menu_->show_scale(view_->scale());
    view_menu_->centre->setChecked(view_->centred());
    view_menu_->scale_up->setEnabled(view_->scale() < PictureView::max_scale);
    view_menu_->scale_down->setEnabled(view_->scale() > PictureView::min_scale);
    form_.session.settings.checkerboard = view_->checker();
    const int transparent = view_->checker() ? DisplaySettings::checker_index : -1;
    view_menu_->checker->setChecked(view_->checker());
    if (form_.img->transparent_index() != transparent) {
        form_.img->set_transparent_index(transparent);
        // Drawn anew with the background index the checkerboard replaces, or with the real one.
        form_.TBlev2Change();
    }
}

void WindowExtras::follow_playback() {
    // setChecked() does not emit triggered, so showing the state cannot toggle playback again.
    view_menu_->play->setChecked(playback_->playing());
    view_menu_->show_speed(playback_->speed());
}

// Called through the picture's on_repaint, this lets everything that depends on the image shown
// catch up: the override, the status message, the view's layout, the accessible name and the
// secondary windows that exist.
void WindowExtras::repainted() {
    // A repaint that show_image() did not ask for ends the image it had put in place of the bars'
    // one. This has to come before shown_image() is called below, which would otherwise still
    // return the old override.
    if (!drawing_override_) override_ = -1;
    // The archive's address serves only to tell one archive from another and is not followed
    // through this tuple.
    const auto state = std::make_tuple(static_cast<const void*>(form_.fsu),
                                       form_.fsu ? form_.LBfsu->currentRow() : -1, shown_image(),
                                       form_.TBgma->value(), form_.CBzoom->isChecked());
    if (state != shown_state_) {
        const bool other_item = std::get<0>(state) != std::get<0>(shown_state_) ||
                                std::get<1>(state) != std::get<1>(shown_state_);
        // Another archive or row clears whatever message stands there. A change of image, gamma or
        // zoom clears only the copy message, so " Export done!" outlasts a step of a bar. The text
        // compared must match the one in copy_shown_image(), leading space included.
        const QString said = form_.SB->panel(2).text;
        if (!said.isEmpty() && (other_item || said == QStringLiteral(" Image copied")))
            form_.SB->set_text(2, QString());
        shown_state_ = state;
    }
    // Off (a frame that fits, at 1x, plainly drawn), the view has no scroll bars to follow the
    // frame; this runs on every step of a bar.
    if (view_->active()) view_->layout();
    const int32_t index = shown_image();
    const FSUimage* image = nullptr;
    if (form_.fsu && form_.fsu->get_image(index, &image) == 0) {
        const QString name = QStringLiteral("image ") + QString::fromStdWString(widen(image->name));
        if (form_.img->accessibleName() != name) form_.img->setAccessibleName(name);
    }
    if (compare_) compare_->follow();
    if (all_images_) all_images_->follow();
    if (palette_) palette_->follow();
}

// Hands the settings read from the ini file to the pieces through the same setters the menu uses.
// read_view_ stays as the record of what the file held: closing() falls back on its window places
// and passes it on when writing. started_ is what permits closing() to write at all.
void WindowExtras::started(TIniFile& ini) {
    started_ = true;
    read_view_ = ViewSettings::read(ini);
    playback_->set_speed(read_view_.speed);
    view_->set_scale(read_view_.scale);
    view_->set_centred(read_view_.centre);
    view_->set_checker(read_view_.checkerboard);
    edit_menu_->palette_used->setChecked(read_view_.palette_used);
    // The place to tell a move by: the one restored, or else the one the window manager gave
    // the window, seen at its first paint.
    if (restore_place(form_, read_view_.window)) settled_ = read_view_.window;
    // From here on eventFilter() notes moves and resizes, and the first paint if no place was
    // restored.
    watch_place_ = true;
    recent_->read(ini);
    if (!start_path_.empty()) {
        // This overload reports failure through the error code instead of throwing; the path is
        // then used as it was given.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(start_path_, error);
        form_.last_path_ = KeptPath(error ? start_path_ : absolute.string());
        form_.OD1.file_name = form_.last_path_.shown;
        // Only prepares the opening: unlike open_path(), this does not trigger MMopen.
        form_.auto_open = 1;
    }
}

void WindowExtras::export_all() {
    if (!form_.fsu) return;
    std::vector<std::string> names;
    // Collected in row order, so names[i] belongs to row i of the list.
    for (int row = 0; row < form_.LBfsu->count(); ++row)
        names.push_back(form_.LBfsu->item(row)->text().toStdString());
    const std::string folder =
        export_all_->run(form_.ui(), &form_, form_.session, archive_path_, names,
                         form_.export_path_.resolve(form_.SD1.initial_dir));
    if (folder.empty()) return;
    // The folder written to becomes the save dialog's next start. The kept path and its shown text
    // change together, because the next export passes the shown text to resolve().
    form_.export_path_ = KeptPath(folder);
    form_.SD1.initial_dir = form_.export_path_.shown;
    form_.SB->set_text(2, QStringLiteral(" Export done!"));
}

void WindowExtras::opened(const std::string& path) {
    // Compare with, Apply mod and Export all items work from this path from now on.
    archive_path_ = path;
    recent_->add(path);
    if (find_box_->isVisible()) find_box_->close_box();
    // The comparison was of the archive shown before.
    if (compare_) compare_->close();
}

// Playback stops and the secondary windows close whether or not anything is written. With no ini
// file, or when started() never ran, it returns before writing, so the settings in the file are
// not replaced by defaults.
void WindowExtras::closing(TIniFile* ini) {
    playback_->stop();
    if (all_images_) all_images_->close();
    if (palette_) palette_->close();
    if (compare_) compare_->close();
    if (!ini || !started_) return;
    ViewSettings now;
    now.speed = playback_->speed();
    now.scale = view_->scale();
    now.centre = view_->centred();
    now.checkerboard = view_->checker();
    now.palette_used = edit_menu_->palette_used->isChecked();
    // Written once moved or resized, and only then: a window manager's placing is no move.
    const WindowPlace at = place_of(form_);
    // Settled at 100,100 with 800 by 600 and now at 150,100, the new place is written; back at
    // 100,100, the one read is kept. So a place that fitted no screen this time survives until the
    // person moves the window. Without a settled place, moved_ decides.
    now.window = (settled_.known() ? at != settled_ : moved_) ? at : read_view_.window;
    // Closed above, but the window object still exists and can be asked for its geometry. A window
    // not shown in this run keeps the place that was read.
    now.all_images =
        all_images_ && all_images_->was_shown() ? place_of(*all_images_) : read_view_.all_images;
    now.palette = palette_ && palette_->was_shown() ? place_of(*palette_) : read_view_.palette;
    now.write(*ini, read_view_);
    recent_->write(*ini);
}

// The common way in for recent files, dropped files and modded archives. trigger() runs the menu
// item's handler at once, so the path, the dialog's file name and the flag must be set before it.
void WindowExtras::open_path(const std::string& path) {
    form_.last_path_ = KeptPath(path);
    form_.OD1.file_name = form_.last_path_.shown;
    form_.auto_open = 1;
    form_.MMopen->trigger();
}

void WindowExtras::copy_shown_image() {
    if (copy_image(form_.session, shown_image()))
        form_.SB->set_text(2, QStringLiteral(" Image copied"));
}

// Gives -1 without an archive or images. An override set by show_image() goes before the bars'
// position, but only while it is in range: an override of 12 is passed over in an archive of 10
// images.
int32_t WindowExtras::shown_image() const {
    if (!form_.fsu || form_.fsu->image_count == 0) return -1;
    if (override_ >= 0 && override_ < form_.fsu->image_count) return override_;
    return form_.session.image_index(group_of(form_), form_.TBlev1->value(), form_.TBlev2->value());
}

// Shows an image in one of two ways. If the bars can reach it, they are moved there and the
// window's own handler draws it; otherwise it is drawn directly and remembered as an override. An
// index out of range changes nothing.
void WindowExtras::show_image(int32_t index) {
    FSUarchive* fsu = form_.fsu;
    if (!fsu || index < 0 || index >= fsu->image_count) return;
    const std::optional<BarPosition> at = form_.session.bar_position(index);
    if (at) {
        // The group is settled before the bars are set, since a slider clamps a value to the range
        // it has at that moment.
        if (fsu->has_stand && group_of(form_) != at->group) {
            form_.CBgrp->setCurrentIndex(at->group);
            form_.CBgrpChange();
        }
        form_.TBlev1->setValue(at->lev1);
        form_.TBlev2->setValue(at->lev2);
        form_.TBlev2Change(); // also when the bars were there already
        return;
    }
    const FSUimage* image = nullptr;
    if (fsu->get_image(index, &image) == 0)
        form_.SB->set_text(4, QString::fromStdWString(widen(image->name)));
    form_.session.draw(index, form_.img);
    // Both are set before Repaint(), which leads to repainted(): there the flag keeps the override
    // from being cleared, and shown_image() answers with this index. Once the flag is down, the
    // next repaint from elsewhere ends the override.
    override_ = index;
    drawing_override_ = true;
    form_.img->Repaint();
    drawing_override_ = false;
}

WindowPlace WindowExtras::place_of(const QWidget& window) {
    // The client area, as restore_place sets it: the frame around it is the window manager's,
    // and not known at a restore before the window is framed.
    const QRect at = window.geometry();
    return {at.x(), at.y(), at.width(), at.height()};
}

// Restores a place only if it lies wholly within one screen's available area; one that spans two
// screens is refused. With a single screen 1920 wide, a window at x 1500 and 800 wide would reach
// 2300 and is left where it is. The result tells the caller whether the place was used.
bool WindowExtras::restore_place(QWidget& window, const WindowPlace& place) {
    if (!place.known()) return false;
    const QRect wanted(place.x, place.y, place.width, place.height);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(wanted)) {
            window.setGeometry(wanted);
            return true;
        }
    return false;
}

// Made at the first call and kept. The place is restored only then, so opening the window again
// leaves it where the person last put it.
PaletteWindow& WindowExtras::palette_window() {
    if (!palette_) {
        palette_ = new PaletteWindow(form_);
        restore_place(*palette_, read_view_.palette);
    }
    palette_->follow();
    return *palette_;
}

AllImagesWindow& WindowExtras::all_images() {
    if (!all_images_) {
        all_images_ = new AllImagesWindow(form_, *this);
        // A kept place takes the place of the first placing beside the main window.
        if (restore_place(*all_images_, read_view_.all_images)) all_images_->keep_place();
        // Needed only for a new window; after that repainted() keeps it up to date.
        all_images_->follow();
    }
    return *all_images_;
}

void WindowExtras::compare_with() {
    if (!form_.fsu || archive_path_.empty()) {
        form_.ui().message_box(&form_, QStringLiteral("Open an FSU archive first."),
                               QStringLiteral("Compare with"), MsgIcon::information,
                               MsgButtons::ok);
        return;
    }
    // A dialog of its own, which borrows the open dialog's filter and starts in the archive's
    // folder, so that OD1 keeps its own file name and folder.
    FileDialog dialog(FileDialog::open, form_.OD1.filter);
    dialog.title = QStringLiteral("Compare with");
    dialog.filter_index = form_.OD1.filter_index;
    dialog.initial_dir = QFileInfo(QFile::decodeName(archive_path_.c_str())).absolutePath();
    if (!dialog.execute(form_.ui(), &form_)) return;
    const std::string path = QFile::encodeName(dialog.file_name).toStdString();
    CompareWindow* window = nullptr;
    try {
        // Made before the old window is closed, so a failure here leaves the present comparison
        // open.
        window = new CompareWindow(form_, *this, archive_path_, path);
    } catch (const Exception& error) {
        form_.ui().message_box(&form_, QString::fromStdWString(error.wide_message()),
                               QStringLiteral("Error ..."), MsgIcon::error, MsgButtons::ok);
        return;
    }
    // comparison_closed() sets compare_ to null, so the old window is closed before the new
    // pointer is stored.
    if (compare_) compare_->close();
    compare_ = window;
    compare_->setAttribute(Qt::WA_DeleteOnClose);
    compare_->follow();
    compare_->show();
    compare_->raise();
    if (all_images_) all_images_->refresh();
}

void WindowExtras::apply_mod() {
    if (!form_.fsu || archive_path_.empty()) {
        form_.ui().message_box(&form_, QStringLiteral("Open an FSU archive first."),
                               QStringLiteral("Apply mod"), MsgIcon::information, MsgButtons::ok);
        return;
    }
    // An empty result means there is no new archive to show, and the present one stays open.
    const std::string written = apply_mod_->run(form_.ui(), &form_, archive_path_);
    if (!written.empty()) open_path(written); // the modded archive is the one shown now
}

void WindowExtras::comparison_closed() {
    // The window is deleted when it closes, so the pointer has to go before repainted() or
    // closing() would use it again.
    compare_ = nullptr;
    if (all_images_) all_images_->refresh();
}

// Returning true keeps an event from the control, false lets it through. The form's own events are
// dealt with first and always passed on, so the key rules below concern the controls only.
bool WindowExtras::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &form_) {
        if (watch_place_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            moved_ = true;
        return false;
    }
    // The window's members are looked at only for the events that need them: the controls'
    // last events come while the window is being destroyed.
    if (event->type() == QEvent::Paint) {
        // Taken once: when settled_ is known, later paints leave it alone.
        if (watch_place_ && !settled_.known() && watched == form_.Client)
            settled_ = place_of(form_);
        return false;
    }
    // Ctrl+C is Copy image's shortcut in every control of the window: the list and the group
    // field would otherwise take it for their own text. (The find field keeps it for its text.)
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // An accepted ShortcutOverride would give the key to the control. Held back from the
        // control and left ignored, it lets Qt go on to the menu's shortcut.
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress && (watched == form_.img || watched == form_.TBlev1 ||
                                              watched == form_.TBlev2 || watched == form_.TBgma)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // A held key toggles once: its repeats are swallowed with it, so playback does not
            // flicker on and off and the control does not act on them. Space with a modifier goes
            // to the control as usual.
            if (!key->isAutoRepeat()) playback_->toggle();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
