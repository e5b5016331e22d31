// CommonChooser: asks, checks with the palette loader, asks again after a refusal.
#include "CommonChooser.h"

#include "Exception.h"
#include "FileDialog.h"
#include "Session.h"
#include "Ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>
#include <QWindow>

namespace CommonChooser {

const char* const title = "Choose the game's COMMON.FS";
const char* const filter = "Quillmarsh common archive (COMMON.FS)|COMMON.FS|All files (*.*)|*.*";

namespace {

// A window just shown is placed by the window manager a moment later; a dialog centred over it
// before then would stand at the screen's corner. Bounded, for a window manager that never
// shows it.
void wait_until_placed(QWidget* owner) {
    QWindow* window = owner && owner->isVisible() ? owner->window()->windowHandle() : nullptr;
    QElapsedTimer waited;
    waited.start();
    while (window && !window->isExposed() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

std::string ask(Ui& ui, QWidget* owner, Session& session, const QString& previous) {
    wait_until_placed(owner);
    FileDialog dialog(FileDialog::open, QString::fromLatin1(filter));
    dialog.title = QString::fromLatin1(title);
    // The settings folder the program runs in holds nothing to choose.
    dialog.initial_dir = previous;
    dialog.file_name = QDir::homePath();
    while (dialog.execute(ui, owner)) {
        const std::string path = QFile::encodeName(dialog.file_name).toStdString();
        try {
            session.load_palette(path);
            return path;
        } catch (const Exception& error) {
            // Named, so that the person sees which of the files tried was refused.
            ui.message_box(owner,
                           QString::fromStdWString(error.wide_message()) +
                               QStringLiteral("\nThe file chosen:\n") + dialog.file_name,
                           QStringLiteral("Error ..."), MsgIcon::error, MsgButtons::ok);
        }
    }
    return {};
}

} // namespace CommonChooser
