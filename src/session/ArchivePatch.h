// ArchivePatch: mods shared as patches. make_patch keeps what MOD changes against BASE, paired
// and judged as the merge does (ItemPairing; an item drawn as BASE's is unchanged, whatever its
// packing): each changed item as the merge takes a single mod's change (keeping_base) with a
// hash of what BASE's item draws, the added and removed ones, and MOD's order. apply_patch
// applies one to any archive item by item, three-way as the merge decides, pairing the
// archive's items with BASE's as the merge does: an item the patch changes is taken where the
// archive's item still draws as BASE's (or already as the patch's), an item the archive changed
// otherwise is a conflict, as are an item one side removes and the other changes and an item
// both add differently. Items the patch does not touch stay as the archive has them; the
// archive's own added items come after the items of BASE, before the patch's.
// Core code: the archives and platform libraries; no file writing, no output.
#pragma once

#include "PatchFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Reads BASE and MOD (the file system's bytes) and pairs them with pair_items. Throws
// Exception naming a file that cannot be read or is damaged.
Patch make_patch(const std::string& base_path, const std::string& mod_path);

struct PatchResult {
    // One line per change taken ("#3 TANK: changed by the patch") and per conflict
    // ("conflict: #3 TANK changed by the patch and otherwise in the archive").
    std::vector<std::string> taken;
    std::vector<std::string> conflicts;
    std::vector<uint8_t> bytes; // the patched archive; empty while conflicts remain
};

// Applies `patch` to the archive `archive` (an FSU file's bytes; `name` for messages). With
// `force_items` the patch's version wins every conflict. Throws Exception for a damaged archive.
PatchResult apply_patch(std::span<const uint8_t> archive, const std::string& name,
                        const Patch& patch, bool force_items = false);

// What a front end shows when `result` has conflicts: that nothing was written, then the first
// ten conflicts and how many more there are.
std::string conflicts_message(const PatchResult& result);
