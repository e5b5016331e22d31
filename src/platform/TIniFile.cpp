// TIniFile: reading keys from the file as it is, in one pass over its bytes, and rewriting one
// line through a temporary file and a rename (or in place where a rename would lose something).
// Standard C++ and POSIX only.
#include "TIniFile.h"

#include "Exception.h"
#include "FileLock.h"
#include "SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(__cpp_lib_to_chars) || defined(FSU_PORTABLE_PATHS)
#include <locale>
#include <sstream>
#endif

namespace {

enum class Kind { other, section, key };

// One line of the text: [begin, body_end) is the line, [body_end, end) its line break (empty on
// a last line without one).
struct Line {
    size_t begin = 0;
    size_t body_end = 0;
    size_t end = 0;
    Kind kind = Kind::other;
    std::string_view name;  // the section's name or the key, trimmed
    std::string_view value; // a key's value, trimmed
};

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

// The lines of a text one after the other, each looked at once: nothing is kept per line, so a
// file of a hundred million blank lines costs no more memory than its bytes.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    bool next(Line& line) {
        const size_t n = text_.size();
        if (at_ >= n) return false;
        size_t i = at_;
        while (i < n && text_[i] != '\n' && text_[i] != '\r')
            ++i;
        line.begin = at_;
        line.body_end = i;
        if (i < n) i += text_[i] == '\r' && i + 1 < n && text_[i + 1] == '\n' ? 2 : 1;
        line.end = at_ = i;
        classify(line);
        return true;
    }

    std::string_view text() const { return text_; }

private:
    void classify(Line& line) const {
        std::string_view body = text_.substr(line.begin, line.body_end - line.begin);
        if (line.begin == 0 && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
        body = trim(body);
        line.kind = Kind::other;
        if (!body.empty() && body.front() == '[') {
            const size_t close = body.find(']');
            if (close != std::string_view::npos) {
                line.kind = Kind::section;
                line.name = trim(body.substr(1, close - 1));
            }
        } else if (!body.empty() && body.front() != ';' && body.front() != '#') {
            const size_t eq = body.find('=');
            if (eq != std::string_view::npos) {
                line.kind = Kind::key;
                line.name = trim(body.substr(0, eq));
                line.value = trim(body.substr(eq + 1));
            }
        }
    }

    std::string_view text_;
    size_t at_ = 0;
};

// Where a key stands: its line in the first section of the name that holds it; else the end of
// the last key or header line of the first section of the name, after which a new key goes.
// The file's first line break and whether its last line is blank serve a key added at the end.
struct Place {
    bool found = false;
    Line key;
    bool section = false;
    size_t insert_at = 0;
    std::string_view line_break = "\n";
    bool last_line_blank = true;
};

Place locate(std::string_view text, std::string_view section, std::string_view key) {
    Place place;
    bool break_seen = false;
    bool in_section = false; // the current section has the name
    bool in_first = false;   // ...and is the first of the name
    Lines lines(text);
    Line line;
    while (lines.next(line)) {
        if (!break_seen && line.end > line.body_end) {
            place.line_break = text.substr(line.body_end, line.end - line.body_end);
            break_seen = true;
        }
        place.last_line_blank = trim(text.substr(line.begin, line.body_end - line.begin)).empty();
        if (line.kind == Kind::section) {
            in_section = same_name(line.name, section);
            in_first = in_section && !place.section;
            if (in_first) {
                place.section = true;
                place.insert_at = line.end;
            }
        } else if (line.kind == Kind::key && in_section) {
            if (same_name(line.name, key)) {
                place.found = true;
                place.key = line;
                return place;
            }
            if (in_first) place.insert_at = line.end;
        }
    }
    return place;
}

// A line break after what `out` holds, unless it ends with one. A last line cut after its CR (a
// CRLF file cut short) needs only the LF: a whole line break after the CR would add a blank line.
void end_line(std::string& out, std::string_view line_break) {
    if (out.empty() || out.back() == '\n') return;
    if (out.back() == '\r') {
        if (line_break == "\r\n") out += '\n';
        return;
    }
    out += line_break;
}

[[noreturn]] void fail_write(const std::string& path, int error) {
    throw Exception("Can't write \"" + path + "\": " + std::strerror(error) + ".");
}

// A file that exists but is neither a regular file nor a folder: a FIFO, a device, a socket.
constexpr int not_regular = -1;

std::string describe(int error) {
    return error == not_regular ? "not a regular file" : std::strerror(error);
}

// Writes `content` over the file `name` in `dirfd` itself, keeping its inode: its links, owner
// and permissions. The space is reserved before the first byte is written, so a full disk fails
// with the file untouched. 0 or the errno of the failure.
int write_in_place(int dirfd, const char* name, const std::string& content) {
    const int fd = ::openat(dirfd, name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    else if (off_t(content.size()) > info.st_size &&
             ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(content.size())) != 0 &&
             errno != EOPNOTSUPP && errno != ENOSYS)
        error = errno;
    if (error == 0 && !write_all(fd, content.data(), content.size())) error = errno;
    if (error == 0 && ::ftruncate(fd, off_t(content.size())) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// Writes `content` to a new temporary file in `dirfd` with `mode` and renames it over `name`.
// 0 or the errno of the failure; `no_temporary` tells that the temporary could not be created.
int replace_by_rename(int dirfd, const std::string& name, const std::string& content, bool existed,
                      mode_t mode, bool& no_temporary) {
    std::string temporary;
    const int fd = create_temporary(dirfd, name, temporary);
    no_temporary = fd < 0;
    if (no_temporary) return errno;
    int error = 0;
    if (!write_all(fd, content.data(), content.size())) error = errno;
    if (error == 0 && existed) ::fchmod(fd, mode & 07777);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) error = move_into_place(dirfd, temporary, name, true);
    if (error != 0) ::unlinkat(dirfd, temporary.c_str(), 0);
    return error;
}

} // namespace

struct TIniFile::Loaded {
    std::string text;
    int error = 0; // an errno value, or not_regular; 0 when read or missing
};

TIniFile::TIniFile(std::string path, char decimal_separator)
    : path_(std::move(path)), separator_(decimal_separator) {}

FileLock_clock::time_point TIniFile::until() const {
    return until_ ? *until_ : FileLock::Clock::now() + FileLock::wait_limit;
}

TIniFile::Loaded TIniFile::load() const {
    const FileLock lock(path_, FileLock::Mode::shared, until());
    return load(lock);
}

TIniFile::Loaded TIniFile::load(const FileLock& lock) const {
    Loaded loaded;
    // The lock's descriptor is opened without waiting, since a FIFO would wait for a writer for
    // ever; it is not ours to close.
    const int fd = lock.fd();
    if (fd < 0) {
        const int error = lock.open_error();
        if (error != ENOENT && error != ENOTDIR) loaded.error = error;
        return loaded;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        loaded.error = errno;
    else if (S_ISDIR(info.st_mode))
        loaded.error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        loaded.error = not_regular;
    try {
        // One byte more than the size, so the read that sees the end needs no growth.
        if (loaded.error == 0)
            loaded.text.resize(std::min(size_t(info.st_size), read_limit_ - 1) + 1);
        size_t got = 0;
        while (loaded.error == 0 && got < read_limit_) {
            if (got == loaded.text.size())
                loaded.text.resize(std::min(got + got / 2 + 4096, read_limit_));
            const ssize_t n = ::read(fd, loaded.text.data() + got, loaded.text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) loaded.error = errno;
            if (n <= 0) break;
            got += size_t(n);
        }
        loaded.text.resize(got);
    } catch (const std::bad_alloc&) {
        loaded.error = ENOMEM;
    }
    if (loaded.error != 0) loaded.text = std::string();
    return loaded;
}

std::string TIniFile::read_failure() const {
    const Loaded loaded = load();
    return loaded.error == 0 ? std::string() : describe(loaded.error);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    const Loaded loaded = load();
    const Place place = locate(loaded.text, section, key);
    if (!place.found) return std::string(def);
    return std::string(place.key.value);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const std::string text = ReadString(section, key, "");
    return parse_integer(text).value_or(def);
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const std::string text = ReadString(section, key, "");
    return parse_real(text).value_or(def);
}

namespace {

// `text` with `key` of `section` set to `value`: the key's line rewritten, or the key added to
// its section, or the section and key added at the end.
std::string with_key(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value) {
    const Place place = locate(text, section, key);
    std::string out;
    out.reserve(text.size() + key.size() + value.size() + section.size() + 8);
    if (place.found) {
        // Keep the line's indentation, the key as spelled there and its line break.
        const size_t eq = text.find('=', place.key.begin);
        out.append(text.substr(0, eq + 1)).append(value);
        out.append(text.substr(place.key.body_end));
    } else if (place.section) {
        out.append(text.substr(0, place.insert_at));
        end_line(out, place.line_break);
        out.append(key).append("=").append(value).append(place.line_break);
        out.append(text.substr(place.insert_at));
    } else {
        out.append(text);
        if (!out.empty()) {
            end_line(out, place.line_break);
            if (!place.last_line_blank) out += place.line_break;
        }
        out.append("[").append(section).append("]").append(place.line_break);
        out.append(key).append("=").append(value).append(place.line_break);
    }
    return out;
}

} // namespace

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos)
        throw Exception("Can't write \"" + path_ + "\": the value of " + std::string(key) +
                        " holds a line break.");
    // The whole read-modify-write runs under one lock, so two processes writing keys at the same
    // moment each see the other's key and none is lost.
    const FileLock lock(path_, FileLock::Mode::exclusive, until());
    if (lock.busy()) {
        // Kept, never written unlocked into a file another writer may be replacing.
        std::erase_if(pending_, [&](const Key& k) {
            return same_name(k.section, section) && same_name(k.key, key);
        });
        pending_.push_back({std::string(section), std::string(key), std::string(value)});
        throw Exception("Can't write \"" + path_ +
                        "\": another program keeps it locked; the settings are kept to try again.");
    }
    const Loaded loaded = load(lock);
    // A file we could not read is never replaced by what the reads made of it.
    if (loaded.error != 0) {
        pending_.clear();
        if (loaded.error == not_regular) fail_write(path_, EINVAL);
        fail_write(path_, loaded.error);
    }
    std::string out;
    try {
        // The keys kept from writes that found the file locked go first, then this one.
        std::string text = loaded.text;
        for (const Key& k : pending_)
            text = with_key(text, k.section, k.key, k.value);
        out = with_key(text, section, key, value);
    } catch (const std::bad_alloc&) {
        pending_.clear();
        fail_write(path_, ENOMEM);
    }
    pending_.clear();
    save(out);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, format_real(value));
}

std::optional<int32_t> TIniFile::parse_integer(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (base == 16) {
        // Hexadecimal gives the 32 bits as written: 0xFFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFu) return std::nullopt;
        uint32_t bits = static_cast<uint32_t>(magnitude);
        if (negative) bits = 0u - bits;
        return static_cast<int32_t>(bits);
    }
    const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    if (magnitude > limit) return std::nullopt;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                    : static_cast<int32_t>(magnitude);
}

std::optional<double> TIniFile::parse_real(std::string_view text) const {
    text = trim(text);
    // Rewritten with a point so that from_chars, which ignores the C locale, can take it; only
    // the user's separator is accepted, so 1.3 does not read in a locale that writes 1,3.
    std::string plain;
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            plain += text[i++];
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    size_t mantissa = digits();
    if (i < text.size() && text[i] == separator_) {
        ++i;
        plain += '.';
        mantissa += digits();
    }
    if (mantissa == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += text[i++];
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        if (digits() == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    if (plain.front() == '+') plain.erase(0, 1);
    double value = 0;
#if defined(__cpp_lib_to_chars) && !defined(FSU_PORTABLE_PATHS)
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
#else
    // A standard library without from_chars for doubles (the browser's build): the stream in
    // the classic locale reads the same checked text, and fails as from_chars does out of range.
    std::istringstream stream(plain);
    stream.imbue(std::locale::classic());
    if (!(stream >> value) || stream.peek() != std::char_traits<char>::eof()) return std::nullopt;
#endif
    return value;
}

std::string TIniFile::format_real(double value) const {
    char buffer[64];
#if defined(__cpp_lib_to_chars) && !defined(FSU_PORTABLE_PATHS)
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
#else
    // What to_chars gives by definition; the browser's build has only the C locale.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text(buffer);
#endif
    for (char& c : text)
        if (c == '.') c = separator_;
    return text;
}

void TIniFile::save(const std::string& content) const {
    // A symbolic link stays a link: the file it names is the one written.
    std::string target = path_;
    struct stat link_info {};
    if (::lstat(path_.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
        if (char* real = ::realpath(path_.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const int dirfd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) fail_write(path_, errno);

    struct stat info {};
    const bool existed = ::fstatat(dirfd, name.c_str(), &info, 0) == 0;
    int error = 0;
    if (existed && (info.st_mode & 0222) == 0)
        error = EACCES; // made read-only by its owner: respected even where root could write
    else if (existed && ::faccessat(dirfd, name.c_str(), W_OK, AT_EACCESS) != 0)
        error = errno;
    if (error != 0) {
        ::close(dirfd);
        fail_write(path_, error);
    }
    clean_stale_temporaries(dirfd, name);
    // A rename gives a new inode: it would cut a hard link and take the file from its owner.
    const bool in_place = existed && (info.st_nlink > 1 || info.st_uid != ::geteuid());
    bool no_temporary = false;
    if (!in_place)
        error = replace_by_rename(dirfd, name, content, existed, info.st_mode, no_temporary);
    // A folder that refuses new files may still hold a file we can write.
    if (in_place || (no_temporary && existed)) error = write_in_place(dirfd, name.c_str(), content);
    ::close(dirfd);
    if (error != 0) fail_write(path_, error);
}
