// CommonPalette: the two palette files inside a COMMON.FS found as start-up finds them (UNITS.PAL,
// then SYSTEM.PAL, by FSarchive's name rule) and refused with start-up's messages when one is
// missing; UnitsPal builds the palette from them. Every reader of COMMON.FS finds them here: the
// open archive, the thumbnail's positioned reads, the members of an archive about to be written.
// Core code: the archives library.
#pragma once

#include "FSarchive.h"

#include <concepts>
#include <utility>

inline constexpr const char* units_pal_name = "UNITS.PAL";
inline constexpr const char* system_pal_name = "SYSTEM.PAL";

// Throws Exception "NAME not found in COMMON.FS archive!".
[[noreturn]] void missing_palette_file(const char* name);

// Whether `name` is one of the two palette files' names (in any case).
bool is_palette_file_name(const char* name);

// UNITS.PAL and SYSTEM.PAL as `find` (a name to its entry, nullptr when there is none) finds
// them, in that order; throws as missing_palette_file for the first that is not there.
template <class Find>
requires std::invocable<Find&, const char*>
auto find_palette_files(Find&& find) {
    const auto units = find(units_pal_name);
    if (units == nullptr) missing_palette_file(units_pal_name);
    const auto system = find(system_pal_name);
    if (system == nullptr) missing_palette_file(system_pal_name);
    return std::pair{units, system};
}

// The same in an open archive.
std::pair<const FSentry*, const FSentry*> find_palette_files(const FSarchive& archive);
