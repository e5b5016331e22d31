// RecentFiles: the submenu is made anew whenever the list changes; its items carry their index.
// The list itself is plain C++, so that its rule can be tested apart.
#include "RecentFiles.h"

#include "TIniFile.h"
#include "Ui.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <filesystem>

RecentFiles::RecentFiles(QMenu& file_menu, QAction* before, Ui& ui, QWidget* owner)
    : QObject(&file_menu), ui_(ui), owner_(owner) {
    menu_ = new QMenu(QStringLiteral("Open &recent"), &file_menu);
    menu_->setObjectName(QStringLiteral("MMrecent"));
    file_menu.insertMenu(before, menu_);
    rebuild();
}

std::vector<std::string> RecentFiles::with_first(std::vector<std::string> list,
                                                 const std::string& path, size_t cap) {
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    if (list.size() > cap) list.resize(cap);
    return list;
}

void RecentFiles::add(const std::string& path) {
    if (path.empty()) return;
    entries_ = with_first(entries_, path, max_entries);
    rebuild();
}

void RecentFiles::remove(const std::string& path) {
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
    rebuild();
}

void RecentFiles::choose(size_t index) {
    if (index >= entries_.size()) return;
    const std::string path = entries_[index];
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        remove(path);
        ui_.message_box(owner_,
                        QStringLiteral("The archive\n%1\nno longer exists; it is taken off the "
                                       "list of recent archives.")
                            .arg(QString::fromStdString(path)),
                        QStringLiteral("Error ..."), MsgIcon::error, MsgButtons::ok);
        return;
    }
    if (open) open(path);
}

void RecentFiles::read(const TIniFile& ini) {
    entries_.clear();
    for (int i = 1; i <= max_entries; ++i) {
        const std::string path = ini.ReadString("RECENT", "file" + std::to_string(i), "");
        if (!path.empty() && std::find(entries_.begin(), entries_.end(), path) == entries_.end())
            entries_.push_back(path);
    }
    read_ = entries_;
    rebuild();
}

void RecentFiles::write(TIniFile& ini) const {
    if (entries_ == read_) return;
    for (size_t i = 0; i < size_t(max_entries); ++i)
        ini.WriteString("RECENT", "file" + std::to_string(i + 1),
                        i < entries_.size() ? entries_[i] : std::string());
}

void RecentFiles::rebuild() {
    // An item may be the one whose click is running, so it goes when the event loop next runs.
    for (QAction* action : menu_->actions()) {
        menu_->removeAction(action);
        action->deleteLater();
    }
    if (entries_.empty()) {
        menu_->addAction(QStringLiteral("(none)"))->setEnabled(false);
        return;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        const QString caption = QStringLiteral("&%1 %2").arg(i + 1).arg(
            QString::fromStdString(entries_[i]).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QAction* action = menu_->addAction(caption);
        connect(action, &QAction::triggered, this, [this, i] { choose(i); });
    }
}
