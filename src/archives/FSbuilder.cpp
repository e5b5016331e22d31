// FSbuilder: the fields written through ByteWriter; sizes summed in 64 bits and checked
// against the largest signed 32-bit offset before they are written.
#include "FSbuilder.h"

#include "ByteWriter.h"
#include "Exception.h"
#include "FSarchive.h"

#include <algorithm>

namespace {

constexpr size_t name_field = 13;
// The 13-byte name, then offset and size at 4 bytes each: 13 + 4 + 4 = 21.
constexpr int64_t entry_bytes = 21;

} // namespace

namespace FSbuilder {

// Copies each member's bytes in directory order, so the result stays valid after the archive is
// released.
std::vector<Member> members_of(const FSarchive& archive) {
    std::vector<Member> out;
    for (int32_t i = 0; i < archive.entry_count; ++i) {
        const FSentry& e = archive.entries[i];
        out.push_back({e.full_name, std::vector<uint8_t>(e.data, e.data + e.size)});
    }
    return out;
}

std::vector<uint8_t> archive_bytes(std::vector<Member> members) {
    // Twelve bytes at most leave room for the terminating zero, without which FSarchive's
    // constructor rejects the entry.
    for (const Member& m : members)
        if (m.name.size() >= name_field || m.name.find('\0') != std::string::npos)
            throw Exception("Cannot write the FS archive: the member name \"" +
                            m.name.substr(0, m.name.find('\0')) +
                            "\" does not fit (up to 12 bytes, no zero byte).");
    // FSarchive::find is a binary search under this same comparison, so any other order would make
    // members unfindable.
    std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return FSarchive::compare_names(a.name.c_str(), b.name.c_str()) < 0;
    });
    // Sorting has put equal names side by side, so comparing neighbours is enough: "a.txt" and
    // "A.TXT" collide here.
    for (size_t i = 1; i < members.size(); ++i)
        if (FSarchive::compare_names(members[i - 1].name.c_str(), members[i].name.c_str()) == 0)
            throw Exception("Cannot write the FS archive: \"" + members[i - 1].name + "\" and \"" +
                            members[i].name + "\" are one name to the look-up.");
    // Also the first member's offset, as the loader demands: two members give 4 + 2 * 21 = 46.
    const int64_t directory_end = 4 + entry_bytes * int64_t(members.size());
    int64_t end = directory_end;
    for (const Member& m : members) {
        end += int64_t(m.bytes.size());
        // Bounding the running total here keeps the 32-bit casts of count, offsets and sizes below
        // lossless.
        if (end > 0x7FFFFFFF)
            throw Exception("Cannot write the FS archive: its members need more than the "
                            "format's 2 GiB of offsets.");
    }
    ByteWriter out(ByteWriter::default_limit, "the FS archive");
    out.reserve(size_t(end));
    out.u32(uint32_t(members.size()));
    int64_t offset = directory_end;
    for (const Member& m : members) {
        out.fixed_text(m.name, name_field);
        out.u32(uint32_t(offset));
        out.u32(uint32_t(m.bytes.size()));
        offset += int64_t(m.bytes.size());
    }
    // Must follow the directory's order, since the offsets above were summed in it.
    for (const Member& m : members)
        out.raw(m.bytes);
    return out.take();
}

} // namespace FSbuilder
