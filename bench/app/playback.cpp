// One playback step beside one track-bar step, in the same window and run: playback moves the
// Frame bar through its handlers (redraw, status panel, render_to_image into the 293 x 320
// picture) and the conversion of the picture's bitmap, as a step of the Azimuth bar does; at
// 30 images per second a step has 33 ms. Also a playback step at view scale 4, centred, with the
// paint. The window runs on the offscreen platform in a folder of its own with a UNITS.FSU of one
// 4-azimuth, 8-frame unit opened at start-up (azimuth letters stop before F, which marks a
// standing image). Last, a playback step of a unit of 1,000 images with and without the all-images
// window open, paints included.
#include "Playback.h"
#include "AllImagesWindow.h"
#include "BenchWindow.h"
#include "FSUarchive.h"
#include "PictureBox.h"
#include "PictureView.h"
#include "Windows.h"

#include <QApplication>
#include <random>

#include <QCheckBox>
#include <QImage>
#include <QSlider>

#include <benchmark/benchmark.h>

namespace {

// A second window whose unit has 1,008 images, for the steps with the all-images window open
// beside it: the largest grouping image names allow (16 azimuths of 36 frames, 16 standing),
// followed by another unit's 416 images, which land in the grid's last row.
TMForm* large = nullptr;

void start_and_check() {
    std::mt19937 random(11);
    start_window("bench-playback-1000", 16, 36, SampleUnits::unit(1, 16, 25, random).item.images,
                 true);
    large = window;
    if (!large->fsu || large->fsu->image_count != 1008 || large->TBlev2->maximum() != 35)
        std::abort();
    start_window("bench-playback", 4, 8);
    if (!window->fsu || window->TBlev2->maximum() != 7 || window->img->width() != 293) std::abort();
}

void set_view(int scale, bool centred) {
    windows->view().set_scale(scale);
    windows->view().set_centred(centred);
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
    Playback& playback = windows->playback();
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
    Playback& playback = windows->playback();
    for (auto _ : state) {
        playback.step();
        window->img->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_PlaybackStepAndPaint)->Arg(1)->Arg(4);

// A playback step of the 1,000-image unit and the paints it causes, with the all-images window
// closed (0) or open (1); their ratio is the window's cost.
void BM_PlaybackStep1000(benchmark::State& state) {
    TMForm& f = *large;
    AllImagesWindow& all = windows->all_images();
    if (state.range(0) != 0)
        all.show();
    else
        all.hide();
    QApplication::processEvents();
    Playback& playback = windows->playback();
    int64_t cells = 0;
    for (auto _ : state) {
        playback.step();
        QApplication::processEvents();
        benchmark::DoNotOptimize(f.img->shown().constBits());
        cells += all.painted_cells();
    }
    state.counters["cells_painted"] =
        benchmark::Counter(double(cells), benchmark::Counter::kAvgIterations);
    if (state.range(0) != 0 && all.cells().size() < 1000) state.SkipWithError("not 1,000 cells");
    all.hide();
}
BENCHMARK(BM_PlaybackStep1000)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv) {
    return run_window_benchmarks(argc, argv, start_and_check);
}
