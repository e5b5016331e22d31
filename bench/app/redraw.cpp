// One step of a track bar as the window runs it: the bar's change event, the redraw (image index,
// status panel, render_to_image into the 293 x 320 picture) and the conversion of the picture's
// bitmap into what the control paints; then the same with the paint itself, and the conversion
// alone. Zoom off and on. The window runs on the offscreen platform in a folder of its own with a
// config.ini, a COMMON.FS and a UNITS.FSU of one 8-azimuth, 4-frame unit opened at start-up.
#include "Application.h"
#include "FSwriter.h"
#include "Main.h"
#include "PictureBox.h"
#include "SampleUnits.h"
#include "Ui.h"
#include "WriteFile.h"

#include <QCheckBox>
#include <QImage>
#include <QSlider>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class NoUi : public Ui {
public:
    MsgResult message_box(QWidget*, const QString&, const QString&, MsgIcon, MsgButtons) override {
        std::abort(); // the set-up must not fail
    }
    bool run_file_dialog(QWidget*, FileDialog&) override { return false; }
    bool open_document(QWidget*, const QString&) override { return true; }
};

NoUi no_ui;
TMForm* window = nullptr;

std::vector<uint8_t> palette_file(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 % 64);
    return bytes;
}

// The folder, the window and its start-up; the window opens the unit as auto-open does.
void start_window() {
    const fs::path dir = fs::temp_directory_path() / ("bench-redraw-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    write_file("COMMON.FS",
               fs_write({{"UNITS.PAL", palette_file(288)}, {"SYSTEM.PAL", palette_file(96)}}));
    write_file("UNITS.FSU", FSUwriter::archive_bytes(SampleUnits::archive(1, 8, 4, 7).archive));
    std::ofstream("config.ini") << "[PATH]\ncommon_path=" << (dir / "COMMON.FS").string()
                                << "\nlast_path=" << (dir / "UNITS.FSU").string()
                                << "\nauto_open=1\n";
    window = new TMForm(no_ui);
    window->FormShow();
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
    if (!window->fsu || window->img->width() != 293 || window->img->height() != 320) std::abort();
}

// The next position of the azimuth bar, round and round.
void step() {
    QSlider* bar = window->TBlev1;
    bar->setValue(bar->value() == bar->maximum() ? 0 : bar->value() + 1);
}

void BM_TrackBarStep(benchmark::State& state) {
    window->CBzoom->setChecked(state.range(0) != 0);
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(window->img->shown().constBits());
    }
}
BENCHMARK(BM_TrackBarStep)->Arg(0)->Arg(1);

// The step and the paint that follows it, into an image of the backing store's format.
void BM_TrackBarStepAndPaint(benchmark::State& state) {
    window->CBzoom->setChecked(state.range(0) != 0);
    QImage screen(window->img->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        step();
        window->img->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_TrackBarStepAndPaint)->Arg(0)->Arg(1);

// The conversion alone: the bitmap's indices through its colour table into true colour.
void BM_Conversion(benchmark::State& state) {
    for (auto _ : state) {
        window->img->Repaint();
        benchmark::DoNotOptimize(window->img->shown().constBits());
    }
}
BENCHMARK(BM_Conversion);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv, no_ui);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    start_window();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete window;
    return 0;
}
