// ExportAll: the dialog, then the session's check and write with a progress dialog whose events
// are let through between files, so that its Cancel is seen.
#include "ExportAll.h"

#include "Application.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "FileDialog.h"
#include "KeptPath.h"
#include "Session.h"
#include "Text.h"
#include "Ui.h"
#include "UnitsPal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>
#include <memory>

// The dialog only collects choices. ExportAll::run reads them after exec() and does the writing.
ExportAllDialog::ExportAllDialog(Ui& ui, QWidget* owner, const QString& folder,
                                 ArchiveExportKind kind, bool used)
    : QDialog(owner) {
    setObjectName(QStringLiteral("ExportAllDialog"));
    setWindowTitle(QStringLiteral("Export all items"));
    auto* form = new QFormLayout(this);
    folder_field = new QLineEdit(folder, this);
    folder_field->setObjectName(QStringLiteral("ExportAllFolder"));
    folder_field->setMinimumWidth(360);
    browse = new QPushButton(QStringLiteral("&Browse..."), this);
    auto* row = new QHBoxLayout;
    row->addWidget(folder_field);
    row->addWidget(browse);
    auto* folder_label = new QLabel(QStringLiteral("&Folder:"), this);
    folder_label->setBuddy(folder_field);
    form->addRow(folder_label, row);
    format = new QComboBox(this);
    format->setObjectName(QStringLiteral("ExportAllFormat"));
    format->addItems({QStringLiteral("8-bit indexed BMP files, a folder per item"),
                      QStringLiteral("8-bit palette PNG files, transparent, a folder per item"),
                      QStringLiteral("Sprite sheets, PNG with JSON, one per item")});
    // The kind's number is used as the row, and kind() casts the row back, so the order of the
    // texts above must stay that of ArchiveExportKind.
    format->setCurrentIndex(int(kind));
    auto* format_label = new QLabel(QStringLiteral("F&ormat:"), this);
    format_label->setBuddy(format);
    form->addRow(format_label, format);
    palette_used = new QCheckBox(QStringLiteral("Only the &colours each PNG uses"), this);
    palette_used->setObjectName(QStringLiteral("ExportAllPaletteUsed"));
    palette_used->setChecked(used);
    form->addRow(QString(), palette_used);
    // Row 0 is BMP. The box is greyed there but keeps its tick, which therefore returns with a PNG
    // format and can still be set when BMP is chosen.
    const auto png_only = [this] { palette_used->setEnabled(format->currentIndex() != 0); };
    connect(format, &QComboBox::currentIndexChanged, this, png_only);
    // Called once by hand, since the row was set before the signal was connected.
    png_only();
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Export"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(folder_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
    });
    // The field got its text before textChanged was connected, so the button's first state is set
    // here by the same rule: a folder of blanks alone does not count.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!folder.trimmed().isEmpty());
    connect(browse, &QPushButton::clicked, this, [this, &ui] {
        FileDialog dialog(FileDialog::folder, QString());
        dialog.file_name = folder_field->text();
        dialog.initial_dir = folder_field->text();
        // A cancelled folder dialog leaves the typed text. A chosen folder goes through
        // textChanged and so updates the Export button too.
        if (dialog.execute(ui, this)) folder_field->setText(dialog.file_name);
    });
}

QString ExportAllDialog::folder() const {
    return folder_field->text().trimmed();
}

ArchiveExportKind ExportAllDialog::kind() const {
    // A combo box without a selection gives -1, which becomes 0, the first format.
    return ArchiveExportKind(std::clamp(format->currentIndex(), 0, 2));
}

namespace {

QString wide(const std::string& text) {
    return QString::fromStdWString(widen(text));
}

} // namespace

// Runs in a fixed order: choices, a separate work session, the question about existing files, then
// the export under a progress dialog. A refusal or an exception gives an empty result.
std::string ExportAll::run(Ui& ui, QWidget* owner, const Session& session,
                           const std::string& archive_path, const std::vector<std::string>& names,
                           const std::string& folder) {
    if (!session.archive() || !session.palette() || names.empty()) return {};
    ExportAllDialog dialog(ui, owner, KeptPath::display(folder), kind, palette_used);
    if (dialog.exec() != QDialog::Accepted || dialog.folder().isEmpty()) return {};
    // Kept before anything is written, so the choices are offered again even after an export that
    // failed or was declined.
    kind = dialog.kind();
    palette_used = dialog.palette_used->isChecked();
    const KeptPath start(folder);
    std::string dir = start.resolve(dialog.folder());
    // Ends the folder in exactly one added slash where none is there: out becomes out/, and out/
    // stays.
    if (dir.back() != '/') dir += '/';

    ArchiveExportJob job;
    job.kind = kind;
    job.folder = dir;
    job.names = names;
    // Items are numbered by their place in names, which is why the progress label can look a name
    // up by the item's index.
    for (int32_t i = 0; i < int32_t(names.size()); ++i)
        job.items.push_back(i);

    const auto warn = [&](const QString& text) {
        ui.message_box(owner, text, QStringLiteral("Error ..."), MsgIcon::error, MsgButtons::ok);
    };
    try {
        // An archive and palette of its own, so that the window keeps its item and pictures.
        Session work;
        // The palette is copied because the work session takes ownership of what it adopts, while
        // the window goes on using its own.
        work.adopt_palette(std::make_unique<UnitsPal>(*session.palette()));
        work.settings = session.settings;
        work.shadow_alpha = session.shadow_alpha;
        // The format is tested as well as the tick, since a tick left from a PNG format survives a
        // change to BMP.
        if (palette_used && kind != ArchiveExportKind::bmp)
            work.palette_choice = PaletteChoice::used;
        // The archive as the window shows it, its bytes shared: its file may have changed since.
        if (const auto shown = session.file_bytes())
            work.adopt_archive(std::make_unique<FSUarchive>(shown, archive_path));
        else
            work.open_archive(archive_path);
        // All targets are looked up before the first write, so one question covers them and
        // declining it leaves every file untouched.
        const std::vector<std::string> existing = existing_targets(work, job);
        if (!existing.empty() && !overwrite_agreed(ui, owner)) return {};
        repaint_after_dialog(owner);

        QProgressDialog progress(QStringLiteral("Exporting..."), QStringLiteral("Cancel"), 0,
                                 int(job.items.size()), owner);
        progress.setObjectName(QStringLiteral("ExportAllProgress"));
        progress.setWindowTitle(QStringLiteral("Export all items"));
        // Events are let through during the export; window modality keeps the person from using
        // the owner window meanwhile, while names and session are still being referred to.
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setMinimumWidth(380); // room for the title and a long label
        // Reaching the maximum would otherwise reset and hide the dialog by itself; it is hidden
        // below, before the closing message.
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        ArchiveExportCalls calls;
        // k counts from 0: the first of 12 items reads "item 1 of 12" with the bar at 0, so the
        // bar shows items finished. The name is put in last, because a later arg() would also
        // replace a %1 inside it.
        calls.item = [&](size_t k, int32_t index) {
            progress.setLabelText(QStringLiteral("Exporting item %1 of %2: %3")
                                      .arg(k + 1)
                                      .arg(job.items.size())
                                      .arg(QString::fromStdString(names[size_t(index)])));
            progress.setValue(int(k));
        };
        // Cancel is an ordinary click, seen only once events are processed, so they are let
        // through before the flag is read. Returning false stops the export.
        calls.go_on = [&](int32_t, int32_t) {
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        };
        const ArchiveExportResult result = run_archive_export(work, job, true, calls);
        progress.setValue(int(job.items.size()));
        progress.hide();
        // A negative value means no item was refused.
        if (result.refused >= 0) {
            warn(wide(result.message));
            return {};
        }
        QString where = KeptPath::display(dir);
        if (!result.passed_over.empty())
            where += QStringLiteral("\n%1 items with an empty bounding box, which PNG files and "
                                    "sheets cannot hold, were passed over.")
                         .arg(result.passed_over.size());
        // A cancelled export still returns the folder, as its finished items remain there. In both
        // messages the folder is the last arg(), so a percent sign in its name is left alone.
        if (result.stopped)
            ui.message_box(owner,
                           QStringLiteral("Export cancelled: %1 of %2 items written to\n%3\n"
                                          "The unfinished item's new files were taken away.")
                               .arg(result.items)
                               .arg(job.items.size())
                               .arg(where),
                           QStringLiteral("Info ..."), MsgIcon::information, MsgButtons::ok);
        else
            ui.message_box(owner,
                           QStringLiteral("All items successfully exported!\n"
                                          "%1 items, %2 files in\n%3")
                               .arg(result.items)
                               .arg(result.files)
                               .arg(where),
                           QStringLiteral("Info ..."), MsgIcon::information, MsgButtons::ok);
        return dir;
    } catch (const Exception& error) {
        warn(QString::fromStdWString(error.wide_message()));
        return {};
    }
}
