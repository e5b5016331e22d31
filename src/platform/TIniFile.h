// TIniFile: an INI file (sections in square brackets, lines of key=value) read and written in
// place. Standard C++ and POSIX only; no Qt.
//
// Sections and keys match without regard to ASCII case; the first match counts. Every read takes
// the file as it is on disk and every write goes to the file at once, replacing it through a
// temporary file in the same folder and a rename, so the file is never left half written. A write
// touches only the one line of its key (or adds it): comments, blank lines, other keys and other
// sections stay byte for byte, line endings included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TIniFile {
public:
    // `path` is UTF-8. Reals are read and written with `decimal_separator`, the user's.
    explicit TIniFile(std::string path, char decimal_separator = '.');

    const std::string& FileName() const { return path_; }
    char DecimalSeparator() const { return separator_; }

    // A missing file, section or key gives `def`; so does a value that does not parse.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // Decimal, or hexadecimal after 0x, with an optional sign; 32 bits.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;

    // Raise Exception when the file cannot be written, or when `value` holds a line break (it
    // would end the line and start another); the file is unchanged then.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // The shortest general form with up to 15 significant digits: 1.3, 2, 1.05.
    void WriteFloat(std::string_view section, std::string_view key, double value);

    static std::optional<int32_t> parse_integer(std::string_view text);
    std::optional<double> parse_real(std::string_view text) const;
    std::string format_real(double value) const;

private:
    std::string load() const;
    void save(const std::string& content) const;

    std::string path_;
    char separator_;
};
