// TIniFile: reading keys from the file as it is, and rewriting one line through a temporary file
// and a rename. Standard C++ and POSIX only.
#include "TIniFile.h"

#include "Exception.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Kind { other, section, key };

// One line of the file: `raw` is the whole line with its line break, as it stands in the file.
struct Line {
    std::string_view raw;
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

std::string_view without_break(std::string_view raw) {
    if (!raw.empty() && raw.back() == '\n') raw.remove_suffix(1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    return raw;
}

std::vector<Line> split(std::string_view text) {
    std::vector<Line> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        Line line;
        line.raw = text.substr(at, end - at);
        std::string_view body = without_break(line.raw);
        if (at == 0 && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
        body = trim(body);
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
        lines.push_back(line);
        at = end;
    }
    return lines;
}

// Where a key stands: the index of its section's header line (or npos) and of its key line (or
// npos), and the last key or header line of that section, after which a new key goes.
struct Place {
    size_t header = std::string_view::npos;
    size_t key = std::string_view::npos;
    size_t last = std::string_view::npos;
};

Place locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind == Kind::section) {
            if (place.header != std::string_view::npos) break; // the first such section counts
            if (same_name(line.name, section)) place.header = place.last = i;
        } else if (line.kind == Kind::key && place.header != std::string_view::npos) {
            place.last = i;
            if (same_name(line.name, key)) {
                place.key = i;
                break;
            }
        }
    }
    return place;
}

std::string_view line_break_of(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (line.raw.ends_with("\r\n")) return "\r\n";
        if (line.raw.ends_with("\n")) return "\n";
    }
    return "\n";
}

[[noreturn]] void fail_write(const std::string& path, int error) {
    throw Exception("Can't write \"" + path + "\": " + std::strerror(error) + ".");
}

} // namespace

TIniFile::TIniFile(std::string path, char decimal_separator)
    : path_(std::move(path)), separator_(decimal_separator) {}

std::string TIniFile::load() const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    const std::string text = load();
    const std::vector<Line> lines = split(text);
    const Place place = locate(lines, section, key);
    if (place.key == std::string_view::npos) return std::string(def);
    return std::string(lines[place.key].value);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const std::string text = ReadString(section, key, "");
    return parse_integer(text).value_or(def);
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const std::string text = ReadString(section, key, "");
    return parse_real(text).value_or(def);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos)
        throw Exception("Can't write \"" + path_ + "\": the value of " + std::string(key) +
                        " holds a line break.");
    const std::string text = load();
    const std::vector<Line> lines = split(text);
    const Place place = locate(lines, section, key);
    const std::string_view nl = line_break_of(lines);

    std::string out;
    out.reserve(text.size() + key.size() + value.size() + section.size() + 8);
    // A last line cut after its CR (a CRLF file cut short) needs only the LF: a whole line break
    // after the CR would leave the CR in the line's value.
    auto end_line = [&] {
        if (!out.ends_with('\n')) out += out.ends_with('\r') ? std::string_view("\n") : nl;
    };
    if (place.key != std::string_view::npos) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i != place.key) {
                out += lines[i].raw;
                continue;
            }
            // Keep the line's indentation, the key as spelled there and its line break.
            const std::string_view raw = lines[i].raw;
            const size_t eq = raw.find('=');
            out += raw.substr(0, eq + 1);
            out += value;
            out += raw.substr(without_break(raw).size());
        }
    } else if (place.header != std::string_view::npos) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i != place.last) {
                out += lines[i].raw;
                continue;
            }
            out += lines[i].raw;
            end_line();
            out.append(key).append("=").append(value).append(nl);
        }
    } else {
        for (const Line& line : lines)
            out += line.raw;
        if (!out.empty()) {
            end_line();
            if (!lines.empty() && !trim(without_break(lines.back().raw)).empty()) out += nl;
        }
        out.append("[").append(section).append("]").append(nl);
        out.append(key).append("=").append(value).append(nl);
    }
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
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    return value;
}

std::string TIniFile::format_real(double value) const {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == '.') c = separator_;
    return text;
}

void TIniFile::save(const std::string& content) const {
    // A symbolic link stays a link: the file it names is the one replaced.
    std::string target = path_;
    struct stat link_info {};
    if (::lstat(path_.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
        if (char* real = ::realpath(path_.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    struct stat info {};
    const bool existed = ::stat(target.c_str(), &info) == 0;

    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) fail_write(path_, errno);
    }
    if (fd < 0) fail_write(path_, EEXIST);

    int error = 0;
    const char* at = content.data();
    size_t left = content.size();
    while (left > 0 && error == 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
    if (error == 0 && existed) ::fchmod(fd, info.st_mode & 07777);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        fail_write(path_, error);
    }
}
