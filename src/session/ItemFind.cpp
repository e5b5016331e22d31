// ItemFind: "#N" parsed digit by digit with its bound checked before each step, so that no
// number can overflow; the name search folds ASCII letters only.
#include "ItemFind.h"

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

std::optional<int32_t> item_number(std::string_view query, int32_t count) {
    query = trimmed(query);
    // The size test refuses a lone "#" and also keeps front() off an empty view.
    if (query.size() < 2 || query.front() != '#') return std::nullopt;
    int64_t n = 0;
    for (const char c : query.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
        // With count 12, "#120" goes 1, 12, 120 and stops here; n never passes count * 10 + 9.
        if (n > count) return std::nullopt;
    }
    // "#0" and "#00" get this far with n still 0.
    if (n < 1) return std::nullopt;
    return int32_t(n - 1);
}

bool name_holds(std::string_view name, std::string_view query) {
    if (query.size() > name.size()) return false;
    // Tries each start where the whole query still fits; an empty query matches at 0, even in an
    // empty name.
    for (size_t at = 0; at + query.size() <= name.size(); ++at) {
        size_t i = 0;
        while (i < query.size() && folded(name[at + i]) == folded(query[i]))
            ++i;
        if (i == query.size()) return true;
    }
    return false;
}

std::vector<int32_t> found_items(const std::vector<std::string>& names, std::string_view query) {
    const int32_t count = int32_t(names.size());
    // A number out of range, such as "#15" among 10 names, falls through and is searched for as
    // plain text, with its spaces.
    if (const std::optional<int32_t> number = item_number(query, count)) return {*number};
    std::vector<int32_t> found;
    for (int32_t i = 0; i < count; ++i)
        if (name_holds(names[size_t(i)], query)) found.push_back(i);
    return found;
}
