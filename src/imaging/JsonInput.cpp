/*
 * Turns JSON bytes into a parsed document, then hands out single fields and names only after
 * checking them. A file goes through the capped read and then the parse, while bytes already in
 * memory enter at the parse and meet the same size cap there. Names travel as text whose code
 * points are byte values, so reading one decodes the UTF-8 first and checks the length afterwards,
 * on the bytes. Failed checks raise Exception with the path or the caller's `where` in the
 * message.
 */
#include "JsonInput.h"

#include "Exception.h"
#include "FileOpen.h"
#include "IndexedImage.h"

#include <vector>

namespace {

// Decodes one UTF-8 sequence at `at`; -1 for a malformed one. The parser has checked the text.
int32_t next_code_point(std::string_view text, size_t& at) {
    const auto byte = [&](size_t k) { return uint8_t(text[k]); };
    const uint8_t lead = byte(at);
    // The lead byte's top bits give the count of bytes that follow: 0xC3 >> 5 is 6, so one
    // follows.
    const int extra = lead < 0x80       ? 0
                      : lead >> 5 == 6  ? 1
                      : lead >> 4 == 14 ? 2
                      : lead >> 3 == 30 ? 3
                                        : -1;
    // The remaining size includes the lead byte, so being equal to `extra` already means a cut-off
    // sequence.
    if (extra < 0 || text.size() - at <= size_t(extra)) return -1;
    // The mask drops the length bits: for 0xC3 0xA9 it is 0x1F, leaving 3, and 3 << 6 | 0x29 gives
    // 0xE9.
    int32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (byte(at + k) >> 6 != 2) return -1;
        c = c << 6 | (byte(at + k) & 0x3F);
    }
    // `at` moves only on success, so a caller must stop at -1 or it would decode the same place
    // again.
    at += size_t(extra) + 1;
    return c;
}

std::string too_large(const std::string& path) {
    return "\"" + path + "\" is larger than the " + std::to_string(max_json_bytes >> 20) +
           " MiB a JSON file of ours holds";
}

} // namespace

nlohmann::json parse_json(std::span<const uint8_t> bytes, const std::string& path) {
    if (bytes.size() > max_json_bytes) throw Exception(too_large(path));
    // Runs during the parse, so nesting too deep stops it before the rest of the document is
    // built. Returning true keeps the value.
    const auto depth = [&](int level, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (level >= max_json_depth) // the outermost value is level 0
            throw Exception("\"" + path + "\" nests deeper than the " +
                            std::to_string(max_json_depth) + " levels a JSON file of ours has");
        return true;
    };
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end(), depth);
    } catch (const nlohmann::json::exception& error) {
        throw Exception("\"" + path + "\" is not JSON: " + error.what());
    }
}

nlohmann::json read_json_file(const std::string& path) {
    // Sized before it is read, so that a huge file costs nothing but this look.
    const std::vector<uint8_t> bytes =
        read_whole_file(path, max_json_bytes, [&](const ReadFault& fault) {
            return fault.kind == ReadFault::too_large ? too_large(path)
                                                      : input_read_message(path, fault, {});
        });
    return parse_json(bytes, path);
}

std::string json_name(std::string_view bytes) {
    std::string out;
    for (const char b : bytes) {
        const uint8_t c = uint8_t(b);
        if (c < 0x80) {
            out += char(c);
        } else {
            // Two bytes are enough for 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9.
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<std::string> name_bytes(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const int32_t c = next_code_point(text, at);
        if (c < 0 || c > 0xFF) return std::nullopt;
        out += char(c);
    }
    return out;
}

std::string archive_name(const std::optional<std::string>& bytes, const std::string& text,
                         size_t size, const std::string& where) {
    // The missing case is tested first because the others dereference `bytes`. An empty name
    // passes.
    if (!bytes || bytes->size() > size || bytes->find('\0') != std::string::npos)
        throw Exception(where + ": the name \"" + text +
                        "\" is not one an archive can hold (at most " + std::to_string(size) +
                        " bytes, each U+0001 to U+00FF)");
    return *bytes;
}

std::string stored_name_field(const nlohmann::json& object, size_t size, const std::string& where) {
    // Only an absent field gives the empty result; one that is present but null still raises in
    // string_field.
    if (!object.is_object() || !object.contains("stored")) return {};
    const std::string text = string_field(object, "stored", where);
    const std::optional<std::string> bytes = name_bytes(text);
    if (!bytes || bytes->size() != size)
        throw Exception(where + ": the stored name \"" + text + "\" is not " +
                        std::to_string(size) + " bytes, each U+0000 to U+00FF");
    return *bytes;
}

int32_t int_field(const nlohmann::json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    // `find` gives end() for a value that is no object too, so that ends in this message. A number
    // written 3.0 is a float and is refused.
    if (found == object.end() || !found->is_number_integer())
        throw Exception(where + " has no whole number \"" + key + "\"");
    // Converting a huge unsigned value directly would wrap: 2^64 - 1 would become -1 and pass the
    // range check. Held at INT64_MAX, it fails there.
    const int64_t value = found->is_number_unsigned() && found->get<uint64_t>() > INT64_MAX
                              ? INT64_MAX
                              : found->get<int64_t>();
    // Far beyond any archive's coordinates, but they are subtracted from each other later.
    if (value < -(int64_t(1) << 20) || value > (int64_t(1) << 20))
        throw Exception(where + ": \"" + key + "\" is out of range");
    return int32_t(value);
}

std::string string_field(const nlohmann::json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        throw Exception(where + " has no text \"" + key + "\"");
    return found->get<std::string>();
}

// The reference points into `object`, which must outlive it.
const nlohmann::json& object_field(const nlohmann::json& object, const char* key,
                                   const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object())
        throw Exception(where + " has no object \"" + key + "\"");
    return *found;
}

const nlohmann::json& array_field(const nlohmann::json& object, const char* key,
                                  const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        throw Exception(where + " has no array \"" + key + "\"");
    return *found;
}
