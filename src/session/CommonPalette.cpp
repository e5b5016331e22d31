/*
 * Keeps the palette files' lookup rules in one place: the name test, the refusal message and the
 * search in an open archive.
 */
#include "CommonPalette.h"

#include "Exception.h"

#include <string>

void missing_palette_file(const char* name) {
    throw Exception(std::string(name) + " not found in COMMON.FS archive!");
}

bool is_palette_file_name(const char* name) {
    return FSarchive::compare_names(name, units_pal_name) == 0 ||
           FSarchive::compare_names(name, system_pal_name) == 0;
}

std::pair<const FSentry*, const FSentry*> find_palette_files(const FSarchive& archive) {
    // The lambda selects the header's template, not this overload.
    return find_palette_files([&](const char* name) { return archive.find(name); });
}
