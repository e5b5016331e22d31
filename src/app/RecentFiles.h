// RecentFiles: "File > Open recent", the last 8 archives opened, newest first, kept in the
// [RECENT] section of config.ini as file1 to file8. An entry whose file is gone is taken off the
// list with a message when it is chosen.
// May touch: the File menu, config.ini through TIniFile, the person through Ui, and Qt.
#pragma once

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
    static constexpr int max_entries = 8;

    // The submenu goes into `file_menu` before `before`.
    RecentFiles(QMenu& file_menu, QAction* before, Ui& ui, QWidget* owner);

    // Opens a chosen archive that exists.
    std::function<void(const std::string& path)> open;

    const std::vector<std::string>& entries() const { return entries_; }
    // `path` (UTF-8) goes to the top; an older entry of it goes away, the ninth drops off.
    void add(const std::string& path);
    void remove(const std::string& path);
    // Runs entry `index` as its menu item does.
    void choose(size_t index);

    void read(const TIniFile& ini);
    // Writes the section when the list differs from what was read.
    void write(TIniFile& ini) const;

    QMenu* menu() const { return menu_; }

    // The list rule by itself: `path` in front of `list`, no doubles, at most `cap` entries.
    static std::vector<std::string> with_first(std::vector<std::string> list,
                                               const std::string& path, size_t cap);

private:
    void rebuild();

    Ui& ui_;
    QWidget* owner_;
    QMenu* menu_;
    std::vector<std::string> entries_;
    std::vector<std::string> read_;
};
