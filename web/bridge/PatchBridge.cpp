// PatchBridge: the patch and the archive read from the module's file system, the result written
// there by the safe write.
#include "PatchBridge.h"

#include "ArchivePatch.h"
#include "Exception.h"
#include "PngWriter.h"

#include <fstream>
#include <iterator>

namespace {

std::vector<uint8_t> whole(const std::string& path, int64_t limit) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw Exception("Cannot open \"" + path + "\".");
    const std::streamoff size = in.tellg();
    if (size < 0 || size > limit) throw Exception("\"" + path + "\" is too large.");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw Exception("Cannot read \"" + path + "\".");
    return bytes;
}

} // namespace

emscripten::val apply_patch_files(const std::string& archive, const std::string& patch_path,
                                  const std::string& out) {
    emscripten::val result = emscripten::val::object();
    emscripten::val taken = emscripten::val::array();
    try {
        const Patch patch = read_patch_file(whole(patch_path, max_patch_file), patch_path);
        const PatchResult applied = apply_patch(whole(archive, int64_t(1) << 32), archive, patch);
        if (!applied.conflicts.empty()) {
            result.set("ok", false);
            result.set("message", conflicts_message(applied));
            return result;
        }
        save_file(out, applied.bytes);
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
