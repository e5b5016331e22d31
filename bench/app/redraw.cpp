// One step of a track bar as the window runs it: the bar's change event, the redraw (image index,
// status panel, render_to_image into the 293 x 320 picture) and the conversion of the picture's
// bitmap into what the control paints; then the same with the paint itself, and the conversion
// alone. Zoom off and on. The window runs on the offscreen platform in a folder of its own with a
// config.ini, a COMMON.FS and a UNITS.FSU of one 8-azimuth, 4-frame unit opened at start-up.
#include "BenchWindow.h"
#include "PictureBox.h"

#include <QCheckBox>
#include <QImage>
#include <QSlider>

#include <benchmark/benchmark.h>

namespace {

void start_and_check() {
    start_window("bench-redraw", 8, 4);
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
    return run_window_benchmarks(argc, argv, start_and_check);
}
