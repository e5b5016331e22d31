// A small JSON reader for the tests: parses fsutool's --json output back into values, so the
// tests check what a JSON reader sees rather than the exact text. Throws std::runtime_error on
// anything that is not JSON.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// Turns a JSON text into a tree of Json values by recursive descent. JsonReader::parse walks the
// text once with a single position that all the reading steps share and move forward, and each
// nested array or object is read by the same step that reads the whole. The finished tree owns its
// strings and containers, so it does not depend on the text it came from. Numbers are held as
// 64-bit integers, with no kind for fractions.
struct Json {
    using Array = std::vector<Json>;
    using Object = std::map<std::string, Json>;
    std::variant<std::nullptr_t, bool, int64_t, std::string, Array, Object> value;

    // These accessors check the kind: std::get throws std::bad_variant_access when the value holds
    // another one.
    const Array& array() const { return std::get<Array>(value); }
    const Object& object() const { return std::get<Object>(value); }
    const std::string& string() const { return std::get<std::string>(value); }
    int64_t number() const { return std::get<int64_t>(value); }
    // A missing key throws std::out_of_range from at() rather than adding an entry.
    const Json& operator[](const std::string& key) const { return object().at(key); }
};

class JsonReader {
public:
    static Json parse(const std::string& text) {
        JsonReader reader(text);
        Json value = reader.read();
        reader.skip_space();
        // Catches what a value leaves behind: "1.5" reads as 1, and the ".5" ends here.
        if (reader.at_ != text.size()) reader.fail("text after the value");
        return value;
    }

private:
    explicit JsonReader(const std::string& text) : text_(text) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at byte " + std::to_string(at_));
    }
    void skip_space() {
        while (at_ < text_.size() && std::string(" \t\r\n").find(text_[at_]) != std::string::npos)
            ++at_;
    }
    // Leaves at_ on the character it returns, so a caller can step over it with ++at_.
    char peek() {
        skip_space();
        if (at_ == text_.size()) fail("unexpected end");
        return text_[at_];
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected '") + c + "'");
        ++at_;
    }
    bool literal(const std::string& word) {
        if (text_.compare(at_, word.size(), word) != 0) return false;
        at_ += word.size();
        return true;
    }

    Json read() {
        const char c = peek();
        if (c == '{') {
            ++at_;
            Json::Object object;
            if (peek() == '}') return ++at_, Json{object};
            for (;;) {
                std::string key = read_string();
                expect(':');
                // A key given twice keeps its last value.
                object[key] = read();
                if (peek() == '}') return ++at_, Json{object};
                expect(',');
            }
        }
        if (c == '[') {
            ++at_;
            Json::Array array;
            if (peek() == ']') return ++at_, Json{array};
            for (;;) {
                // After a comma a value must follow: "[1,]" fails inside read(), at the ']'.
                array.push_back(read());
                if (peek() == ']') return ++at_, Json{array};
                expect(',');
            }
        }
        if (c == '"') return Json{read_string()};
        if (literal("null")) return Json{nullptr};
        if (literal("true")) return Json{true};
        if (literal("false")) return Json{false};
        size_t used = 0;
        try {
            // Both a text with no digits and a number beyond int64_t make stoll throw a
            // std::logic_error; at_ has not moved then, so the error names the value's first byte.
            const int64_t n = std::stoll(text_.substr(at_), &used);
            at_ += used;
            return Json{n};
        } catch (const std::logic_error&) {
            fail("not a value");
        }
    }

    // Escapes \uXXXX come back as UTF-8 (the tests need no surrogate pairs).
    std::string read_string() {
        expect('"');
        std::string out;
        for (;;) {
            if (at_ == text_.size()) fail("unterminated string");
            const char c = text_[at_++];
            if (c == '"') return out;
            // The cast keeps bytes of 0x80 and above, negative where char is signed, from counting
            // as control characters.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ == text_.size()) fail("unterminated escape");
            const char e = text_[at_++];
            // Paired by position: 'n' is at index 5 in the first, the newline at index 5 in the
            // second.
            const std::string simple = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
            if (const size_t k = simple.find(e); k != std::string::npos) {
                out += meant[k];
            } else if (e == 'u' && text_.size() - at_ >= 4) {
                const unsigned cp = std::stoul(text_.substr(at_, 4), nullptr, 16);
                at_ += 4;
                if (cp < 0x80) {
                    out += char(cp);
                } else if (cp < 0x800) {
                    out += char(0xC0 | cp >> 6);
                    out += char(0x80 | (cp & 0x3F));
                } else {
                    out += char(0xE0 | cp >> 12);
                    out += char(0x80 | (cp >> 6 & 0x3F));
                    out += char(0x80 | (cp & 0x3F));
                }
            } else {
                fail("bad escape");
            }
        }
    }

    // Held by reference, so the text must outlive the reader; parse keeps the reader local to its
    // own call.
    const std::string& text_;
    size_t at_ = 0;
};
