// ItemFind: which items a typed query finds in the list of item names: "#N" is item N, counted
// from 1 as the status bar counts; any other text finds the names that hold it, regardless of
// the case of ASCII letters. Shared by the window's find box and any other front end.
// Core code: standard C++ only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The item "#N" stands for (index from 0), when `query` has that form (spaces around it allowed)
// and N is 1 to `count`; none otherwise.
std::optional<int32_t> item_number(std::string_view query, int32_t count);

// Whether `name` (UTF-8, as listed) holds `query`, ASCII letters of either case alike. An empty
// query is in every name.
bool name_holds(std::string_view name, std::string_view query);

// The indices of `names` the query finds, in order: the one item of "#N", else every name that
// holds it.
std::vector<int32_t> found_items(const std::vector<std::string>& names, std::string_view query);
