// ArchiveMerge: a three-way merge of unit archives: mods (MOD.fsu...) against the BASE they
// were made from, item by item and image by image. Items are paired as ItemPairing pairs them
// (stored name, shown name, equal images). An image is changed by a mod when its name or what
// it draws differs from the base's (an image packed anew that draws the same is unchanged, as
// `pack` makes every image); an item when its stored name, its image count or an image is. A
// change one mod makes is taken; the same change made by several (the same names, the same
// drawings) is taken once; different changes to one image or name, an item added by two mods
// under one name with different images, an item one mod removes and another changes, or two
// mods changing one item's images into different counts, are conflicts. `prefer` (1 for the
// first mod) wins the conflicts it takes part in. Items keep BASE's order; added items follow
// in the mods' order; every image a change does not take keeps BASE's packed bytes, and every
// image taken is copied byte for byte from its mod.
// The merged archive is handed back as items made when the writer asks for them, their packed
// bytes ranges of the inputs (held once each), for a writer that streams it
// (FSUwriter::write_made_archive) without holding it whole.
// Core code: the archives and platform libraries; no file writing, no output.
#pragma once

#include "FSUwriter.h"

#include <cstdint>
#include <string>
#include <vector>

struct MergeResult {
    // One line per change taken ("#1 TANK: image #3 A1a from mod 2") and per conflict left
    // ("conflict: #1 TANK image #3 A1a changed by mods 1 and 2"), in BASE's item order, then
    // the added items.
    std::vector<std::string> taken;
    std::vector<std::string> conflicts;
    // The merged archive, as FSUwriter writes it, each item made when asked for (an input's
    // item in place, or the few the merge made); no items while conflicts remain.
    FSUwriter::MadeArchive merged;
    // Its bytes in one buffer; none while conflicts remain.
    std::vector<uint8_t> bytes() const;
};

// Reads BASE and the mods (the file system's bytes); throws Exception naming a file that
// cannot be read or is damaged. `prefer` is 0 for none, else a mod's number from 1.
MergeResult merge_archives(const std::string& base, const std::vector<std::string>& mods,
                           int prefer = 0);
