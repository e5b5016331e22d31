// A progress bar on stderr for fsutool's longer runs. It appears only when stderr is a terminal
// and the work has taken longer than an instant, so quick runs, pipes and files stay silent;
// --quiet and TERM=dumb silence it too.
// Standard C++ and POSIX only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class Progress {
public:
    Progress(std::string label, int64_t total);

    // With `quiet` (fsutool's --quiet) no bar is drawn from then on; neither is one on a terminal
    // that says it cannot move the cursor (TERM=dumb).
    static void set_quiet(bool quiet);
    ~Progress() { finish(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `done` of the total units of work are done.
    void set(int64_t done);
    // Ends the bar's line, if one was drawn; later calls draw nothing.
    void finish();

private:
    void draw(int64_t done);

    using Clock = std::chrono::steady_clock;
    std::string label_;
    int64_t total_;
    bool terminal_;
    bool drawn_ = false;
    bool finished_ = false;
    Clock::time_point start_;
    Clock::time_point last_draw_{};
};
