// AppTest: a fixture that runs the main window in a fresh current directory of its own, with
// helpers that write config.ini, COMMON.FS and UNITS.FSU there, and counts the window's closes.
#pragma once

#include "Application.h"
#include "Main.h"
#include "ScriptedUi.h"
#include "Windows.h"

#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CloseCounter : public QObject {
public:
    int closes = 0;

public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) ++closes;
        return false;
    }
};

// The program's windows as a test holds them: the composition root, reached as the main window
// it made.
class Viewer {
public:
    Viewer() = default;
    Viewer(std::unique_ptr<Windows> windows) : windows_(std::move(windows)) {}
    Viewer& operator=(std::unique_ptr<Windows> windows) {
        windows_ = std::move(windows);
        return *this;
    }
    TMForm* get() const { return windows_ ? &windows_->main() : nullptr; }
    TMForm* operator->() const { return get(); }
    TMForm& operator*() const { return *get(); }
    explicit operator bool() const { return windows_ != nullptr; }
    void reset() { windows_.reset(); }
    Windows& windows() const { return *windows_; }

private:
    std::unique_ptr<Windows> windows_;
};

class AppTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A palette file of `size` bytes.
    static std::vector<uint8_t> pal_bytes(size_t size);
    // COMMON.FS at `name` in the folder with these palette sizes (0: the member is left out).
    void write_common(size_t units_pal = 288, size_t system_pal = 96,
                      const std::string& name = "COMMON.FS");
    // A UNITS.FSU with `items` items of one small image each, named ITEM0, ITEM1, ...
    void write_units(int items, const std::string& name = "UNITS.FSU");
    void write_config(const std::string& text);
    // A config.ini whose PATH section names the folder's COMMON.FS, with `more` lines after.
    void write_good_config(const std::string& more = "");
    std::string config() const;
    std::string path(const std::string& name) const { return (dir / name).string(); }
    QString qpath(const std::string& name) const { return QString::fromStdString(path(name)); }

    // Creates the window and runs its start-up as its first show does.
    TMForm& start();
    // Starts the window as the program does: shown, with start-up run from the event loop.
    TMForm& launch();
    // Expects `a` to be an error box with `text` and `caption`, the error icon and one OK button.
    static void expect_error_box(const Asked& a, const QString& text,
                                 const QString& caption = QStringLiteral("Error ..."));
    int closes() const { return counter.closes; }
    // What the composition root made beside the main window.
    Windows& extras() const { return form.windows(); }

    std::filesystem::path dir;
    std::filesystem::path previous_dir;
    ScriptedUi ui;
    Viewer form;
    CloseCounter counter;
};
