#include "Args.h"

#include "Tool.h"

#include <charconv>
#include <cmath>

namespace {

const OptionSpec* find_option(std::initializer_list<OptionSpec> options, const std::string& name) {
    for (const OptionSpec& o : options)
        if (name == o.name) return &o;
    return nullptr;
}

bool is_option(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

// A value may start with one dash (-1 is then refused as a number, not taken for an option).
bool is_long_option(const std::string& word) {
    return word.rfind("--", 0) == 0;
}

} // namespace

std::string Args::value(const std::string& option, const std::string& fallback) const {
    const auto it = values.find(option);
    return it == values.end() || it->second.empty() ? fallback : it->second.front();
}

Args parse_args(const std::string& command, const std::vector<std::string>& words,
                std::initializer_list<OptionSpec> options) {
    const std::string hint = " (see fsutool " + command + " --help)";
    Args args;
    bool options_over = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (options_over || !is_option(word)) {
            args.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            options_over = true;
            continue;
        }
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const OptionSpec* option = find_option(options, name);
        if (option == nullptr) usage_error("unknown option " + name + hint);
        if (option->kind == OptionSpec::flag) {
            if (equals != std::string::npos) usage_error(name + " takes no value" + hint);
            args.flags.insert(name);
            continue;
        }
        std::vector<std::string>& values = args.values[name];
        if (option->kind == OptionSpec::value && !values.empty())
            usage_error(name + " is given twice" + hint);
        const size_t before = values.size();
        if (equals != std::string::npos) {
            values.push_back(word.substr(equals + 1));
        } else if (option->kind == OptionSpec::value) {
            if (i + 1 < words.size() && !is_long_option(words[i + 1])) values.push_back(words[++i]);
        } else {
            while (i + 1 < words.size() && !is_long_option(words[i + 1]))
                values.push_back(words[++i]);
        }
        if (values.size() == before || values.back().empty())
            usage_error(name + " needs a value" + hint);
    }
    return args;
}

uint8_t parse_index(const std::string& option, const std::string& text) {
    int base = 10;
    size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    unsigned value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, base);
    if (text.empty() || error != std::errc() || end != last || value > 255)
        usage_error(option + " takes a palette index from 0 to 255 (got \"" + printable(text) +
                    "\")");
    return uint8_t(value);
}

int parse_gamma_position(const std::string& text) {
    double gamma = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, gamma);
    const double steps = (gamma - 1) * 20;
    const double position = std::round(steps);
    if (text.empty() || error != std::errc() || end != last || !std::isfinite(gamma) ||
        position < 0 || position > 20 || std::fabs(steps - position) > 1e-6)
        usage_error("--gamma takes 1.00 to 2.00 in steps of 0.05 (got \"" + printable(text) +
                    "\")");
    return int(position);
}
