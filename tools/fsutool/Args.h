// The checked number forms of fsutool's options. Standard C++ only.
#pragma once

#include <cstdint>
#include <string>

// A palette index: decimal, or hexadecimal after 0x; 0 to 255. Else a usage error.
uint8_t parse_index(const std::string& option, const std::string& text);

// An alpha: 0 (invisible) to 255 (opaque), decimal. Else a usage error.
int32_t parse_alpha(const std::string& option, const std::string& text);

// A palette choice (--palette): true for "used" (only the colours a file uses), false for "full" (the
// exact 256 entries). Else a usage error.
bool parse_palette_used(const std::string& option, const std::string& text);

// A count of pixels: 0 to `max`, decimal. Else a usage error.
int32_t parse_count(const std::string& option, const std::string& text, int32_t max);
// A number from `min` to `max`, else the usage error "OPTION takes WHAT from MIN to MAX (got
// "TEXT")" and `hint`, the same for a number out of range as for no number.
int32_t parse_in_range(const std::string& option, const std::string& text, int32_t min,
                       int32_t max, const std::string& what, const std::string& hint = {});

// A size in bytes: 1 to 2^40, decimal. Else a usage error.
int64_t parse_bytes(const std::string& option, const std::string& text);

// A gamma the viewer's gamma bar can take: 1.00 to 2.00 in steps of 0.05, written with a point.
// Returns the bar's position, 0 to 20; anything else is a usage error.
int parse_gamma_position(const std::string& text);
