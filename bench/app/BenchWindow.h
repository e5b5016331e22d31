// The window the viewer's benchmarks measure: the main window on the offscreen platform, started
// in a folder of its own with a config.ini, a COMMON.FS of made-up colours and a UNITS.FSU of one
// made-up unit opened at start-up as auto-open does; and the program's entry around it. A person
// is never asked anything there: a message box means the set-up failed.
#pragma once

#include "Application.h"
#include "FSwriter.h"
#include "Main.h"
#include "Windows.h"
#include "SampleUnits.h"
#include "Ui.h"
#include "WriteFile.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class NoUi : public Ui {
public:
    MsgResult message_box(QWidget*, const QString&, const QString&, MsgIcon, MsgButtons) override {
        std::abort(); // the set-up must not fail
    }
    bool run_file_dialog(QWidget*, FileDialog&) override { return false; }
    bool open_document(QWidget*, const QString&) override { return true; }
};

inline NoUi no_ui;
inline Windows* windows = nullptr;
inline TMForm* window = nullptr;

inline std::vector<uint8_t> palette_file(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 % 64);
    return bytes;
}

// The folder `name`-PID, the window and its start-up with one unit of `azimuths` x `frames`
// moving images (and its standing ones), followed by the images of `more` (none by default:
// an item holding more images than its grouping accounts for, which no bar position reaches);
// the folder goes again once the window holds it all. With `shown` the window is shown as the
// program shows it (start-up from its first show), so that its paints count in what is measured.
inline void start_window(const std::string& name, int32_t azimuths, int32_t frames,
                         const std::vector<FSUwriter::Image>& more = {}, bool shown = false) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    write_file("COMMON.FS",
               fs_write({{"UNITS.PAL", palette_file(288)}, {"SYSTEM.PAL", palette_file(96)}}));
    FSUwriter::Archive archive = SampleUnits::archive(1, azimuths, frames, 7).archive;
    archive.items[0].images.insert(archive.items[0].images.end(), more.begin(), more.end());
    write_file("UNITS.FSU", FSUwriter::archive_bytes(archive));
    std::ofstream("config.ini") << "[PATH]\ncommon_path=" << (dir / "COMMON.FS").string()
                                << "\nlast_path=" << (dir / "UNITS.FSU").string()
                                << "\nauto_open=1\n";
    windows = new Windows(no_ui);
    window = &windows->main();
    if (shown) {
        window->show();
        QApplication::processEvents();
    } else {
        window->FormShow();
    }
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
}

// main() of a window benchmark: the application, then `start` (which starts the window and
// checks it), then the benchmarks.
inline int run_window_benchmarks(int argc, char** argv, void (*start)()) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv, no_ui);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    start();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete window;
    return 0;
}
