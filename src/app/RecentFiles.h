// RecentFiles: "File > Open recent", the menu of the session's RecentList: the last 8 archives
// opened, newest first, kept in config.ini's [RECENT] section. An entry whose file is gone is
// taken off the list with a message when it is chosen.
// May touch: the File menu, config.ini through TIniFile, the person through Ui, and Qt.
#pragma once

#include "RecentList.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TIniFile;
class Ui;

class RecentFiles : public QObject {
public:
    // The submenu goes into `file_menu` before `before`.
    RecentFiles(QMenu& file_menu, QAction* before, Ui& ui, QWidget* owner);

    // Opens a chosen archive that exists.
    std::function<void(const std::string& path)> open;

    const std::vector<std::string>& entries() const { return list_.entries(); }
    // `path` (UTF-8) goes to the top; an older entry of it goes away, the ninth drops off.
    void add(const std::string& path);
    void remove(const std::string& path);
    // Runs entry `index` as its menu item does.
    void choose(size_t index);

    void read(const TIniFile& ini);
    // Writes the section when the list differs from what was read.
    void write(TIniFile& ini) const { list_.write(ini); }

    QMenu* menu() const { return menu_; }

private:
    void rebuild();

    Ui& ui_;
    QWidget* owner_;
    QMenu* menu_;
    RecentList list_;
};
