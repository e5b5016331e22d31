// Fuzz target: the COMMON.FS reader and writer as a pair. An archive FSarchive loads is written
// anew by fs_archive_bytes (or refused with the writer's own message, for names the look-up
// cannot tell apart), the new file loads, every member is found by its name with its bytes, the
// directory is in the look-up's order, and writing it again gives the same bytes.
#include "Exception.h"
#include "FSarchive.h"
#include "FSbuilder.h"
#include "ScratchFile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile in("fs_in"), out("fs_out");
    if (size > 16384) return 0;
    std::vector<FSbuilder::Member> members;
    try {
        const FSarchive archive(in.write(data, size).c_str());
        members = FSbuilder::members_of(archive);
    } catch (const Exception& e) {
        if (e.Message().rfind("Can't load Quillmarsh FS archive!", 0) != 0) std::abort();
        return 0;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = FSbuilder::archive_bytes(members);
    } catch (const Exception& e) {
        if (e.Message().rfind("Cannot write the FS archive: ", 0) != 0) std::abort();
        return 0;
    }
    const FSarchive again(out.write(bytes.data(), bytes.size()).c_str());
    if (again.entry_count != int32_t(members.size())) std::abort();
    for (int32_t i = 1; i < again.entry_count; ++i)
        if (FSarchive::compare_names(again.entries[i - 1].full_name, again.entries[i].full_name) >=
            0)
            std::abort();
    for (const FSbuilder::Member& m : members) {
        const FSentry* e = again.find(m.name.c_str());
        if (e == nullptr || m.name != e->full_name || size_t(e->size) != m.bytes.size() ||
            (e->size > 0 && std::memcmp(e->data, m.bytes.data(), m.bytes.size()) != 0))
            std::abort();
    }
    if (FSbuilder::archive_bytes(FSbuilder::members_of(again)) != bytes) std::abort();
    return 0;
}
