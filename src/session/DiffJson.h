// DiffJson: an ArchiveDiff as the JSON object fsutool diff --json prints and the web page offers
// for download, written here once (nlohmann-json). Core code: standard C++ and nlohmann-json.
#pragma once

#include "ArchiveDiff.h"

#include <string>

// version, a and b (the names the archives were given by), draws_same and every item of `diff`
// with its images; indented by 2, ending in a newline.
std::string diff_json(const ArchiveDiff& diff, const std::string& a, const std::string& b);
