// JsonInput: what the readers of the project's JSON files (info.json, sprite sheet JSON) share:
// a parse under caps on size and nesting, checked fields whose messages say where, and the one
// JSON form of a name's bytes (each byte the code point of the same value, U+0000 to U+00FF), so
// names written by the project come back byte for byte.
// Core code: standard C++, src/platform and nlohmann-json; no UI.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Far past any real archive's info.json or sheet JSON (a few MiB for thousands of images), and
// small enough that the parsed document, some 10 to 40 times the text, stays within memory.
inline constexpr size_t max_json_bytes = size_t(32) << 20;
// The project's JSON nests 4 deep; arrays in arrays past this are no file of ours.
inline constexpr int max_json_depth = 16;

// The bytes of the JSON file at `path`, parsed. Raises Exception naming the file when it cannot
// be read, is larger than max_json_bytes, nests deeper than max_json_depth or is no JSON.
nlohmann::json read_json_file(const std::string& path);
// The same for `bytes`, named `path` in messages.
nlohmann::json parse_json(std::span<const uint8_t> bytes, const std::string& path);

// A name's bytes as JSON text (UTF-8): each byte the code point of its value.
std::string json_name(std::string_view bytes);
// The bytes of a name written by json_name; none when a code point lies past U+00FF.
std::optional<std::string> name_bytes(std::string_view text);
// `bytes`, read from the JSON name `text`, as a name an archive can hold: at most `size` bytes,
// none zero; raises Exception beginning with `where` otherwise (or for no bytes).
std::string archive_name(const std::optional<std::string>& bytes, const std::string& text,
                         size_t size, const std::string& where);
// The optional "stored" bytes beside a name in `object`: exactly `size` bytes, zeros allowed;
// empty when the field is missing (a JSON written before it was kept).
std::string stored_name_field(const nlohmann::json& object, size_t size, const std::string& where);

// Fields of `object`, each a checked type; `where` begins the message of a missing or wrong one
// ("item 3 of \"DIR/info.json\" has no whole number \"x_min\"").
int32_t int_field(const nlohmann::json& object, const char* key, const std::string& where);
std::string string_field(const nlohmann::json& object, const char* key, const std::string& where);
const nlohmann::json& object_field(const nlohmann::json& object, const char* key,
                                   const std::string& where);
const nlohmann::json& array_field(const nlohmann::json& object, const char* key,
                                  const std::string& where);
