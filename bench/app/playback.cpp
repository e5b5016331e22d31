// One playback step beside one track-bar step, in the same window and run: playback moves the
// Frame bar through its handlers (redraw, status panel, render_to_image into the 293 x 320
// picture) and the conversion of the picture's bitmap, as a step of the Azimuth bar does; at
// 30 images per second a step has 33 ms. Also a playback step at view scale 4, centred, with the
// paint. The window runs on the offscreen platform in a folder of its own with a UNITS.FSU of one
// 4-azimuth, 8-frame unit opened at start-up (azimuth letters stop before F, which marks a
// standing image).
#include "Playback.h"
#include "BenchWindow.h"
#include "PictureBox.h"
#include "PictureView.h"
#include "WindowExtras.h"

#include <QCheckBox>
#include <QImage>
#include <QSlider>

#include <benchmark/benchmark.h>

namespace {

void start_and_check() {
    start_window("bench-playback", 4, 8);
    if (!window->fsu || window->TBlev2->maximum() != 7 || window->img->width() != 293) std::abort();
}

void set_view(int scale, bool centred) {
    window->extras->view().set_scale(scale);
    window->extras->view().set_centred(centred);
}

// A step of the Azimuth bar, as bench_redraw measures it.
void BM_BarStep(benchmark::State& state) {
    set_view(1, false);
    window->CBzoom->setChecked(state.range(0) != 0);
    QSlider* bar = window->TBlev1;
    for (auto _ : state) {
        bar->setValue(bar->value() == bar->maximum() ? 0 : bar->value() + 1);
        benchmark::DoNotOptimize(window->img->shown().constBits());
    }
}
BENCHMARK(BM_BarStep)->Arg(0)->Arg(1);

// A step of playback: the timer's work, without the wait.
void BM_PlaybackStep(benchmark::State& state) {
    set_view(1, false);
    window->CBzoom->setChecked(state.range(0) != 0);
    Playback& playback = window->extras->playback();
    for (auto _ : state) {
        playback.step();
        benchmark::DoNotOptimize(window->img->shown().constBits());
    }
}
BENCHMARK(BM_PlaybackStep)->Arg(0)->Arg(1);

// Both with the paint that follows, plain and at view scale 4, centred.
void BM_BarStepAndPaint(benchmark::State& state) {
    set_view(int(state.range(0)), state.range(0) > 1);
    window->CBzoom->setChecked(false);
    QImage screen(window->img->size(), QImage::Format_RGB32);
    QSlider* bar = window->TBlev1;
    for (auto _ : state) {
        bar->setValue(bar->value() == bar->maximum() ? 0 : bar->value() + 1);
        window->img->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_BarStepAndPaint)->Arg(1)->Arg(4);

void BM_PlaybackStepAndPaint(benchmark::State& state) {
    set_view(int(state.range(0)), state.range(0) > 1);
    window->CBzoom->setChecked(false);
    QImage screen(window->img->size(), QImage::Format_RGB32);
    Playback& playback = window->extras->playback();
    for (auto _ : state) {
        playback.step();
        window->img->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_PlaybackStepAndPaint)->Arg(1)->Arg(4);

} // namespace

int main(int argc, char** argv) {
    return run_window_benchmarks(argc, argv, start_and_check);
}
