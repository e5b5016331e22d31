// ItemNames: the names of an archive's items and images as the list and the viewer show them
// (the INDEX-NAME of many items' files is ArchiveExport's item_label_name).
// Core code: standard C++ and the core libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FSUarchive;

// The displayed name of every item, in order, as UTF-8: the lines FSUarchive::fill_list gives.
std::vector<std::string> item_names(FSUarchive& fsu);

// An image's name as the viewer shows it: up to its zero, at most 3 bytes, as UTF-8.
std::string image_display_name(const char (&name)[4]);
