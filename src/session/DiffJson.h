// DiffJson: an ArchiveDiff as the text fsutool diff prints and the web page shows, and as the
// JSON object fsutool diff --json prints and the page offers for download, written here once.
// Core code: standard C++, src/platform and nlohmann-json.
#pragma once

#include "ArchiveDiff.h"

#include <string>

// version, a and b (the names the archives were given by), draws_same and every item of `diff`
// with its images; indented by 2, ending in a newline.
std::string diff_json(const ArchiveDiff& diff, const std::string& a, const std::string& b);
// The same object in pieces, for a report written as it is found: the head up to the items'
// opening bracket, each item (`first` for the first one), and the tail (`empty` when no item
// was written). Together they are diff_json's text.
std::string diff_json_head(const std::string& a, const std::string& b, bool draws_same);
std::string diff_json_item(const ItemDiff& item, bool first);
std::string diff_json_tail(bool empty);

// One line per difference (ArchiveDiff::lines), each ending in a newline, with the control
// characters a name may hold shown as '?' so that a terminal or a page shows them safely.
std::string diff_text(const ArchiveDiff& diff);
// The lines of one item, as diff_text writes them.
std::string diff_text(const ItemDiff& item);
