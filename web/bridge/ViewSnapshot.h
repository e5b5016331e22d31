// ViewSnapshot: what the page shows, written from the view state as JSON text: the sections
// {archive, item, group, bars, image, display, view, comparison, status} that show the parts
// asked for (part::all for the whole snapshot). fsu.js lays the sections of a change over the
// snapshot before. Only writes: every value is the state's.
// May touch: the view state and its session, read only.
#pragma once

#include "ViewState.h"

#include <cstdint>
#include <string>
#include <vector>

// `names`: the items' names as the list shows them. `buffer` is kept from call to call (a bar
// step writes a snapshot each time, without allocating).
std::string view_sections(const ViewState& state, const std::vector<std::string>& names, Parts parts,
                          std::string& buffer);

// "Gamma (1.30):", the gamma bar's caption at `position` (held to the bar's range).
std::string gamma_caption(int32_t position);
