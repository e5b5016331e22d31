// ItemNames: the names of an archive's items as the list shows them, and the INDEX-NAME that an
// item's files or folder take when several items are written side by side (fsutool's --all, the
// web page's whole-archive export). Core code: standard C++ and the core libraries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FSUarchive;

// The displayed name of every item, in order, as UTF-8: the lines FSUarchive::fill_list gives.
std::vector<std::string> item_names(FSUarchive& fsu);

// An image's name as the viewer shows it: up to its zero, at most 3 bytes, as UTF-8.
std::string image_display_name(const char (&name)[4]);

// The bytes of a stored name that the list shows: an item's (5 bytes) up to its first zero or
// '_', an image's (3 bytes) up to its first zero.
std::string shown_item_bytes(std::string_view stored);
std::string shown_image_bytes(std::string_view stored);
// An item's and an image's name as the list shows it, from its stored bytes, as UTF-8.
std::string shown_item_text(std::string_view stored);
std::string shown_image_text(std::string_view stored);

// Stored bytes as a line of text shows them: in double quotes, printable ASCII as itself
// (a quote or backslash after a backslash), every other byte as \xNN.
std::string stored_text(std::string_view stored);

// "INDEX-NAME" for item `index` of `count` items listed as `name`: the index counted from 1 and
// padded to the width of `count`, so the names sort in the archive's order, and the safe name.
std::string item_label_name(int32_t count, int32_t index, const std::string& name);
