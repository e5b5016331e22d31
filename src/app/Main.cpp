// TMForm: the main window's start-up, close and menu commands, its layout made by MainLayout.
// Browsing goes through the view state: each handler makes its change there, and changed() sets
// the list, the group box, the bars, the labels and the picture from the state (the one redraw
// every change ends in).
#include "Main.h"

#include "About.h"
#include "Anchors.h"
#include "AnimationSave.h"
#include "Application.h"
#include "ApplyMod.h"
#include "Captions.h"
#include "CommonChooser.h"
#include "Exception.h"
#include "ExportAll.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "FileLock.h"
#include "FormHooks.h"
#include "Icons.h"
#include "KeptPath.h"
#include "ListBox.h"
#include "Look.h"
#include "PictureBox.h"
#include "SheetExport.h"
#include "StatusBar.h"
#include "TBitmap.h"
#include "TIniFile.h"
#include "Text.h"
#include "Ui.h"
#include "UnitsPal.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSlider>

#include <algorithm>
#include <exception>
#include <filesystem>

TMForm* MForm = nullptr;

namespace {

const char* const caption = "Quillmarsh UNITS.FSU viewer";
const char* const open_filter = "Quillmarsh units archive (UNITS.FSU)|UNITS.FSU|"
                                "Quillmarsh FSU archive (*.FSU)|*.FSU|All files (*.*)|*.*";
const char* const save_filter =
    "8-bit indexed bitmap (*.bmp)|*.bmp|8-bit palette PNG, transparent (*.png)|*.png";

// For this file's own literals, where each byte is one character; UTF-8 text such as a path goes
// through from_utf8 instead.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

QString from_utf8(const std::string& s) {
    return QString::fromStdString(s);
}

// The error_code overload raises nothing. On failure "." stands in, so paths built on it are still
// relative to the working directory.
std::string current_directory() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string(".") : path.string();
}

// False as well for an empty path, a directory, or a path that cannot be examined, because the
// error is dropped.
bool file_exists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// A bar's range from 0 to `max`. A position beyond the new range is pulled back, which raises
// the bar's change event at once.
void set_max(QSlider* bar, int32_t max) {
    // A negative maximum becomes 0: with -1 the range is 0 to 0 and the bar can stand at one
    // position.
    bar->setRange(0, std::max(max, 0));
}

} // namespace

TMForm::TMForm(Ui& ui, Session& session_, ViewState& state_, QWidget* parent)
    : QMainWindow(parent), session(session_), state(state_),
      OD1(FileDialog::open, text(open_filter)), SD1(FileDialog::save, text(save_filter)), ui_(ui) {
    // Named by what is saved, as the other save dialogs are.
    SD1.title = QStringLiteral("Export images");
    anchors_ = new Anchors(this);
    sheet_export_ = std::make_unique<SheetExport>();
    anim_save_ = std::make_unique<AnimationSave>();
    export_all_ = std::make_unique<ExportAll>();
    apply_mod_ = std::make_unique<ApplyMod>();
    setObjectName(QStringLiteral("MForm"));
    setWindowTitle(text(caption));
    setWindowIcon(window_icon());
    setFont(ui_font(11));
    ImageList1 = menu_icons();
    MainLayout::build_menu(*this, *this);
    MainLayout::build_controls(*this, *this, *anchors_);
    connect_handlers();
    common_path.clear();
    help_path.clear();
    // The colours are the configuration's, and 0 until start-up has read them.
    background = 0;
    shadow = 0;
    const int menu_height = MM->sizeHint().height();
    setMinimumSize(min_outer_width - 2 * frame_border,
                   min_outer_height - 2 * frame_border - frame_caption);
    resize(client_width, client_height + menu_height);
    state.add_observer(*this);
}

TMForm::~TMForm() {
    state.remove_observer(*this);
}

void TMForm::connect_handlers() {
    const std::pair<QAction*, void (TMForm::*)()> commands[] = {
        {MMopen, &TMForm::MMopenClick},     {MMexp, &TMForm::MMexpClick},
        {MMsheet, &TMForm::MMsheetClick},   {MManim, &TMForm::MManimClick},
        {MMexpAll, &TMForm::MMexpAllClick}, {MMapplyMod, &TMForm::MMapplyModClick},
        {MMexit, &TMForm::MMexitClick},     {MMhelp, &TMForm::MMhelpClick},
        {MMabout, &TMForm::MMaboutClick}};
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, this, handler);
    LBfsu->on_click = [this] { LBfsuClick(); };
    CBgrp->installEventFilter(this);
    connect(CBgrp, &QComboBox::activated, this, &TMForm::CBgrpChange);
    connect(TBlev1, &QSlider::valueChanged, this, &TMForm::TBlev1Change);
    connect(TBlev2, &QSlider::valueChanged, this, &TMForm::TBlev2Change);
    connect(TBgma, &QSlider::valueChanged, this, &TMForm::TBgmaChange);
    connect(CBzoom, &QCheckBox::toggled, this, &TMForm::CBzoomClick);
    SB->on_resize = [this] { SBResize(); };
    SBResize();
}

void TMForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window can be shown again, for instance after being minimised, and start-up must not run a
    // second time.
    if (shown_) return;
    shown_ = true;
    // Start-up runs from the event loop, once the window is on screen, so that its boxes and a
    // stop that closes the window happen outside the show event itself.
    QMetaObject::invokeMethod(this, &TMForm::FormShow, Qt::QueuedConnection);
}

void TMForm::closeEvent(QCloseEvent* event) {
    // A write-back that raises reaches the application's report; the event stays accepted, so
    // the window closes all the same.
    FormClose();
    event->accept();
}

void TMForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TMForm::eventFilter(QObject* watched, QEvent* event) {
    // The menu's shortcuts come first, as they do in every other control: the group box's edit
    // field would otherwise keep Ctrl+A (About) as "select all".
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt sends this event before it decides whether a key press is a shortcut. Returning true
        // keeps it from the combo box, and leaving it ignored lets Qt go on to match the shortcut;
        // accepting it would turn it into an ordinary key press.
        const QKeySequence keys(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : {MMopen, MMexp, MMsheet, MMexit, MMhelp, MMabout}) {
            if (action->shortcut() == keys) {
                event->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMForm::error_box(const QString& message) {
    ui_.message_box(this, message, QStringLiteral("Error ..."), MsgIcon::error, MsgButtons::ok);
}

// Closing runs FormClose as well, so a failed start must first leave `ini` and settings_read_ in a
// state that writes back no more than it should.
void TMForm::stop() {
    close();
}

void TMForm::FormShow() {
    const std::string cwd = current_directory();
    help_path = cwd + "/help/help_eng.html";

    const std::string config = cwd + "/config.ini";
    const QString config_name =
        choose_common ? KeptPath::display(config) : QStringLiteral("config.ini");
    if (!file_exists(config)) {
        ini.reset();
        error_box(QStringLiteral("Can't find \"%1\"!").arg(config_name));
        return stop();
    }
    ini = std::make_unique<TIniFile>(config, decimal_separator());
    // One wait for another process's lock for all the reads of the start-up, not one per key.
    ini->wait_budget(FileLock::wait_limit);
    if (!ini->readable()) {
        // Nothing of it is known, so nothing may be written back over it at the close.
        const std::string reason = ini->read_failure();
        ini.reset();
        error_box(QStringLiteral("Can't read \"%1\"! ").arg(config_name) +
                  QString::fromStdWString(widen(reason)));
        return stop();
    }

    const std::string last_path = ini->ReadString("PATH", "last_path", "");
    last_path_ = KeptPath(last_path);
    if (!last_path.empty()) {
        OD1.file_name = last_path_.shown;
        OD1.initial_dir = last_path_.shown;
    }
    note_read(0, "PATH", "last_path");
    settings_read_ = 1;

    auto_open = ini->ReadInteger("PATH", "auto_open", 0) > 0 ? 1 : 0;

    common_path = ini->ReadString("PATH", "common_path", "");
    if (choose_common && !file_exists(common_path)) {
        common_path = CommonChooser::ask(ui_, this, session, KeptPath::display(common_path));
        if (common_path.empty()) {
            ini.reset(); // cancelled: config.ini stays as it was
            return stop();
        }
        try {
            ini->WriteString("PATH", "common_path", common_path);
        } catch (const Exception& error) {
            error_box(QString::fromStdWString(error.wide_message()));
            ini.reset();
            return stop();
        }
    }
    if (common_path.empty()) {
        error_box(QStringLiteral("COMMON.FS path not specified in \"%1\"!").arg(config_name));
        return stop();
    }

    std::string export_path = ini->ReadString("PATH", "export_path", "");
    if (export_path.empty()) export_path = cwd;
    export_path_ = KeptPath(export_path);
    SD1.initial_dir = export_path_.shown;
    SD1.file_name = SD1.initial_dir;
    note_read(1, "PATH", "export_path");
    settings_read_ = 2;

    state.set_colours(static_cast<uint8_t>(ini->ReadInteger("COLORS", "background",
                                                            DisplaySettings::default_background)),
                      static_cast<uint8_t>(
                          ini->ReadInteger("COLORS", "shadow", DisplaySettings::default_shadow)));

    TBgma->setValue(DisplaySettings::position_of(
        ini->ReadFloat("SETUP", "gamma", DisplaySettings::default_gamma)));
    note_read(2, "SETUP", "gamma");
    settings_read_ = 3;

    CBzoom->setChecked(ini->ReadInteger("SETUP", "zoom", DisplaySettings::default_zoom) > 0);
    note_read(3, "SETUP", "zoom");
    settings_read_ = 4;

    // COMMON.FS is read and dropped inside; the palette stays none on any failure.
    if (!state.load_palette(common_path)) {
        QString message = QString::fromStdWString(widen(state.failure()));
        if (choose_common)
            message += QStringLiteral("\n(COMMON.FS is common_path in \"%1\")").arg(config_name);
        error_box(message);
        return stop();
    }

    if (hooks) hooks->started(*ini);
    if (!start_path.empty()) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(start_path, error);
        last_path_ = KeptPath(error ? start_path : absolute.string());
        OD1.file_name = last_path_.shown;
        auto_open = 1;
    }
    TBgmaChange();
    if (auto_open) MMopen->trigger();
}

void TMForm::FormClose() {
    // Each key is tried even when one before it fails (a full disk, a name with a line break),
    // and the archive is released either way; the first failure is reported afterwards.
    std::exception_ptr failure;
    auto write = [&](auto&& write_key) {
        try {
            write_key();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    // One wait for the lock for all the keys of the close; a key that cannot have it is kept
    // and tried again with the next, never written unlocked, and the failure is said.
    if (ini) ini->wait_budget(FileLock::wait_limit);
    if (ini) {
        static const char* const keys[4][2] = {
            {"PATH", "last_path"}, {"PATH", "export_path"}, {"SETUP", "gamma"}, {"SETUP", "zoom"}};
        for (int key = 0; key < std::min(settings_read_, 4); ++key)
            write([&] {
                const std::string now = closing_text(key);
                const ReadKey& read = read_keys_[key];
                // Left alone here and written by another viewer since: its value stays.
                if (now == read.as_read &&
                    ini->ReadString(keys[key][0], keys[key][1], "") != read.stored)
                    return;
                if (key == 2)
                    ini->WriteFloat(keys[key][0], keys[key][1], gamma_of(TBgma->value()));
                else
                    ini->WriteString(keys[key][0], keys[key][1], now);
            });
    }
    write([&] {
        if (hooks) hooks->closing(ini.get());
    });
    state.close_archive();
    if (failure) std::rethrow_exception(failure);
}

std::string TMForm::closing_text(int key) const {
    switch (key) {
    case 0:
        return last_path_.resolve(OD1.file_name);
    case 1:
        return export_path_.resolve(SD1.initial_dir);
    case 2:
        return ini->format_real(gamma_of(TBgma->value()));
    default:
        return CBzoom->isChecked() ? "1" : "0";
    }
}

void TMForm::note_read(int key, const char* section, const char* name) {
    read_keys_[key] = {ini->ReadString(section, name, ""), closing_text(key)};
}

void TMForm::FormResize() {
    redraw();
}

void TMForm::MMopenClick() {
    const bool automatic = auto_open != 0;
    auto finish = [this] { auto_open = 0; };
    if (!automatic && !OD1.execute(ui_, this)) return finish();
    const QString name = OD1.file_name;
    const std::string path = last_path_.resolve(name);
    last_path_.bytes = path;
    last_path_.shown = name;
    if (!file_exists(path)) {
        if (automatic)
            error_box(QStringLiteral("Auto-opening last FSU archive failed! File:\n%1\nnot exists!")
                          .arg(name));
        return finish();
    }
    // The list, the panels and the picture follow the state: emptied when the archive goes,
    // filled for the new one and its first item, or as at the start when it cannot be read.
    if (!state.open_archive(path)) error_box(QString::fromStdWString(widen(state.failure())));
    finish();
}

void TMForm::open_path(const std::string& path) {
    last_path_ = KeptPath(path);
    OD1.file_name = last_path_.shown;
    auto_open = 1;
    MMopen->trigger();
}

void TMForm::clear_picture() {
    TBitmap& picture = img->Bitmap();
    if (picture.Width() == 0 && picture.Height() == 0) return;
    picture.SetWidth(0);
    picture.SetHeight(0);
    img->Repaint();
}

void TMForm::MMexpClick() {
    if (!session.has_images() || !pal) return;
    ExportCalls calls;
    calls.progress = [this](int32_t index, int32_t) {
        state.exporting_image(index);
        SB->repaint(); // the message loop does not run until the export is over
    };
    calls.choose = [this](std::string& first_path) {
        const KeptPath proposed(first_path);
        SD1.file_name = proposed.shown;
        if (!SD1.execute(ui_, this)) return false;
        first_path = proposed.resolve(SD1.file_name);
        return true;
    };
    calls.overwrite = [this](const std::vector<std::string>&) {
        return overwrite_agreed(ui_, this);
    };
    // The second type of the dialog exports PNG files under the same rules.
    calls.chosen_format = [this] {
        return SD1.filter_index == 1 ? ExportFormat::png : ExportFormat::bmp;
    };
    // The folder is remembered once every file is written: a folder that failed is not
    // proposed again.
    std::string written_folder;
    calls.writing = [this, &written_folder](int32_t index, const std::string& path) {
        if (index == 0) repaint_after_dialog(this);
        SD1.file_name = KeptPath::display(path);
        written_folder = folder_part(path);
    };
    ExportResult result;
    try {
        // The name proposed has the extension of the type the dialog will show.
        result = session.export_item(export_path_.resolve(SD1.initial_dir), calls,
                                     SD1.filter_index == 1 ? ExportFormat::png : ExportFormat::bmp);
    } catch (...) {
        // The failure goes to the application's report, whether the command came through the
        // menu or was called directly.
        TApplication::ReportCurrentException();
        return;
    }
    if (result.end == ExportResult::refused)
        error_box(QString::fromStdWString(widen(result.message)));
    if (result.end != ExportResult::done) return;
    export_path_ = KeptPath(written_folder);
    SD1.initial_dir = export_path_.shown;
    ui_.message_box(this, QStringLiteral("All images successfully exported!"),
                    QStringLiteral("Info ..."), MsgIcon::information, MsgButtons::ok);
    state.export_done(part::item);
}

void TMForm::MMsheetClick() {
    const int row = LBfsu->currentRow();
    const QString name = row >= 0 && row < LBfsu->count() ? LBfsu->item(row)->text() : QString();
    const std::string folder =
        sheet_export_->run(ui_, this, session, export_path_.resolve(SD1.initial_dir), name, row);
    if (folder.empty()) return;
    export_path_ = KeptPath(folder);
    SD1.initial_dir = export_path_.shown;
    state.export_done(part::item);
}

void TMForm::MManimClick() {
    const int row = LBfsu->currentRow();
    const QString name = row >= 0 && row < LBfsu->count() ? LBfsu->item(row)->text() : QString();
    AnimationSave::Shown shown;
    // The bars show the standing images when the item has them and its group box says so.
    shown.standing = session.grouping().has_stand && state.group() != group_moving;
    shown.azimuth = state.lev1();
    shown.speed = state.view().speed;
    const std::string folder =
        anim_save_->run(ui_, this, session, export_path_.resolve(SD1.initial_dir), name, shown);
    if (folder.empty()) return;
    export_path_ = KeptPath(folder);
    SD1.initial_dir = export_path_.shown;
    state.export_done(part::item);
}

void TMForm::MMexpAllClick() {
    if (!fsu) return;
    std::vector<std::string> names;
    for (int row = 0; row < LBfsu->count(); ++row)
        names.push_back(LBfsu->item(row)->text().toStdString());
    const std::string folder = export_all_->run(ui_, this, session, state.archive_path(), names,
                                                export_path_.resolve(SD1.initial_dir));
    if (folder.empty()) return;
    export_path_ = KeptPath(folder);
    SD1.initial_dir = export_path_.shown;
    state.export_done(part::archive);
}

void TMForm::set_palette_used(bool used) {
    session.palette_choice = used ? PaletteChoice::used : PaletteChoice::full;
    export_all_->palette_used = used;
}

void TMForm::MMapplyModClick() {
    if (!state.has_archive()) {
        ui_.message_box(this, QStringLiteral("Open an FSU archive first."),
                        QStringLiteral("Apply mod"), MsgIcon::information, MsgButtons::ok);
        return;
    }
    const std::string written =
        apply_mod_->run(ui_, this, state.archive_path(), state.session().file_bytes());
    if (!written.empty()) open_path(written); // the modded archive is the one shown now
}

void TMForm::MMexitClick() {
    close();
}

void TMForm::MMhelpClick() {
    // help_path is empty until FormShow has run, which counts as not found.
    if (file_exists(help_path)) {
        if (!ui_.open_document(this, from_utf8(help_path)))
            error_box(QStringLiteral("No program to show HTML files is set up on this system, so "
                                     "the help cannot be opened. The help file is:\n%1")
                          .arg(from_utf8(help_path)));
    } else
        error_box(QStringLiteral("Help file not found!"));
}

void TMForm::MMaboutClick() {
    if (AForm) AForm->ShowModal();
}

void TMForm::LBfsuClick() {
    const int index = LBfsu->currentRow();
    if (following_ || !state.has_archive() || index < 0) return;
    // A decode that fails leaves the state as after an open that failed.
    if (!state.select_item(index)) error_box(QString::fromStdWString(widen(state.failure())));
}

void TMForm::CBgrpChange() {
    if (following_) return;
    state.set_group(group_selection());
}

// A position beyond the item's range (a bar's range wider than the state's, as a change event
// inside a handler may briefly see it) shows nothing else: the state is left as it is.
void TMForm::TBlev1Change() {
    const int position = TBlev1->value();
    if (!following_ && position <= state.ranges().lev1_max) state.set_lev1(position);
}

void TMForm::TBlev2Change() {
    const int position = TBlev2->value();
    if (!following_ && position <= state.ranges().lev2_max) state.set_lev2(position);
}

void TMForm::TBgmaChange() {
    if (!following_) state.set_gamma_position(TBgma->value());
}

void TMForm::CBzoomClick() {
    if (!following_) state.set_zoom(CBzoom->isChecked());
}

// The row found is also the group number, which relies on the sorted order of the two captions.
// The comparison ignores case, and a text that is not in the list gives -1.
int TMForm::group_selection() const {
    return CBgrp->findText(CBgrp->currentText(), Qt::MatchFixedString);
}

void TMForm::set_bars() {
    const BarRanges ranges = state.ranges();
    set_max(TBlev1, ranges.lev1_max);
    set_max(TBlev2, ranges.lev2_max);
    TBlev1->setValue(state.lev1());
    TBlev2->setValue(state.lev2());
}

void TMForm::redraw() {
    if (!session.has_images()) return;
    // An index outside the item is -1, which the renderer refuses.
    session.draw(state.image(), img);
    img->Repaint();
}

void TMForm::changed(const ViewState&, Parts parts) {
    if ((parts & (part::archive | part::item | part::image | part::display | part::view)) == 0)
        return;
    following_ = true;
    if (parts & part::archive) {
        LBfsu->Items()->Clear();
        if (fsu) fsu->fill_list(LBfsu);
        clear_picture(); // nothing of the archive before stays
    }
    if (parts & (part::archive | part::item)) {
        if (state.item() >= 0 && LBfsu->currentRow() != state.item())
            LBfsu->setCurrentRow(state.item());
        LblLev2->setText(
            text(state.lev2_role() == Lev2Role::frame ? lev2_frame_caption : lev2_slope_caption));
        CBgrp->setEnabled(state.group_enabled());
    }
    if (parts & (part::archive | part::item | part::image)) {
        if (CBgrp->currentIndex() != state.group()) CBgrp->setCurrentIndex(state.group());
        set_bars();
    }
    if (parts & part::display) {
        TBgma->setValue(state.display().gamma_position);
        LblGma->setText(gamma_label(state.display().gamma()));
        CBzoom->setChecked(state.display().zoom != 0);
        if (pal) {
            pal->apply(&img->Bitmap());
            img->Repaint(); // the new colours show even with no item to draw
        }
    }
    if (parts & part::view) {
        const int transparent = state.view().checkerboard ? DisplaySettings::checker_index : -1;
        // Drawn anew below with the background index the checkerboard replaces, or the real one.
        if (img->transparent_index() != transparent) {
            img->set_transparent_index(transparent);
            parts |= part::image;
        }
        img->set_highlight_index(state.view().highlight);
    }
    following_ = false;
    if (parts & (part::archive | part::item | part::image | part::display)) redraw();
}

// Gives panel 2 the width the other panels leave. They take 75 + 55 + 85 + 55 = 270, so a bar 492
// wide leaves 222.
void TMForm::SBResize() {
    int others = 0;
    for (int i = 0; i < SB->panel_count(); ++i)
        if (i != 2) others += SB->panel(i).width;
    SB->set_width(2, SB->width() - others);
}
