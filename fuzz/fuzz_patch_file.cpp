// Fuzz target: the patch file reader on arbitrary bytes. A file it reads is written anew and
// read back to the same file, and applied to a small archive; a refusal must be the reader's
// own message, an application's the archive writer's, one about the patch's own items (damaged,
// or too large to draw) or none.
#include "ArchivePatch.h"
#include "Exception.h"
#include "FSUwriter.h"
#include "PatchFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    Patch patch;
    try {
        patch = read_patch_file({data, size}, "fuzz");
    } catch (const Exception& e) {
        if (e.Message().rfind("Cannot read patch \"fuzz\": ", 0) != 0) std::abort();
        return 0;
    }
    const std::vector<uint8_t> again = patch_file_bytes(patch);
    if (patch_file_bytes(read_patch_file(again, "again")) != again) std::abort();
    static const std::vector<uint8_t> archive = FSUwriter::archive_bytes(
        {0,
         {{"TANK_",
           {FSUwriter::image("A0a", FSUwriter::sprite(0, 0, 2, 1, std::vector<uint8_t>{1, 2}))}},
          {"HAWK_", {}}},
         {}});
    try {
        const PatchResult result = apply_patch(archive, "a", patch);
        if (result.conflicts.empty() == result.bytes.empty()) std::abort();
    } catch (const Exception& e) {
        if (e.Message().find("exceeds 32767") == std::string::npos &&
            e.Message().rfind("Cannot apply the patch's items to \"a\": ", 0) != 0)
            std::abort();
    }
    return 0;
}
