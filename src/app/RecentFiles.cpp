// RecentFiles: the submenu is made anew whenever the list changes; its items carry their index.
#include "RecentFiles.h"

#include "KeptPath.h"
#include "Ui.h"

#include <QAction>
#include <QMenu>

#include <filesystem>

// Keeps a submenu in step with a list of recent paths: adding, removing and reading each change
// the list and then rebuild all the items. A click leads by index to choose(), which either hands
// the path to the `open` callback or drops an entry whose file is gone. The File menu owns this
// object and the submenu.
RecentFiles::RecentFiles(QMenu& file_menu, QAction* before, Ui& ui, QWidget* owner)
    : QObject(&file_menu), ui_(ui), owner_(owner) {
    menu_ = new QMenu(QStringLiteral("Open &recent"), &file_menu);
    menu_->setObjectName(QStringLiteral("MMrecent"));
    file_menu.insertMenu(before, menu_);
    rebuild();
}

void RecentFiles::add(const std::string& path) {
    list_.add(path);
    rebuild();
}

void RecentFiles::remove(const std::string& path) {
    list_.remove(path);
    rebuild();
}

void RecentFiles::choose(size_t index) {
    if (index >= entries().size()) return;
    // A copy, because remove() below changes the list that entries() refers to, while the path is
    // still needed for the message.
    const std::string path = entries()[index];
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        remove(path);
        ui_.message_box(owner_,
                        QStringLiteral("The archive\n%1\nno longer exists; it is taken off the "
                                       "list of recent archives.")
                            .arg(KeptPath::display(path)),
                        QStringLiteral("Error ..."), MsgIcon::error, MsgButtons::ok);
        return;
    }
    if (open) open(path);
}

void RecentFiles::read(const TIniFile& ini) {
    list_.read(ini);
    rebuild();
}

void RecentFiles::rebuild() {
    // An item may be the one whose click is running, so it goes when the event loop next runs.
    for (QAction* action : menu_->actions()) {
        menu_->removeAction(action);
        action->deleteLater();
    }
    if (entries().empty()) {
        // A disabled placeholder keeps the submenu from being empty.
        menu_->addAction(QStringLiteral("(none)"))->setEnabled(false);
        return;
    }
    for (size_t i = 0; i < entries().size(); ++i) {
        // Entry 0 becomes "&1 path", so the digit is its mnemonic. Ampersands in the path are
        // doubled to show as such, and the path is filled in last so that a "%1" inside it is not
        // replaced.
        const QString caption = QStringLiteral("&%1 %2").arg(i + 1).arg(
            KeptPath::display(entries()[i]).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QAction* action = menu_->addAction(caption);
        connect(action, &QAction::triggered, this, [this, i] { choose(i); });
    }
}
