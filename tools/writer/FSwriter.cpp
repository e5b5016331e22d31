// FSwriter: builds COMMON.FS files in memory (see FSwriter.h). No file access.
#include "FSwriter.h"

#include "ByteWriter.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The reader's order, written out on its own here so a test that pairs the two checks both.
uint8_t folded(char c) {
    // Unsigned first, so that bytes from 128 up sort after ASCII even where char is signed.
    const auto byte = static_cast<uint8_t>(c);
    // Folding to upper case puts '_' (95) after the letters; folding to lower case would put it
    // before them.
    return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 32) : byte;
}

bool name_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return folded(x) < folded(y); });
}

} // namespace

std::vector<uint8_t> fs_write(std::vector<FSmember> members, bool sort) {
    for (const FSmember& m : members)
        if (m.name.size() > 12) throw std::invalid_argument("FS member name too long: " + m.name);
    if (sort) {
        std::stable_sort(members.begin(), members.end(), [](const FSmember& a, const FSmember& b) {
            return name_less(a.name, b.name);
        });
        // Equal names are neighbours once sorted, so a pair that does not strictly ascend is a
        // duplicate; "a" and "A" count as the same name.
        for (size_t i = 1; i < members.size(); ++i)
            if (!name_less(members[i - 1].name, members[i].name))
                throw std::invalid_argument("FS member name given twice: " + members[i].name);
    }

    ByteWriter out;
    out.i32(static_cast<int32_t>(members.size()));
    // The data starts right after the directory: with 2 members at 4 + 21 * 2 = 46, and a first
    // member of 10 bytes puts the second at 56.
    size_t offset = fs_entry_at(members.size());
    for (const FSmember& m : members) {
        out.fixed_text(m.name, 13);
        out.i32(static_cast<int32_t>(offset));
        out.i32(static_cast<int32_t>(m.bytes.size()));
        offset += m.bytes.size();
    }
    // Must run in the directory's order, because the offsets were summed in it.
    for (const FSmember& m : members)
        out.raw(m.bytes);
    return out.take();
}

void fs_put_i32(std::vector<uint8_t>& file, size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (size_t k = 0; k < 4; ++k)
        file.at(at + k) = static_cast<uint8_t>(v >> (8 * k));
}
