// ItemNames: the list's lines collected through the list box the core sees.
#include "ItemNames.h"

#include "ExportNames.h"
#include "FSUarchive.h"
#include "TListBox.h"
#include "Text.h"

#include <algorithm>
#include <cstring>

namespace {

// Serves as the list box and as its own string list, so fill_list can add its lines here without a
// window. Each line is converted to a narrow string as it arrives.
class NameList : public TListBox, public TStrings {
public:
    TStrings* Items() override { return this; }
    void Clear() override { lines.clear(); }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Add(const std::wstring& line) override { lines.push_back(narrow(line)); }

    std::vector<std::string> lines;
};

} // namespace

std::vector<std::string> item_names(FSUarchive& fsu) {
    NameList list;
    fsu.fill_list(&list);
    // A member of a local is not moved out by a plain return, so the move avoids copying every
    // name.
    return std::move(list.lines);
}

std::string image_display_name(const char (&name)[4]) {
    return narrow(widen(std::string_view(name, strnlen(name, 3))));
}

std::string shown_item_bytes(std::string_view stored) {
    return std::string(shown_item_name(stored));
}

std::string shown_item_text(std::string_view stored) {
    return narrow(widen(shown_item_bytes(stored)));
}

std::string shown_image_bytes(std::string_view stored) {
    // Without a zero, find gives npos and the minimum is 3; substr then also copes with fewer than
    // 3 bytes.
    return std::string(stored.substr(0, std::min<size_t>(stored.find('\0'), 3)));
}

std::string shown_image_text(std::string_view stored) {
    return narrow(widen(shown_image_bytes(stored)));
}

std::string stored_text(std::string_view stored) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : stored) {
        // Unsigned, because a negative char would fail the range test's intent and give a negative
        // index into hex.
        const auto b = static_cast<uint8_t>(c);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += c;
        } else if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out + "\"";
}

std::string item_label_name(int32_t count, int32_t index, const std::string& name) {
    const size_t width = std::to_string(count).size();
    std::string number = std::to_string(index + 1);
    // With 120 items, index 6 becomes "7" and gets two zeros: "007-" and the name. The min keeps
    // the unsigned subtraction from wrapping when the number is wider than the count.
    number.insert(0, width - std::min(width, number.size()), '0');
    return number + "-" + safe_file_name(name);
}
