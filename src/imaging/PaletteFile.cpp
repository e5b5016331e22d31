// PaletteFile: the writers and the reader of the editors' palette files, and the game's palette
// files made from 256 colours. Text files are read line by line; every number is checked to be a
// whole 0 to 255 before it is stored.
#include "PaletteFile.h"

#include "Exception.h"
#include "FSarchive.h"
#include "PngReader.h"
#include "PngSink.h"
#include "UnitsPal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kColours = 256;
// These split the 256 indices into three runs: 0 to 127 have no file, 128 to 223 are 96 colours
// (288 bytes) and 224 to 255 are 32 colours (96 bytes).
constexpr int kUnitsFirst = 128, kSystemFirst = 224;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Being noreturn lets a reader end in a call to this without a return value, as
// read_palette_colours does.
[[noreturn]] void refuse(const std::string& name, const std::string& why) {
    throw Exception("Cannot read palette \"" + name + "\": " + why);
}

// Two decimals give 1.3 as "1.30", the digit, point and two digits that told_gamma looks for when
// the GPL file is read back.
std::string gamma_text(double gamma) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", gamma);
    return text;
}

std::vector<uint8_t> text_bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Only plain C data lives in this frame, so libpng's longjmp skips no destructor.
bool write_swatch(png_structp png, png_infop info, PngSink* sink, const png_color* plte,
                  png_byte (*rows)[16]) {
    // A libpng error in any call below returns here a second time with a nonzero value, so this
    // must stay ahead of them all.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, sink, png_sink_write, png_sink_flush);
    png_set_IHDR(png, info, 16, 16, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, plte, 256);
    png_write_info(png, info);
    for (int r = 0; r < 16; ++r)
        png_write_row(png, rows[r]);
    png_write_end(png, info);
    return true;
}

std::vector<uint8_t> png_swatch(const PaletteColours& colours) {
    std::vector<uint8_t> bytes;
    // The one sink collects the output into bytes and keeps the error message, so it is handed to
    // libpng both as the error pointer and as the write pointer.
    PngSink sink{&bytes};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, png_sink_error, png_sink_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    png_color plte[kColours];
    for (int i = 0; i < kColours; ++i)
        plte[i] = {colours[size_t(i)][0], colours[size_t(i)][1], colours[size_t(i)][2]};
    png_byte rows[16][16];
    // Each pixel holds its own position as its index, so index 200 sits at row 12, column 8.
    // read_png relies on this row order to get the colours back.
    for (int i = 0; i < kColours; ++i)
        rows[i / 16][i % 16] = png_byte(i);
    // Without an info structure nothing is written, and the failure is reported below, after the
    // clean-up.
    const bool written = info != nullptr && write_swatch(png, info, &sink, plte, rows);
    // libpng's structures are freed before the throw, so the failing path releases them too. A
    // null argument stands for a structure that was never made.
    png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
    if (!written)
        throw Exception(std::string("Cannot make the palette PNG: ") +
                        (sink.message[0] != 0 ? sink.message : "libpng failed"));
    return bytes;
}

// The lines of a text file, without their line ends (LF, CR LF or CR).
std::vector<std::string_view> lines_of(std::span<const uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == text.npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one line end: in "a\r\nb" the search stops at 1, this moves on to 2, and
        // the next line starts at 3. A line end that closes the file adds no empty line after it.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Reads up to three whole numbers 0..255 separated by blanks from the start of `line`; false
// when the line does not start with three of them.
bool three_values(std::string_view line, PaletteColour& colour) {
    const char* at = line.data();
    const char* end = line.data() + line.size();
    for (int k = 0; k < 3; ++k) {
        // from_chars skips no blanks itself, so they are passed here before each number.
        while (at < end && (*at == ' ' || *at == '\t'))
            ++at;
        unsigned value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        // A minus sign is no part of an unsigned number, so "-1" fails as having no digits, and
        // "256" fails the range test.
        if (error != std::errc() || next == at || value > 255) return false;
        // A number must end at a blank or at the end of the line, so "12.5" and "1,2,3" are
        // refused. Text after the third value is left to the caller to judge.
        if (next < end && *next != ' ' && *next != '\t') return false;
        colour[size_t(k)] = uint8_t(value);
        at = next;
    }
    return true;
}

void take(std::vector<PaletteColour>& out, const PaletteColour& colour, const std::string& name) {
    // The test comes before the push, so a long file is refused at its 257th colour instead of
    // being collected to its end.
    if (out.size() >= size_t(kColours)) refuse(name, "it holds more than 256 colours.");
    out.push_back(colour);
}

PaletteColours exactly_256(const std::vector<PaletteColour>& got, const std::string& name) {
    // The copy below fills a fixed array of 256, so the count must match before it runs.
    if (got.size() != size_t(kColours))
        refuse(name,
               "it holds " + std::to_string(got.size()) + " colours; the game's palette has 256.");
    PaletteColours out;
    std::copy(got.begin(), got.end(), out.begin());
    return out;
}

// "1.30" in "... (gamma 1.30)" as the writer names the file; false for any other text.
bool told_gamma(std::string_view line, double& gamma) {
    // The last "(gamma " is taken, so a title that holds the same words does not mislead the
    // search.
    const size_t at = line.rfind("(gamma ");
    // 12 is the 7 characters of "(gamma ", 4 of the number and the closing bracket. With the
    // length fixed, the four characters read below are sure to exist.
    if (at == line.npos || line.size() != at + 12 || line.back() != ')') return false;
    const std::string_view g = line.substr(at + 7, 4);
    if (!std::isdigit(uint8_t(g[0])) || g[1] != '.' || !std::isdigit(uint8_t(g[2])) ||
        !std::isdigit(uint8_t(g[3])))
        return false;
    // "1.30" gives 1 + 3 / 10.0 + 0 / 100.0, which is 1.3.
    gamma = (g[0] - '0') + (g[2] - '0') / 10.0 + (g[3] - '0') / 100.0;
    return true;
}

PaletteColours read_gpl(std::span<const uint8_t> bytes, const std::string& name, double* gamma) {
    const std::vector<std::string_view> lines = lines_of(bytes);
    std::vector<PaletteColour> got;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        double g = 0;
        // The gamma has to be picked up before the test below, which skips every "Name:" line.
        if (line.starts_with("Name:") && gamma != nullptr && told_gamma(line, g)) *gamma = g;
        if (line.empty() || line.front() == '#' || line.starts_with("Name:") ||
            line.starts_with("Columns:"))
            continue;
        PaletteColour colour{};
        // The colour's name after the three numbers is optional and ignored.
        if (!three_values(line, colour))
            refuse(name, "line " + std::to_string(i + 1) + " is no \"R G B name\" colour.");
        take(got, colour, name);
    }
    return exactly_256(got, name);
}

PaletteColours read_jasc(std::span<const uint8_t> bytes, const std::string& name) {
    const std::vector<std::string_view> lines = lines_of(bytes);
    if (lines.size() < 3 || trimmed(lines[1]) != "0100")
        refuse(name, "its JASC-PAL header is not \"JASC-PAL\", \"0100\" and a count.");
    unsigned count = 0;
    const std::string_view count_text = trimmed(lines[2]);
    const auto [end, error] =
        std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
    // The number must use up the whole text: "256x" stops early and is refused, and an empty line
    // gives an error from from_chars.
    if (error != std::errc() || end != count_text.data() + count_text.size())
        refuse(name,
               "its colour count \"" + std::string(count_text.substr(0, 16)) + "\" is no number.");
    std::vector<PaletteColour> got;
    for (size_t i = 3; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (line.empty()) continue;
        PaletteColour colour{};
        // Only digits and blanks may follow the three values, so a fourth number is passed over
        // while a name, which GPL allows, is refused.
        if (!three_values(line, colour) ||
            trimmed(line).find_first_not_of("0123456789 \t") != std::string_view::npos)
            refuse(name, "line " + std::to_string(i + 1) + " is no \"R G B\" colour.");
        take(got, colour, name);
    }
    // The header must agree with the lines before the total is judged: 16 colours under a count of
    // 16 pass here and are refused by exactly_256.
    if (got.size() != count)
        refuse(name, "its header counts " + std::to_string(count) + " colours but it holds " +
                         std::to_string(got.size()) + ".");
    return exactly_256(got, name);
}

// The caller has made sure of 768 or 772 bytes, so the loop's last read, at 767, stays inside.
PaletteColours read_act(std::span<const uint8_t> bytes, const std::string& name) {
    // 772 bytes: the colours, then the number in use and the transparent index (big-endian).
    if (bytes.size() == 772) {
        // The bytes 1 and 0 give 1 << 8 | 0, which is 256. A count of 0 is accepted as well, and
        // the transparent index is not used.
        const unsigned count = unsigned(bytes[768]) << 8 | bytes[769];
        if (count != 0 && count != unsigned(kColours))
            refuse(name,
                   "it holds " + std::to_string(count) + " colours; the game's palette has 256.");
    }
    PaletteColours out;
    for (int i = 0; i < kColours; ++i)
        out[size_t(i)] = {bytes[size_t(3 * i)], bytes[size_t(3 * i + 1)], bytes[size_t(3 * i + 2)]};
    return out;
}

PaletteColours read_png(std::span<const uint8_t> bytes, const std::string& name) {
    const FilePicture picture = PngReader::read_picture(bytes, name);
    std::vector<PaletteColour> got;
    // Gives one pixel's colour from either kind of picture, through the table or from four bytes a
    // pixel. Alpha is dropped in both cases.
    const auto colour_of = [&](size_t pixel) -> PaletteColour {
        if (picture.indexed) {
            const uint8_t index = picture.pixels[pixel];
            // A PNG's table may have fewer than 256 entries, so a pixel's index is checked before
            // it is looked up.
            if (index >= picture.table.size())
                refuse(name, "pixel " + std::to_string(pixel) + " has no colour in its table.");
            const Rgba& c = picture.table[index];
            return {c[0], c[1], c[2]};
        }
        const uint8_t* c = &picture.pixels[4 * pixel];
        return {c[0], c[1], c[2]};
    };
    // This comes before the table is considered: in a swatch the pixels' positions give the order,
    // so a table that an editor sorted or shortened by merging equal colours still reads
    // correctly.
    if (picture.width == 16 && picture.height == 16) {
        for (size_t p = 0; p < size_t(kColours); ++p)
            got.push_back(colour_of(p));
    } else if (picture.indexed) {
        // At any other size the table's own order gives the indices, and exactly_256 then refuses
        // a table that is short.
        for (const Rgba& c : picture.table)
            take(got, {c[0], c[1], c[2]}, name);
    } else {
        refuse(name, "it is no 16 x 16 swatch and has no colour table.");
    }
    return exactly_256(got, name);
}

PaletteColours read_json(std::span<const uint8_t> bytes, const std::string& name, double* gamma) {
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value and is
    // refused with the palette's name.
    const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) refuse(name, "it is no valid JSON.");
    // The order of the tests matters: a const json may be indexed only by a key it has.
    if (!doc.is_object() || !doc.contains("colours") || !doc["colours"].is_array())
        refuse(name, "it has no \"colours\" array.");
    if (gamma != nullptr && doc.contains("gamma") && doc["gamma"].is_number()) {
        const double g = doc["gamma"].get<double>();
        // A gamma outside 1 to 2 is ignored rather than refused, and the caller's value stays.
        if (g >= 1 && g <= 2) *gamma = g;
    }
    std::vector<PaletteColour> got;
    for (const nlohmann::json& entry : doc["colours"]) {
        // An entry may be an object with an "rgb" array, as palette_file_bytes writes it, or the
        // bare array itself.
        const nlohmann::json* rgb =
            entry.is_object() && entry.contains("rgb") ? &entry["rgb"] : &entry;
        if (!rgb->is_array() || rgb->size() != 3)
            refuse(name, "colour " + std::to_string(got.size()) + " is no [R, G, B].");
        PaletteColour colour{};
        for (size_t k = 0; k < 3; ++k) {
            const nlohmann::json& v = (*rgb)[k];
            // 12.0 is refused because it is not stored as an integer. An unsigned number too large
            // for int64_t turns negative in the conversion, so the first comparison catches it.
            if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255)
                refuse(name, "colour " + std::to_string(got.size()) +
                                 " has a value that is no whole number from 0 to 255.");
            colour[k] = uint8_t(v.get<int64_t>());
        }
        take(got, colour, name);
    }
    return exactly_256(got, name);
}

bool starts_with(std::span<const uint8_t> bytes, std::string_view prefix) {
    // The length is compared first so that memcmp does not read past the end of a short file.
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

} // namespace

bool palette_format_named(std::string_view name, PaletteFormat& format) {
    const std::string n = lower(name);
    // The names come from palette_format_name, so a new format needs an entry in this list as well
    // as a case there. `format` is left alone when nothing matches.
    for (PaletteFormat f : {PaletteFormat::gpl, PaletteFormat::pal, PaletteFormat::act,
                            PaletteFormat::png, PaletteFormat::json})
        if (n == palette_format_name(f)) {
            format = f;
            return true;
        }
    return false;
}

bool palette_format_of_path(std::string_view path, PaletteFormat& format) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "a.gpl/file" has no extension.
    if (dot == path.npos || (slash != path.npos && dot < slash)) return false;
    return palette_format_named(path.substr(dot + 1), format);
}

const char* palette_format_name(PaletteFormat format) {
    switch (format) {
    case PaletteFormat::gpl:
        return "gpl";
    case PaletteFormat::pal:
        return "pal";
    case PaletteFormat::act:
        return "act";
    case PaletteFormat::png:
        return "png";
    case PaletteFormat::json:
        return "json";
    }
    return "";
}

PaletteColours palette_colours(const UnitsPal& pal) {
    PaletteColours out;
    for (int i = 0; i < kColours; ++i)
        for (int k = 0; k < 3; ++k)
            out[size_t(i)][size_t(k)] = pal.gamma_table[pal.palette[3 * i + k]];
    return out;
}

std::string palette_entry_name(int index, const PaletteLabels& labels) {
    std::string name = "Index " + std::to_string(index);
    if (index == 253) name += " (shadow pixels)";
    if (index == 254) name += " (transparent)";
    // The notes add up rather than exclude each other: with a shadow label of 253 the name is
    // "Index 253 (shadow pixels) (shadow colour)".
    if (index == labels.shadow) name += " (shadow colour)";
    if (index == labels.background) name += " (background)";
    return name;
}

std::vector<uint8_t> palette_file_bytes(const PaletteColours& colours, PaletteFormat format,
                                        const PaletteLabels& labels) {
    switch (format) {
    case PaletteFormat::gpl: {
        // The bracketed gamma must end the "Name:" line in just this form, or told_gamma will not
        // find it again.
        std::string text = "GIMP Palette\nName: " + labels.title + " (gamma " +
                           gamma_text(labels.gamma) + ")\nColumns: 16\n#\n";
        for (int i = 0; i < kColours; ++i) {
            char line[24];
            const PaletteColour& c = colours[size_t(i)];
            std::snprintf(line, sizeof line, "%3d %3d %3d\t", c[0], c[1], c[2]);
            text += line + palette_entry_name(i, labels) + "\n";
        }
        return text_bytes(text);
    }
    case PaletteFormat::pal: {
        // CR LF, as the program the format comes from writes it.
        std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
        for (const PaletteColour& c : colours)
            text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) +
                    "\r\n";
        return text_bytes(text);
    }
    case PaletteFormat::act: {
        std::vector<uint8_t> bytes;
        // This makes the plain 768-byte form, without the count and transparent index that
        // read_act also accepts.
        for (const PaletteColour& c : colours)
            bytes.insert(bytes.end(), c.begin(), c.end());
        return bytes;
    }
    case PaletteFormat::png:
        return png_swatch(colours);
    case PaletteFormat::json: {
        // The ordered kind of json keeps the keys in the order they are written here.
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (int i = 0; i < kColours; ++i) {
            const PaletteColour& c = colours[size_t(i)];
            // Eight bytes hold "#", six hex digits and the closing zero exactly.
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02X%02X%02X", c[0], c[1], c[2]);
            entries.push_back({{"index", i},
                               {"rgb", {c[0], c[1], c[2]}},
                               {"hex", hex},
                               {"name", palette_entry_name(i, labels)}});
        }
        const nlohmann::ordered_json doc = {{"version", 1},
                                            {"title", labels.title},
                                            {"gamma", std::stod(gamma_text(labels.gamma))},
                                            {"shadow", labels.shadow},
                                            {"background", labels.background},
                                            {"colours", entries}};
        // Bytes in the title that are not valid UTF-8 are replaced, where the default handling
        // would throw.
        return text_bytes(doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    }
    }
    return {};
}

PaletteColours read_palette_colours(std::span<const uint8_t> bytes, const std::string& name,
                                    double* gamma) {
    if (int64_t(bytes.size()) > max_palette_file)
        refuse(name, "it is larger than any palette file (16 MiB).");
    // Kinds with a signature are tried first. A bare colour table has none and is known by its
    // size alone, so it comes after them and after JSON.
    if (starts_with(bytes, "GIMP Palette")) return read_gpl(bytes, name, gamma);
    if (starts_with(bytes, "JASC-PAL")) return read_jasc(bytes, name);
    if (starts_with(bytes, "\x89PNG")) return read_png(bytes, name);
    size_t first = 0;
    while (first < bytes.size() && std::isspace(bytes[first]))
        ++first;
    if (first < bytes.size() && bytes[first] == '{') return read_json(bytes, name, gamma);
    if (bytes.size() == 768 || bytes.size() == 772) return read_act(bytes, name);
    if (bytes.size() == 288 || bytes.size() == 96)
        refuse(name, "it is of the size of the game's own UNITS.PAL or SYSTEM.PAL, which hold "
                     "part of the palette; put such a file into COMMON.FS with fsutool common "
                     "replace.");
    refuse(name, "it is no GIMP palette, JASC-PAL, Adobe colour table (768 bytes), PNG or JSON "
                 "palette.");
}

std::string index_ranges(const std::vector<int>& indices) {
    std::string out;
    // There is no step in the loop header, as each pass jumps past the run it wrote: for 3, 17,
    // 18, 19, 20 the second pass moves j from 1 to 4, writes "17-20" and goes on at 5. An empty
    // list gives an empty string.
    for (size_t i = 0; i < indices.size();) {
        size_t j = i;
        while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1)
            ++j;
        out += (out.empty() ? "" : ", ") + std::to_string(indices[i]) +
               (j > i ? "-" + std::to_string(indices[j]) : "");
        i = j + 1;
    }
    return out;
}

GamePaletteFiles game_palette_files(const PaletteColours& colours, double gamma,
                                    const UnitsPal* kept) {
    // The gamma table is UnitsPal's own, made on black palette files.
    static const uint8_t black[288] = {};
    FSentry units{}, system{};
    // One block of zeros serves as both files, the second using its first 96 bytes. Only the gamma
    // table of `curve` is used below, not its colours.
    units.data = system.data = black;
    units.size = 288;
    system.size = 96;
    UnitsPal curve(&units, &system);
    curve.set_gamma(gamma);
    // For each shown value the largest stored value that shows it (so white stays 255 where the
    // curve holds the top values at 255); -1 where none does.
    std::array<int, 256> stored;
    stored.fill(-1);
    // Going upwards lets a later, larger value overwrite a smaller one that shows the same.
    for (int v = 0; v < 256; ++v)
        stored[curve.gamma_table[v]] = v;
    std::vector<int> not_black, unreachable;
    GamePaletteFiles files;
    for (int i = 0; i < kColours; ++i) {
        const PaletteColour& c = colours[size_t(i)];
        if (i < kUnitsFirst) {
            // A colour here has no file to go to, so it is only noted, and the loop goes on to
            // collect every such entry for one message.
            if (c != PaletteColour{0, 0, 0}) not_black.push_back(i);
            continue;
        }
        std::vector<uint8_t>& out = i < kSystemFirst ? files.units_pal : files.system_pal;
        bool ok = true;
        for (size_t k = 0; k < 3; ++k) {
            const uint8_t v = c[k];
            const uint8_t before = kept != nullptr ? kept->palette[3 * i + int(k)] : 0;
            // The result is kept over all three components, so an entry is listed once however
            // many of them fail.
            ok = ok && stored[v] >= 0;
            // A value that still shows as before stays as it was, whichever others show alike.
            out.push_back(kept != nullptr && curve.gamma_table[before] == v
                              ? before
                              : uint8_t(std::max(stored[v], 0)));
        }
        if (!ok) unreachable.push_back(i);
    }
    // Both kinds of trouble are gathered before throwing, so one message names them all. Each part
    // starts with a blank because it follows a finished sentence.
    std::string why;
    if (!not_black.empty())
        why += " Entries " + index_ranges(not_black) +
               " are not black; the game draws indices 0 to 127 black.";
    if (!unreachable.empty())
        why += " Entries " + index_ranges(unreachable) +
               " have a colour no palette value gives at gamma " + gamma_text(gamma) + ".";
    if (!why.empty()) throw Exception("The palette cannot be stored exactly." + why);
    return files;
}
