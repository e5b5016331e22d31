// fsutool's command line: the words after the command split into positional arguments, flags and
// options with values, against the options a command takes; and the checked number forms.
// Standard C++ only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

struct OptionSpec {
    enum Kind {
        flag,  // --zoom
        value, // --out DIR or --out=DIR, once
        list,  // --item A B ... (the words up to the next option), or --item=A; may repeat
    };
    const char* name; // with its dashes
    Kind kind;
};

struct Args {
    std::vector<std::string> positional;
    std::set<std::string> flags;
    std::map<std::string, std::vector<std::string>> values;

    bool has(const std::string& option) const {
        return flags.count(option) != 0 || values.count(option) != 0;
    }
    // The value of a `value` option, or `fallback` when it was not given.
    std::string value(const std::string& option, const std::string& fallback = "") const;
};

// Splits `words` (the command line after the command). Unknown options, missing values and a
// `value` option given twice are usage errors naming `command`. "--" ends the options.
Args parse_args(const std::string& command, const std::vector<std::string>& words,
                std::initializer_list<OptionSpec> options);

// A palette index: decimal, or hexadecimal after 0x; 0 to 255. Else a usage error.
uint8_t parse_index(const std::string& option, const std::string& text);

// A gamma the viewer's gamma bar can take: 1.00 to 2.00 in steps of 0.05, written with a point.
// Returns the bar's position, 0 to 20; anything else is a usage error.
int parse_gamma_position(const std::string& text);
