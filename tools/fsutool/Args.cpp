/*
 * Turns the text of an option into a checked number or choice. The number parsers use
 * std::from_chars, which skips no blanks, takes no plus sign and ignores the locale, and they
 * accept a text only when the number reaches its last character. Alpha, count and range go through
 * parse_decimal; index, gamma and byte sizes have forms of their own. A text that fails goes to
 * usage_error with its printable form, so the return after that check sees an accepted value.
 */
#include "Args.h"

#include "Tool.h"

#include <charconv>
#include <cmath>

uint8_t parse_index(const std::string& option, const std::string& text) {
    int base = 10;
    size_t start = 0;
    // The length test leaves a bare "0x" to the decimal branch, which stops at the x and is
    // refused; "0xFE" is read from its third character and gives 254.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    unsigned value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, base);
    // The target is unsigned, so a minus sign is no number here.
    if (text.empty() || error != std::errc() || end != last || value > 255)
        usage_error(option + " takes a palette index from 0 to 255 (got \"" + printable(text) +
                    "\")");
    return uint8_t(value);
}

int parse_gamma_position(const std::string& text) {
    double gamma = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, gamma);
    // 1.30 gives about 6 steps and position 6; 1.33 gives 6.6, which rounds to 7 and is refused
    // for being 0.4 away. The small tolerance is needed because 0.05 has no exact binary form.
    const double steps = (gamma - 1) * 20;
    const double position = std::round(steps);
    // from_chars also reads "inf" and "nan", and comparisons with NaN are false, so finiteness
    // needs its own test.
    if (text.empty() || error != std::errc() || end != last || !std::isfinite(gamma) ||
        position < 0 || position > 20 || std::fabs(steps - position) > 1e-6)
        usage_error("--gamma takes 1.00 to 2.00 in steps of 0.05 (got \"" + printable(text) +
                    "\")");
    return int(position);
}

namespace {

// A decimal number from 0 to `max`, or none.
bool parse_decimal(const std::string& text, int32_t max, int32_t& value) {
    // The signed type lets "-5" parse, hence the test against 0; a number too large for int32_t
    // comes back as an error, not wrapped.
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return !text.empty() && error == std::errc() && end == last && value >= 0 && value <= max;
}

} // namespace

int32_t parse_alpha(const std::string& option, const std::string& text) {
    int32_t value = 0;
    if (!parse_decimal(text, 255, value))
        usage_error(option + " takes an alpha from 0 to 255 (got \"" + printable(text) + "\")");
    return value;
}

bool parse_palette_used(const std::string& option, const std::string& text) {
    if (text != "used" && text != "full")
        usage_error(option + " takes full or used (got \"" + printable(text) + "\")");
    return text == "used";
}

int32_t parse_count(const std::string& option, const std::string& text, int32_t max) {
    int32_t value = 0;
    if (!parse_decimal(text, max, value))
        usage_error(option + " takes a number from 0 to " + std::to_string(max) + " (got \"" +
                    printable(text) + "\")");
    return value;
}

int32_t parse_in_range(const std::string& option, const std::string& text, int32_t min,
                       int32_t max, const std::string& what, const std::string& hint) {
    int32_t value = 0;
    // A value below `min` shares the message for text that is no number.
    if (!parse_decimal(text, max, value) || value < min)
        usage_error(option + " takes " + what + " from " + std::to_string(min) + " to " +
                    std::to_string(max) + " (got \"" + printable(text) + "\")" + hint);
    return value;
}

int64_t parse_bytes(const std::string& option, const std::string& text) {
    int64_t value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc() || end != last || value < 1 ||
        value > (int64_t(1) << 40))
        usage_error(option + " takes a number of bytes from 1 to 1099511627776 (got \"" +
                    printable(text) + "\")");
    return value;
}
