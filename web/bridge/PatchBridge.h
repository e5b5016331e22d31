// PatchBridge: a mod's patch applied to an archive for the web page, both files in the module's
// in-memory file system, through the session's ArchivePatch. May touch: the session and
// embind's val.
#pragma once

#include <emscripten/val.h>

#include <string>

// {ok, message, taken: [line...]}: the patched archive written at `out`; ok false with the
// session's message (a damaged file, or the conflicts, nothing written) otherwise.
emscripten::val apply_patch_files(const std::string& archive, const std::string& patch,
                                  const std::string& out);
