// Windows: everything is made here in the order the window's menus and controls expect, and
// wired once; afterwards each piece hears of changes from the view state alone.
#include "Windows.h"

#include "AllImagesWindow.h"
#include "CompareWindow.h"
#include "Comparison.h"
#include "DisplaySettings.h"
#include "DropOpen.h"
#include "EditMenu.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "FileDialog.h"
#include "FindBox.h"
#include "GroupBox.h"
#include "ImageCopy.h"
#include "ListBox.h"
#include "Main.h"
#include "PaletteWindow.h"
#include "PictureBox.h"
#include "PictureView.h"
#include "PixelTooltip.h"
#include "Playback.h"
#include "RecentFiles.h"
#include "StatusPanels.h"
#include "TIniFile.h"
#include "Text.h"
#include "Ui.h"
#include "ViewMenu.h"

#include <QAction>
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

Windows::Windows(Ui& ui) : ui_(ui), state_(session_) {
    form_ = std::make_unique<TMForm>(ui, session_, state_);
    TMForm& form = *form_;
    form.hooks = this;
    view_menu_ = new ViewMenu(*form.MM, form.Help1, state_);
    edit_menu_ = new EditMenu(*form.MM, view_menu_->menu);
    find_box_ = new FindBox(*form.LBfsu);
    recent_ = new RecentFiles(*form.File1, form.MMexp, ui, &form);
    recent_->open = [this](const std::string& path) { open_path(path); };
    status_ = std::make_unique<StatusPanels>(*form.SB, state_);

    view_ = new PictureView(*form.img, state_);
    view_->frame = [this] {
        PictureView::Frame frame;
        const FSUarchive* fsu = session_.archive();
        if (!fsu || state_.image_count() == 0) return frame;
        const int64_t scale = state_.display().zoom ? 2 : 1;
        const int64_t width = (int64_t(fsu->x_max) - fsu->x_min) * scale;
        const int64_t height = (int64_t(fsu->y_max) - fsu->y_min) * scale;
        if (width > 0 && height > 0 && width < 1 << 20 && height < 1 << 20)
            frame.size = QSize(int(width), int(height));
        frame.background = state_.display().background;
        return frame;
    };
    tooltip_ = new PixelTooltip(*form.img, *view_, state_);
    tooltip_->shown = [this] {
        PixelTooltip::Shown shown;
        shown.fsu = session_.archive();
        shown.image = state_.image();
        shown.zoom = state_.display().zoom ? 2 : 1;
        shown.background = state_.view().checkerboard ? state_.display().background : -1;
        return shown;
    };
    playback_ = new Playback(state_, &form);
    drop_ = new DropOpen(form);
    drop_->open = [this](const QString& path) { open_path(QFile::encodeName(path).toStdString()); };

    // The picture takes the focus when clicked and by Tab (after the list), so that Space can
    // play from it and a keyboard reaches its scroll bars.
    form.installEventFilter(this);
    form.Client->installEventFilter(this);
    form.img->setFocusPolicy(Qt::StrongFocus);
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

    connect_menus();
    state_.add_observer(*this);
}

Windows::~Windows() {
    state_.remove_observer(*this);
    // The windows go while the state they observe is still there.
    status_.reset();
    form_.reset();
}

void Windows::connect_menus() {
    TMForm& form = *form_;
    ViewMenu& m = *view_menu_;
    connect(m.all_images, &QAction::triggered, this, [this] {
        AllImagesWindow& window = all_images();
        window.show();
        window.raise();
        window.activateWindow();
    });
    connect(m.palette, &QAction::triggered, this, [this] {
        PaletteWindow& window = palette_window();
        window.show();
        window.raise();
        window.activateWindow();
    });
    connect(edit_menu_->find, &QAction::triggered, this, [this] { find_box_->open(); });
    connect(edit_menu_->copy_image, &QAction::triggered, this, [this] { copy_shown_image(); });
    // One rule for every export and the copy: the session's; Export all items offers it next.
    connect(edit_menu_->palette_used, &QAction::toggled, this,
            [this](bool on) { form_->set_palette_used(on); });
    connect(form.MMcompare, &QAction::triggered, this, [this] { compare_with(); });
}

QAction* Windows::export_all_action() const {
    return form_->MMexpAll;
}

QAction* Windows::compare_action() const {
    return form_->MMcompare;
}

QAction* Windows::apply_mod_action() const {
    return form_->MMapplyMod;
}

void Windows::set_start_path(const std::string& path) {
    form_->start_path = path;
}

void Windows::open_path(const std::string& path) {
    form_->open_path(path);
}

void Windows::changed(const ViewState& state, Parts parts) {
    if ((parts & part::archive) && state.has_archive()) {
        recent_->add(state.archive_path());
    }
    // The find box filtered the list of the archive before.
    if ((parts & part::archive) && find_box_->isVisible()) find_box_->close_box();
    if ((parts & part::comparison) && !state.comparing()) diff_.reset();
}

void Windows::repainted() {
    // Off (a frame that fits, at 1x, plainly drawn), the view has no scroll bars to follow the
    // frame; this runs on every step of a bar.
    if (view_->active()) view_->layout();
    const FSUimage* image = nullptr;
    const FSUarchive* fsu = session_.archive();
    QString name;
    if (fsu && fsu->get_image(state_.image(), &image) == 0)
        name = QStringLiteral("image ") + QString::fromStdWString(widen(image->name));
    else if (!fsu)
        name = QStringLiteral("image"); // the picture emptied with the archive
    if (!name.isEmpty() && form_->img->accessibleName() != name)
        form_->img->setAccessibleName(name);
}

void Windows::started(TIniFile& ini) {
    started_ = true;
    read_view_ = ViewSettings::read(ini);
    ViewState::View view = state_.view();
    view.speed = read_view_.speed;
    view.scale = read_view_.scale;
    view.centre = read_view_.centre;
    view.checkerboard = read_view_.checkerboard;
    state_.set_view(view);
    edit_menu_->palette_used->setChecked(read_view_.palette_used);
    // The place to tell a move by: the one restored, or else the one the window manager gave
    // the window, seen at its first paint.
    if (restore_place(*form_, read_view_.window)) settled_ = read_view_.window;
    watch_place_ = true;
    recent_->read(ini);
}

void Windows::closing(TIniFile* ini) {
    state_.stop();
    if (all_images_) all_images_->close();
    if (palette_) palette_->close();
    if (compare_) compare_->close();
    if (!ini || !started_) return;
    ViewSettings now;
    now.speed = state_.view().speed;
    now.scale = state_.view().scale;
    now.centre = state_.view().centre;
    now.checkerboard = state_.view().checkerboard;
    now.palette_used = edit_menu_->palette_used->isChecked();
    // Written once moved or resized, and only then: a window manager's placing is no move.
    const WindowPlace at = place_of(*form_);
    now.window = (settled_.known() ? at != settled_ : moved_) ? at : read_view_.window;
    now.all_images =
        all_images_ && all_images_->was_shown() ? place_of(*all_images_) : read_view_.all_images;
    now.palette = palette_ && palette_->was_shown() ? place_of(*palette_) : read_view_.palette;
    now.write(*ini, read_view_);
    recent_->write(*ini);
}

void Windows::copy_shown_image() {
    if (copy_image(session_, state_.image())) state_.image_copied();
}

WindowPlace Windows::place_of(const QWidget& window) {
    // The client area, as restore_place sets it: the frame around it is the window manager's,
    // and not known at a restore before the window is framed.
    const QRect at = window.geometry();
    return {at.x(), at.y(), at.width(), at.height()};
}

bool Windows::restore_place(QWidget& window, const WindowPlace& place) {
    if (!place.known()) return false;
    const QRect wanted(place.x, place.y, place.width, place.height);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(wanted)) {
            window.setGeometry(wanted);
            return true;
        }
    return false;
}

PaletteWindow& Windows::palette_window() {
    if (!palette_) {
        palette_ = new PaletteWindow(*form_, state_, ui_);
        restore_place(*palette_, read_view_.palette);
    }
    palette_->follow();
    return *palette_;
}

AllImagesWindow& Windows::all_images() {
    if (!all_images_) {
        TMForm& form = *form_;
        auto item_name = [&form](int row) {
            return row >= 0 && row < form.LBfsu->count() ? form.LBfsu->item(row)->text()
                                                         : QString();
        };
        auto differs = [this](int32_t item, int32_t index) {
            return diff_ && diff_->image_differs(item, index);
        };
        all_images_ = new AllImagesWindow(form, *form.GBimg, state_, item_name, differs);
        // A kept place takes the place of the first placing beside the main window.
        if (restore_place(*all_images_, read_view_.all_images)) all_images_->keep_place();
        all_images_->follow();
    }
    return *all_images_;
}

CompareWindow* Windows::comparison() const {
    return state_.comparing() ? compare_.data() : nullptr;
}

void Windows::compare_with() {
    TMForm& form = *form_;
    if (!state_.has_archive() || state_.archive_path().empty()) {
        ui_.message_box(&form, QStringLiteral("Open an FSU archive first."),
                        QStringLiteral("Compare with"), MsgIcon::information, MsgButtons::ok);
        return;
    }
    const std::string& archive = state_.archive_path();
    FileDialog dialog(FileDialog::open, form.open_dialog().filter);
    dialog.title = QStringLiteral("Compare with");
    dialog.filter_index = form.open_dialog().filter_index;
    dialog.initial_dir = QFileInfo(QFile::decodeName(archive.c_str())).absolutePath();
    if (!dialog.execute(ui_, &form)) return;
    const std::string path = QFile::encodeName(dialog.file_name).toStdString();
    auto diff = std::make_shared<Comparison>();
    try {
        diff->open(state_.session(), archive, path); // its messages name the files
    } catch (const Exception& error) {
        ui_.message_box(&form, QString::fromStdWString(error.wide_message()),
                        QStringLiteral("Error ..."), MsgIcon::error, MsgButtons::ok);
        return;
    }
    if (compare_) compare_->close(); // the comparison before ends
    compare_ = new CompareWindow(form, state_, diff, path);
    compare_->setAttribute(Qt::WA_DeleteOnClose);
    diff_ = diff;
    state_.set_comparison(path,
                          QFileInfo(QFile::decodeName(path.c_str())).fileName().toStdString());
    compare_->start();
    compare_->show();
    compare_->raise();
}

bool Windows::eventFilter(QObject* watched, QEvent* event) {
    if (!form_) return false; // the window's last events, while it is destroyed
    TMForm& form = *form_;
    if (watched == &form) {
        if (watch_place_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            moved_ = true;
        return false;
    }
    // The window's members are looked at only for the events that need them: the controls'
    // last events come while the window is being destroyed.
    if (event->type() == QEvent::Paint) {
        if (watch_place_ && !settled_.known() && watched == form.Client) settled_ = place_of(form);
        return false;
    }
    // Ctrl+C is Copy image's shortcut in every control of the window: the list and the group
    // field would otherwise take it for their own text. (The find field keeps it for its text.)
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress && (watched == form.img || watched == form.TBlev1 ||
                                              watched == form.TBlev2 || watched == form.TBgma)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            if (!key->isAutoRepeat()) state_.toggle_play();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
