/*
 * Gives the commands their common ground: opening an archive, turning an ITEM into an index,
 * cleaning text for a terminal and ending a run with the right exit status. Errors travel as a
 * thrown Failure, so code after usage_error or data_error is never reached and callers need no
 * error returns. Archive lists the item names once on opening; find, name and label all use
 * positions in that list, while load keeps track of which item is decoded. Text is UTF-8
 * throughout and is widened only to fold case or replace control characters.
 */
#include "Tool.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "ItemNames.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>

namespace {

// Covers 0x00 to 0x1F, 0x7F and 0x80 to 0x9F, so line breaks, tabs and the escape character count
// as well.
bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// For comparing only: each character is lowered by itself, following the C locale in force.
std::wstring folded(const std::string& utf8) {
    std::wstring wide = widen(utf8);
    for (wchar_t& c : wide)
        c = wchar_t(std::towlower(wint_t(c)));
    return wide;
}

} // namespace

std::string counted(int64_t count, const std::string& thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

void usage_error(std::string message) {
    throw Failure{exit_usage, std::move(message)};
}

void data_error(std::string message) {
    throw Failure{exit_data, std::move(message)};
}

// For example "Bad file. \r\n  Try" becomes "Bad file. Try". Breaks at the very start or end leave
// no space behind.
std::string one_line(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') {
            out += text[i];
            continue;
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        // Stops on the last skipped character, so the loop's own ++i lands on the next text;
        // "\r\n" thus counts as one break.
        while (i + 1 < text.size() &&
               (text[i + 1] == ' ' || text[i + 1] == '\n' || text[i + 1] == '\r'))
            ++i;
        if (!out.empty() && i + 1 < text.size()) out += ' ';
    }
    return out;
}

Archive::Archive(const std::string& path) {
    try {
        session_.open_archive(path); // the bytes as given, not re-encoded
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    }
    // Needs the open archive, because fsu() dereferences the session's pointer.
    names_ = item_names(fsu());
}

Archive::~Archive() = default;

void Archive::load(int32_t index) {
    if (index == loaded_ && session_.archive() != nullptr) return;
    // Cleared before the attempt, so after a failed load no item passes for loaded and the next
    // call tries again.
    loaded_ = -1;
    if (session_.load_item(index) != 0)
        data_error("Loading unit failed! (item " + label(index) + " \"" + printable(name(index)) +
                   "\")");
    loaded_ = index;
}

// '#' followed only by digits is read as an index, so "#3" gives 2 and "#0" is refused. A lone "#"
// or "#3a" is looked up as a name.
int32_t Archive::find(const std::string& item) const {
    if (item.size() > 1 && item[0] == '#' && item.find_first_not_of("0123456789", 1) == item.npos) {
        const std::string digits = item.substr(1);
        // Longer than any count of items: out of range without converting.
        const long long n = digits.size() > 10 ? -1 : std::stoll(digits);
        if (n < 1 || n > count())
            usage_error("no item " + item + " (the archive has " + std::to_string(count()) +
                        " items)");
        return int32_t(n - 1);
    }
    std::vector<int32_t> found;
    for (int32_t i = 0; i < count(); ++i)
        if (names_[size_t(i)] == item) found.push_back(i);
    if (found.empty()) {
        std::string hint;
        const std::wstring wanted = folded(item);
        int32_t alike = 0;
        // Counts every name that differs only in case but quotes the first three: five matches
        // give three names and "2 others".
        for (int32_t i = 0; i < count(); ++i) {
            if (folded(names_[size_t(i)]) != wanted) continue;
            if (++alike <= 3)
                hint += (hint.empty() ? "" : " or ") + ("\"" + printable(names_[size_t(i)]) + "\"");
        }
        if (alike > 3) hint += " or " + counted(alike - 3, "other");
        // Tried only when no similar name was found; at most 10 digits keeps stoll within range.
        // "007" suggests #7 if the archive has that many items.
        if (hint.empty() && !item.empty() && item.size() <= 10 &&
            item.find_first_not_of("0123456789") == item.npos) {
            const long long n = std::stoll(item);
            if (n >= 1 && n <= count()) hint = "#" + std::to_string(n);
        }
        usage_error("no item named \"" + printable(item) + "\"" +
                    (hint.empty() ? "" : "; did you mean " + hint + "?"));
    }
    if (found.size() > 1) {
        std::string which;
        for (int32_t i : found)
            which += (which.empty() ? "" : ", ") + label(i);
        usage_error("several items are named \"" + printable(item) + "\" (" + which +
                    "); name one by its #INDEX");
    }
    return found[0];
}

std::string image_name(const char (&name)[4]) {
    return image_display_name(name);
}

// Tested on whole characters, not bytes: in UTF-8 an ordinary letter such as U+00C0 contains the
// byte 0x80, which would look like a control character.
std::string printable(std::string_view utf8) {
    std::wstring wide = widen(utf8);
    for (wchar_t& c : wide)
        if (is_control(char32_t(c))) c = L'?';
    return narrow(wide);
}

void write_out(const std::string& text) {
    // Flushed at once, since stdout is buffered and a full disk may show only then.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        data_error(std::string("Cannot write the output: ") + std::strerror(errno));
}

int report_three_way(int json_version, const std::vector<std::string>& taken,
                     const std::vector<std::string>& conflicts, bool json,
                     const std::string& hint) {
    const bool written = conflicts.empty();
    if (json) {
        const nlohmann::ordered_json doc = {{"version", json_version},
                                            {"taken", taken},
                                            {"conflicts", conflicts},
                                            {"written", written}};
        // The replace handler puts U+FFFD for invalid UTF-8, where dump would otherwise throw.
        write_out(doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    } else {
        std::string text;
        for (const std::string& line : taken)
            text += printable(line) + "\n";
        for (const std::string& line : conflicts)
            text += printable(line) + "\n";
        write_out(text);
    }
    // Comes after the report, so the conflicts are on stdout before the error ends the command.
    if (!written)
        data_error(counted(int64_t(conflicts.size()), "conflict") + "; nothing written (" + hint +
                   ")");
    return exit_ok;
}
