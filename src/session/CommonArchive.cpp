// CommonArchive: the members copied, one or both palette files replaced, the start-up checks run
// on the new directory before its bytes are made.
#include "CommonArchive.h"

#include "CommonPalette.h"
#include "Exception.h"
#include "FSarchive.h"
#include "UnitsPal.h"

#include <memory>

namespace {

// Compares by FSarchive's name rule and returns the first match, or nullptr. The pointer leads
// into `members` and holds only while that vector is unchanged.
const FSbuilder::Member* find_member(const std::vector<FSbuilder::Member>& members,
                                     const char* name) {
    for (const FSbuilder::Member& m : members)
        if (FSarchive::compare_names(name, m.name.c_str()) == 0) return &m;
    return nullptr;
}

// Borrows the member's bytes without copying them, so the member must outlive the entry; the
// fields not set here stay zero.
FSentry entry_of(const FSbuilder::Member& m) {
    FSentry e{};
    e.data = m.bytes.data();
    e.size = int32_t(m.bytes.size());
    return e;
}

} // namespace

std::vector<CommonListing> common_listing(const FSarchive& archive) {
    // Entry offsets count from the end of the directory. With 10 entries that is 4 + 210 = 214, so
    // an entry at offset 100 is listed at 314.
    const int64_t directory_end = 4 + 21 * int64_t(archive.entry_count);
    std::vector<CommonListing> out;
    for (int32_t i = 0; i < archive.entry_count; ++i) {
        const FSentry& e = archive.entries[i];
        out.push_back({e.full_name, directory_end + e.offset, e.size});
    }
    return out;
}

void check_common_palette(const std::vector<FSbuilder::Member>& members) {
    const auto [units, system] =
        find_palette_files([&](const char* name) { return find_member(members, name); });
    const FSentry u = entry_of(*units), s = entry_of(*system);
    const UnitsPal check(&u, &s); // throws the palette's own messages
}

std::vector<uint8_t> replace_common_member(const FSarchive& archive, const std::string& name,
                                           const std::vector<uint8_t>& bytes) {
    const FSentry* found = archive.find(name.c_str());
    if (found == nullptr)
        throw Exception("COMMON.FS holds no member \"" + name + "\" (names compare in any case).");
    std::vector<FSbuilder::Member> members = FSbuilder::members_of(archive);
    // The entry's place in the directory is used as the member's index, which relies on members_of
    // keeping the directory's order.
    members[size_t(found - archive.entries)].bytes = bytes;
    // Runs after the new bytes are in place, so the check sees the archive as it would be written;
    // replacing one palette file checks the pair.
    if (is_palette_file_name(found->full_name)) check_common_palette(members);
    return FSbuilder::archive_bytes(std::move(members));
}

std::vector<uint8_t> common_with_palette(const FSarchive& archive, const PaletteColours& colours,
                                         double gamma) {
    // Throws when either file is missing, so both pointers can be used below as indexes into the
    // members.
    const auto [units, system] = find_palette_files(archive);
    // The palette being modded keeps its values where they still show the file's colours; a
    // member the palette refuses keeps nothing.
    std::unique_ptr<UnitsPal> kept;
    // A palette that cannot be built is no failure here, as it is about to be replaced: `kept`
    // stays null and the files are made from the colours alone.
    try {
        kept = std::make_unique<UnitsPal>(units, system);
    } catch (const Exception&) {
    }
    const GamePaletteFiles files = game_palette_files(colours, gamma, kept.get());
    std::vector<FSbuilder::Member> members = FSbuilder::members_of(archive);
    members[size_t(units - archive.entries)].bytes = files.units_pal;
    members[size_t(system - archive.entries)].bytes = files.system_pal;
    check_common_palette(members);
    return FSbuilder::archive_bytes(std::move(members));
}
