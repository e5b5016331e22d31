// PaletteFile: the game's 256 colours as other editors' palette files (GIMP .gpl, JASC-PAL .pal,
// Adobe .act, a 16 x 16 indexed PNG swatch, JSON) and such a file read back into 256 colours,
// and those colours turned into the game's own palette files (UNITS.PAL, SYSTEM.PAL) at a gamma,
// refused when they cannot be stored exactly. Core code: standard C++, src/platform, libpng and
// nlohmann-json; no file access.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class UnitsPal;

enum class PaletteFormat { gpl, pal, act, png, json };

using PaletteColour = std::array<uint8_t, 3>; // red, green, blue
using PaletteColours = std::array<PaletteColour, 256>;

// "gpl", "pal", "act", "png", "json" (any case) to a format; false for any other name.
bool palette_format_named(std::string_view name, PaletteFormat& format);
// The format a path's extension names (".gpl" ...), any case; false for none of them.
bool palette_format_of_path(std::string_view path, PaletteFormat& format);
// "gpl" ... as the options name the formats.
const char* palette_format_name(PaletteFormat format);

// The colours as the export draws them: each palette colour through the gamma table of this
// moment, the table UnitsPal::apply gives a bitmap.
PaletteColours palette_colours(const UnitsPal& pal);

// The gamma the export writes a palette at unless told otherwise (DisplaySettings::default_gamma),
// so also the gamma a file that records none (.pal, .act, the PNG swatch) is read back at.
inline constexpr double default_palette_gamma = 1.3;

// What a palette file says besides its colours: its title, the gamma its colours were taken at,
// and the indices whose entries are named (the shadow colour, the background).
struct PaletteLabels {
    std::string title = "Quillmarsh units";
    double gamma = default_palette_gamma;
    uint8_t shadow = 136;
    uint8_t background = 144;
};

// "Index 17"; "Index 253 (shadow pixels)", "Index 254 (transparent)", and "(shadow colour)",
// "(background)" after the labelled indices.
std::string palette_entry_name(int index, const PaletteLabels& labels);

// The file of `format` holding `colours`. Throws Exception when libpng fails (png only).
std::vector<uint8_t> palette_file_bytes(const PaletteColours& colours, PaletteFormat format,
                                        const PaletteLabels& labels);

// Files larger than this are no palette; refused before they are read.
inline constexpr int64_t max_palette_file = int64_t(1) << 24;

// The 256 colours of a palette file of any of the formats above, told by its content (as other
// programs write them: GIMP's and JASC's text with either line end, .act of 768 bytes or 772
// with its count, an indexed or true-colour 16 x 16 swatch, an indexed PNG of 256 colours, this
// project's JSON). `name` is the file the messages name. Throws Exception for anything else:
// an unknown kind, fewer or more than 256 colours, a value outside 0 to 255, a damaged file.
// When the file tells the gamma its colours were taken at (as this project's GPL and JSON do),
// it goes to `gamma`, else `gamma` stays (callers start it at default_palette_gamma).
PaletteColours read_palette_colours(std::span<const uint8_t> bytes, const std::string& name,
                                    double* gamma = nullptr);

// The game's two palette files that draw `colours` at `gamma` (as UnitsPal::set_gamma takes
// it): UNITS.PAL for indices 128 to 223, SYSTEM.PAL for 224 to 255.
struct GamePaletteFiles {
    std::vector<uint8_t> units_pal;  // 288 bytes
    std::vector<uint8_t> system_pal; // 96 bytes
};
// Throws Exception naming the entries that cannot be stored exactly: indices 0 to 127 that are
// not black (the game draws them black), and colours no palette value gives at `gamma`. Where
// several values show alike, a component of `kept` (the palette being modded) that shows the
// colour stays; else the largest value is taken.
GamePaletteFiles game_palette_files(const PaletteColours& colours, double gamma,
                                    const UnitsPal* kept = nullptr);

// "3, 17-20, 128" for sorted indices.
std::string index_ranges(const std::vector<int>& indices);
