// CommonArchive: COMMON.FS opened up for modding: its members listed with their place, found as
// start-up finds them, one replaced (every other kept byte for byte) or the palette files made
// from an editor's palette, the new archive checked as start-up checks it before anyone writes
// it. Core code: the archives, imaging and platform libraries; no file writing, no output.
#pragma once

#include "FSbuilder.h"
#include "PaletteFile.h"

#include <cstdint>
#include <string>
#include <vector>

class FSarchive;

struct CommonListing {
    std::string name;   // as stored
    int64_t offset = 0; // in the file
    int64_t size = 0;
};

// The directory of `archive` in its file order.
std::vector<CommonListing> common_listing(const FSarchive& archive);

// Throws Exception as start-up fails on `members` (an archive about to be written): "UNITS.PAL
// not found in COMMON.FS archive!", "SYSTEM.PAL not found in COMMON.FS archive!", or the
// palette's "Can't load palettes! ..." messages for a file of the wrong length.
void check_common_palette(const std::vector<FSbuilder::Member>& members);

// The bytes of `archive` with member `name` (found as FSarchive::find finds it, any case; it
// keeps its stored name) holding `bytes`. Throws Exception for a member that is not there, and
// as check_common_palette when the member is UNITS.PAL or SYSTEM.PAL.
std::vector<uint8_t> replace_common_member(const FSarchive& archive, const std::string& name,
                                           const std::vector<uint8_t>& bytes);

// The bytes of `archive` with UNITS.PAL and SYSTEM.PAL drawing `colours` at `gamma`, each
// palette value kept where it still shows its colour. Throws
// Exception as game_palette_files refuses colours, or as replace_common_member.
std::vector<uint8_t> common_with_palette(const FSarchive& archive, const PaletteColours& colours,
                                         double gamma);
