// PatchBridge: the patch and the archive read from the module's file system, the result written
// there by the safe write.
#include "PatchBridge.h"

#include "ArchivePatch.h"
#include "Exception.h"
#include "FileOpen.h"
#include "PngWriter.h"

emscripten::val apply_patch_files(const std::string& archive, const std::string& patch_path,
                                  const std::string& out) {
    emscripten::val result = emscripten::val::object();
    emscripten::val taken = emscripten::val::array();
    try {
        const Patch patch =
            read_patch_file(read_whole_file(patch_path, max_patch_file), patch_path);
        // The shift is done in 64 bits because an int 1 shifted by 32 is undefined; the value is
        // 4294967296.
        const PatchResult applied =
            apply_patch(read_whole_file(archive, uint64_t(1) << 32), archive, patch);
        // Conflicts come back as data, not as an exception. Returning here, ahead of save_file,
        // leaves whatever is at the output path as it was.
        if (!applied.conflicts.empty()) {
            result.set("ok", false);
            result.set("message", conflicts_message(applied));
            return result;
        }
        save_file(out, applied.bytes);
        // Filled after save_file has returned, so if the save throws an Exception, the list handed
        // back is empty and claims no change.
        for (const std::string& line : applied.taken)
            taken.call<void>("push", line);
        result.set("ok", true);
        result.set("message", std::string());
    } catch (const Exception& error) {
        result.set("ok", false);
        result.set("message", error.Message());
    }
    result.set("taken", taken);
    return result;
}
