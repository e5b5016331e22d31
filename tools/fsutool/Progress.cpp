/*
 * Draws a one-line text bar on stderr by rewriting it from the line's start with a carriage
 * return. set() throttles the calls of a work loop and hands the rest to draw(), and finish() ends
 * the line.
 */
#include "Progress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr auto instant = std::chrono::milliseconds(300);
constexpr auto redraw_every = std::chrono::milliseconds(100);
constexpr int bar_width = 30;

bool quiet_runs = false;

bool draws_bars() {
    const char* term = std::getenv("TERM");
    return !quiet_runs && isatty(2) == 1 && !(term != nullptr && std::string(term) == "dumb");
}

} // namespace

// The terminal test runs once, here, so set_quiet must come before the bar is made. A total of 0
// becomes 1, which keeps draw() from dividing by zero.
Progress::Progress(std::string label, int64_t total)
    : label_(std::move(label)), total_(std::max<int64_t>(total, 1)), terminal_(draws_bars()),
      start_(Clock::now()) {}

void Progress::set_quiet(bool quiet) {
    quiet_runs = quiet;
}

void Progress::set(int64_t done) {
    if (!terminal_ || finished_) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < instant) return;
    // Redraws are at least 100 ms apart, but the final count passes so the bar can end full.
    if (drawn_ && now - last_draw_ < redraw_every && done < total_) return;
    last_draw_ = now;
    draw(done);
}

void Progress::draw(int64_t done) {
    done = std::clamp<int64_t>(done, 0, total_);
    // Rounds down: 7 of 20 gives 7 * 30 / 20 = 10 marks.
    const int filled = int(done * bar_width / total_);
    const std::string bar =
        std::string(size_t(filled), '#') + std::string(size_t(bar_width - filled), '.');
    std::fprintf(stderr, "\r%s [%s] %lld/%lld", label_.c_str(), bar.c_str(), (long long)done,
                 (long long)total_);
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::finish() {
    if (finished_) return;
    finished_ = true;
    if (drawn_) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}
