// Interrupt: Ctrl+C (SIGINT) during a long run of many items. While an Interrupt lives, the
// signal only raises a flag, which the export reads before each file: it stops after the file
// being written, takes the stopped item's files away again, and says how far it got.
// Standard C++ and POSIX only.
#pragma once

#include <csignal>
#include <string>

class Interrupt {
public:
    Interrupt();
    ~Interrupt();
    Interrupt(const Interrupt&) = delete;
    Interrupt& operator=(const Interrupt&) = delete;

    // Ctrl+C came since the start.
    bool requested() const;

    // The export's question before each file: true while no Ctrl+C came. So that tests can send
    // Ctrl+C at a known point whatever the machine's speed: with FSUTOOL_PAUSE_BEFORE_FILE=N in
    // the environment, the process stops itself (SIGSTOP) before its Nth file, until SIGCONT.
    bool go_on();

    // The exit status of a run stopped by Ctrl+C, as the shell gives one killed by SIGINT.
    static constexpr int exit_status = 128 + SIGINT;
    // Says on stderr "fsutool: interrupted; " and `done`; gives exit_status.
    static int stop(const std::string& done);

private:
    struct sigaction previous_ {};
    long pause_before_ = 0; // the file to stop before, 0 for none
    long files_ = 0;        // the files asked about so far
};
