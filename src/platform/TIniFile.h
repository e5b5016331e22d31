// TIniFile: an INI file (sections in square brackets, lines of key=value) read and written in
// place. Standard C++ and POSIX only; no Qt.
//
// Sections and keys match without regard to ASCII case. A key is looked up in the first section
// of its name that holds it (a section may stand twice); a key that no such section holds is
// added to the first section of the name. CR, LF and CRLF all end a line; a line added takes the
// file's own line break (the first one in the file). Every read takes the file as it is on disk
// and every write goes to the file at once. A write touches only the one line of its key (or
// adds it): comments, blank lines, other keys and other sections stay byte for byte. Reading and
// writing take time and memory linear in the file's size (the file and one copy of it).
//
// Paths and values are bytes: nothing here re-encodes them, so a Latin-1 folder name in a path or
// a value travels from the file to the file system and back unchanged.
//
// A write replaces the file through a temporary file of our pattern (NAME.tmpPID-N) in the same
// folder and a rename, so the file is never left half written, except where a rename would lose
// something the user set up: a file with more than one hard link, or owned by another user, is
// written in place (the links, owner and permissions stay), and so is a file in a folder that
// refuses new files (the space is reserved first, so a full disk fails before a byte changes).
// A file without write permission (0444, also for root) is not written at all. A temporary of our
// pattern left by a process that no longer runs is removed at the next write.
//
// Each write is one read-modify-write of the whole file under an advisory lock (FileLock), and
// each read takes the file under a shared one: two viewers closing at the same moment, each
// writing its keys one by one, lose none of each other's keys. Each wait for the lock is at most
// FileLock::wait_limit, or all of them together within a budget (wait_budget: one for a start-up,
// one for a close). A read whose lock is held past its wait reads the file as it is (a writer
// replaces it whole); a write never goes on: it keeps its key, says so, and the next write tries
// the kept keys again with its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FileLock;
using FileLock_clock = std::chrono::steady_clock; // FileLock::Clock

class TIniFile {
public:
    // `path` is the file system's bytes. Reals are read and written with `decimal_separator`,
    // the user's.
    explicit TIniFile(std::string path, char decimal_separator = '.');

    const std::string& FileName() const { return path_; }

    // From now on every read and write waits for the lock no longer than `total` from now, all
    // of them together; once it is spent each tries once.
    void wait_budget(std::chrono::milliseconds total) { until_ = FileLock_clock::now() + total; }
    // Reads take at most the first `bytes` of the file (a key past them reads as missing), for
    // a reader that must stay bounded on any file (the thumbnailer).
    void read_limit(size_t bytes) { read_limit_ = bytes; }
    // Keys whose write found the lock held by another process, tried again with the next write.
    size_t kept_keys() const { return pending_.size(); }
    char DecimalSeparator() const { return separator_; }

    // Whether the file can be read as it is now: true when it was read or does not exist (a
    // missing file reads as empty and a write creates it). False when it exists but cannot be
    // read: no permission, a folder, a FIFO or device, out of memory. Every read then gives its
    // default and every write raises Exception, so a file the program could not see is never
    // replaced by what little the reads gave. Start-up asks this before trusting the reads.
    bool readable() const { return read_failure().empty(); }
    // Why the file cannot be read ("Permission denied", "Is a directory", "not a regular file",
    // "Cannot allocate memory"); empty when it can.
    std::string read_failure() const;

    // A missing file, section or key gives `def`; so does a value that does not parse, and so
    // does every key of a file that cannot be read (see readable()).
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // Decimal, or hexadecimal after 0x, with an optional sign; 32 bits.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;

    // Raise Exception when the file cannot be read or written, or when `value` holds a line
    // break (it would end the line and start another); the file is unchanged then. The message is
    // "Can't write \"PATH\": REASON."; when another process keeps the file locked, the key is
    // kept for the next write (kept_keys).
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // The shortest general form with up to 15 significant digits: 1.3, 2, 1.05.
    void WriteFloat(std::string_view section, std::string_view key, double value);

    static std::optional<int32_t> parse_integer(std::string_view text);
    std::optional<double> parse_real(std::string_view text) const;
    std::string format_real(double value) const;

private:
    struct Loaded;
    Loaded load() const;
    Loaded load(const FileLock& lock) const;
    void save(const std::string& content) const;

    struct Key {
        std::string section, key, value;
    };
    FileLock_clock::time_point until() const;

    std::string path_;
    char separator_;
    std::optional<FileLock_clock::time_point> until_;
    size_t read_limit_ = SIZE_MAX;
    std::vector<Key> pending_;
};
