// The pieces fsutool's commands share: failures with their exit status, the archive opened with
// the names the viewer lists, looking up an ITEM, and the text forms of names for a terminal and
// for JSON. May touch: the core (session, archives, imaging, platform) and standard C++; no Qt.
#pragma once

#include "Session.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FSUarchive;

enum ExitStatus { exit_ok = 0, exit_usage = 1, exit_data = 2 };

// Thrown by the commands; main prints the message on one line of stderr and exits with `status`.
struct Failure {
    int status;
    std::string message;
};
[[noreturn]] void usage_error(std::string message);
[[noreturn]] void data_error(std::string message);

// "1 image", "2 images": `count` and `thing`, with an "s" unless the count is one.
std::string counted(int64_t count, const std::string& thing);

// `text` on one line: each line break, with the spaces around it, becomes one space.
std::string one_line(std::string_view text);

// An FSU archive open in a session, with the displayed names of its items as the viewer's list
// shows them (UTF-8).
class Archive {
public:
    // Opens `path`; a file the core refuses is a data error with the core's message.
    explicit Archive(const std::string& path);
    ~Archive();

    Session& session() { return session_; }
    FSUarchive& fsu() { return *session_.archive(); }
    int32_t count() const { return int32_t(names_.size()); }
    const std::string& name(int32_t index) const { return names_[size_t(index)]; }

    // Decodes item `index` unless it is the one loaded; a failure is a data error.
    void load(int32_t index);

    // The index an ITEM stands for: "#N" counts from 1 as the viewer's status bar does; anything
    // else is a displayed name, which must name exactly one item. Else a usage error, with a
    // hint at the names that differ only in case, or at #N for a bare number N in range.
    int32_t find(const std::string& item) const;

    // "#N" for item `index`.
    static std::string label(int32_t index) { return "#" + std::to_string(index + 1); }

private:
    Session session_;
    std::vector<std::string> names_;
    int32_t loaded_ = -1;
};

// An image's name (up to its zero, at most 3 bytes) as UTF-8, as the viewer shows it.
std::string image_name(const char (&name)[4]);

// `utf8` with control characters shown as '?', safe to print on a terminal.
std::string printable(std::string_view utf8);

// Writes `text` to stdout; a failed write is a data error.
void write_out(const std::string& text);

// What merge and apply print of a three-way outcome: with `json` one object (version, taken,
// conflicts, written), else each line taken, then each conflict. Conflicts are then a data
// error "N conflicts; nothing written (HINT)"; none: exit_ok.
int report_three_way(int json_version, const std::vector<std::string>& taken,
                     const std::vector<std::string>& conflicts, bool json, const std::string& hint);
