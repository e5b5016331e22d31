/*
 * Turns SIGINT into a flag for as long as an Interrupt lives, then puts the previous handler back.
 * The flag is one per process: a new object clears it, and two living at once would share it.
 */
#include "Interrupt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_interrupt(int) {
    interrupted = 1;
}

} // namespace

Interrupt::Interrupt() {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // a write under way goes on to its end
    sigaction(SIGINT, &action, &previous_);
    if (const char* pause = std::getenv("FSUTOOL_PAUSE_BEFORE_FILE"))
        pause_before_ = std::max(0L, std::strtol(pause, nullptr, 10));
}

Interrupt::~Interrupt() {
    sigaction(SIGINT, &previous_, nullptr);
}

bool Interrupt::requested() const {
    return interrupted != 0;
}

bool Interrupt::go_on() {
    // Counted before the comparison, so the first file is 1 and a pause_before_ of 0 matches none.
    if (++files_ == pause_before_) std::raise(SIGSTOP);
    return !requested();
}

int Interrupt::stop(const std::string& done) {
    std::fflush(stdout);
    std::fprintf(stderr, "fsutool: interrupted; %s\n", done.c_str());
    return exit_status;
}
