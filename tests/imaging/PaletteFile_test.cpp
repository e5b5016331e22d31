// PaletteFile: each format's file, read by a plain reader of the test's own, holds the colour
// table UnitsPal::apply gives an exported bitmap, at several gammas; files as editors write them
// read back to the same colours; damaged ones are refused; the game's palette files are made
// from colours exactly or refused naming the entries.
#include "Exception.h"
#include "ImagingFixtures.h"
#include "PaletteFile.h"
#include "PngRead.h"
#include "TBitmap.h"
#include "UnitsPal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The table an export's bitmap gets.
PaletteColours exported_colours(const UnitsPal& pal) {
    // A 1 x 1 bitmap is enough here, since the colours are taken from its table and no pixel is
    // looked at.
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetWidth(1);
    bitmap.SetHeight(1);
    pal.apply(&bitmap);
    PaletteColours out{};
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = bitmap.ColorTable()[size_t(i)];
        out[size_t(i)] = {e.red, e.green, e.blue};
    }
    return out;
}

std::string text_of(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Treats `end` as a terminator, not a separator: "a\nb\n" gives two lines and no empty third one.
// Text left after the last `end` records a test failure and is dropped, so a file with bare LF
// read with "\r\n" fails here instead of passing as one long line.
std::vector<std::string> split_lines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t next = text.find(end, at);
        EXPECT_NE(next, std::string::npos) << "the last line has no line end";
        if (next == std::string::npos) break;
        lines.push_back(text.substr(at, next - at));
        at = next + end.size();
    }
    return lines;
}

// What a plain reader of each format finds in the file.
PaletteColours plain_read(const Bytes& file, PaletteFormat format,
                          std::vector<std::string>* names) {
    // Starts as 256 black entries, so entries a short file does not supply stay black and the
    // caller's comparison with the expected table shows them.
    PaletteColours out{};
    switch (format) {
    case PaletteFormat::gpl: {
        // This format is expected with LF line ends, the JASC one below with CR LF. The four lines
        // before the colours are the three checked here and one more whose text is not compared.
        const std::vector<std::string> lines = split_lines(text_of(file), "\n");
        EXPECT_EQ(lines.size(), 4u + 256u);
        EXPECT_EQ(lines.at(0), "GIMP Palette");
        EXPECT_THAT(lines.at(1), testing::StartsWith("Name: "));
        EXPECT_EQ(lines.at(2), "Columns: 16");
        // The second bound keeps a short file from being read past its last line. The size check
        // above has already recorded the failure but does not stop the function.
        for (size_t i = 0; i < 256 && 4 + i < lines.size(); ++i) {
            const std::string& line = lines[4 + i];
            // The tab parts the three numbers from the entry's name. On a line without one, find
            // gives npos, the whole line is parsed for numbers, and npos + 1 wraps to 0, so the
            // whole line is also taken as the name.
            const size_t tab = line.find('\t');
            std::istringstream in(line.substr(0, tab));
            // A number missing at the end of the line leaves its variable at -1, which the cast
            // turns into 255, so the gap does not pass for a black component.
            int r = -1, g = -1, b = -1;
            in >> r >> g >> b;
            out[i] = {uint8_t(r), uint8_t(g), uint8_t(b)};
            if (names) names->push_back(line.substr(tab + 1));
        }
        break;
    }
    case PaletteFormat::pal: {
        const std::vector<std::string> lines = split_lines(text_of(file), "\r\n");
        EXPECT_EQ(lines.size(), 3u + 256u);
        EXPECT_EQ(lines.at(0), "JASC-PAL");
        EXPECT_EQ(lines.at(1), "0100");
        EXPECT_EQ(lines.at(2), "256");
        for (size_t i = 0; i < 256 && 3 + i < lines.size(); ++i) {
            std::istringstream in(lines[3 + i]);
            int r = -1, g = -1, b = -1;
            in >> r >> g >> b;
            out[i] = {uint8_t(r), uint8_t(g), uint8_t(b)};
        }
        break;
    }
    case PaletteFormat::act:
        // Exactly 256 x 3 bytes, with no trailer after the table: entry 17 sits at bytes 51 to 53.
        EXPECT_EQ(file.size(), 768u);
        for (size_t i = 0; i < 256; ++i)
            out[i] = {file.at(3 * i), file.at(3 * i + 1), file.at(3 * i + 2)};
        break;
    case PaletteFormat::png: {
        const PngFile png = read_png(file);
        EXPECT_EQ(png.width, 16u);
        EXPECT_EQ(png.height, 16u);
        EXPECT_EQ(png.colour_type, 3);
        EXPECT_TRUE(png.trns.empty()); // a swatch shows every colour opaque
        for (uint32_t i = 0; i < 256; ++i) {
            // Entry i is the pixel at column i % 16 of row i / 16, so entry 37 is column 5 of row
            // 2. Going through the pixel to PLTE compares what the swatch shows, whatever order
            // its table has.
            const uint8_t index = png.at(i % 16, i / 16);
            out[i] = {png.plte.at(3 * index), png.plte.at(3 * index + 1),
                      png.plte.at(3 * index + 2)};
        }
        break;
    }
    case PaletteFormat::json: {
        const nlohmann::json doc = nlohmann::json::parse(text_of(file));
        EXPECT_EQ(doc["colours"].size(), 256u);
        for (size_t i = 0; i < 256; ++i) {
            const auto& entry = doc["colours"][i];
            // The stored index must equal the position in the array, so the two ways of finding an
            // entry cannot disagree.
            EXPECT_EQ(entry["index"], int(i));
            out[i] = {entry["rgb"][0], entry["rgb"][1], entry["rgb"][2]};
            if (names) names->push_back(entry["name"]);
        }
        break;
    }
    }
    return out;
}

const PaletteFormat all_formats[] = {PaletteFormat::gpl, PaletteFormat::pal, PaletteFormat::act,
                                     PaletteFormat::png, PaletteFormat::json};

} // namespace

TEST(PaletteFile, EveryFormatHoldsTheExportsColoursAtEachGammaAndReadsBack) {
    for (const double gamma : {1.0, 1.3, 1.65, 2.0}) {
        const UnitsPal pal = sample_palette(gamma);
        // The expected table comes from the bitmap that apply fills, and both palette_colours and
        // the written files are measured against it.
        const PaletteColours expected = exported_colours(pal);
        EXPECT_EQ(palette_colours(pal), expected);
        PaletteLabels labels;
        labels.gamma = gamma;
        for (const PaletteFormat format : all_formats) {
            SCOPED_TRACE(std::string(palette_format_name(format)) + " at " + std::to_string(gamma));
            const Bytes file = palette_file_bytes(palette_colours(pal), format, labels);
            EXPECT_EQ(plain_read(file, format, nullptr), expected);
            // Starts at 0 to show which formats carry the gamma: the GIMP and JSON files give it
            // back, while reading the other three leaves this variable at 0.
            double told = 0;
            EXPECT_EQ(read_palette_colours(file, "p", &told), expected);
            if (format == PaletteFormat::gpl || format == PaletteFormat::json)
                EXPECT_DOUBLE_EQ(told, gamma);
            else
                EXPECT_EQ(told, 0);
        }
    }
}

TEST(PaletteFile, NamesTellTheReservedCodesTheShadowAndTheBackground) {
    PaletteLabels labels;
    // The shadow is the one label set here. Entry 144 is still expected to be named as the
    // background, and entries without a role, such as 17 and 136, get the bare index.
    labels.shadow = 140;
    for (const PaletteFormat format : {PaletteFormat::gpl, PaletteFormat::json}) {
        std::vector<std::string> names;
        plain_read(palette_file_bytes(palette_colours(sample_palette(1.3)), format, labels), format,
                   &names);
        // Stops the test if names are missing, because the lines below index up to 254 without a
        // bounds check.
        ASSERT_EQ(names.size(), 256u);
        EXPECT_EQ(names[17], "Index 17");
        EXPECT_EQ(names[253], "Index 253 (shadow pixels)");
        EXPECT_EQ(names[254], "Index 254 (transparent)");
        EXPECT_EQ(names[140], "Index 140 (shadow colour)");
        EXPECT_EQ(names[144], "Index 144 (background)");
        EXPECT_EQ(names[136], "Index 136");
    }
}

namespace {

Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// PNG stores its integers with the most significant byte first: 16 becomes 0, 0, 0, 16.
void put_be32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// A 16 x 16 PNG as an editor re-saves a swatch: colour type 2 (RGB) or 6 (RGBA), or 3 with
// the table in another order (`order[i]` the table slot of colour i).
Bytes editor_png(const PaletteColours& colours, int colour_type, const std::vector<int>& order) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put_be32(ihdr, 16);
    put_be32(ihdr, 16);
    // After width and height come bit depth 8, the colour type, then compression, filter and
    // interlace methods, all 0: 13 bytes in total.
    ihdr.insert(ihdr.end(), {8, uint8_t(colour_type), 0, 0, 0});
    put_png_chunk(out, "IHDR", ihdr);
    if (colour_type == 3) {
        // `order` has to be a permutation of 0 to 255, or some slots stay black and others are
        // written twice. With the reversed order, colour 3 goes to slot 252, bytes 756 to 758.
        Bytes plte(768);
        for (int i = 0; i < 256; ++i)
            std::copy(colours[size_t(i)].begin(), colours[size_t(i)].end(),
                      plte.begin() + 3 * order[size_t(i)]);
        put_png_chunk(out, "PLTE", plte);
    }
    Bytes raw;
    for (int y = 0; y < 16; ++y) {
        // Each PNG row begins with its filter type, 0 for none. A row is therefore 17 bytes with a
        // table, 49 as RGB and 65 as RGBA.
        raw.push_back(0);
        for (int x = 0; x < 16; ++x) {
            const PaletteColour& c = colours[size_t(16 * y + x)];
            if (colour_type == 3) {
                raw.push_back(uint8_t(order[size_t(16 * y + x)]));
            } else {
                raw.insert(raw.end(), c.begin(), c.end());
                if (colour_type == 6) raw.push_back(255);
            }
        }
    }
    // compress needs room for the worst case and then sets `size` to the length it really wrote.
    // Without the resize below, IDAT would carry unused bytes after the zlib stream.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    put_png_chunk(out, "IDAT", packed);
    put_png_chunk(out, "IEND", {});
    return out;
}

} // namespace

TEST(PaletteFile, ReadsPalettesAsOtherProgramsWriteThem) {
    const PaletteColours colours = palette_colours(sample_palette(1.0));
    std::string gimp = "GIMP Palette\r\nName: edited\r\n# a comment\r\n\r\n";
    std::string jasc_lf = "JASC-PAL\n0100\n256\n";
    Bytes act772;
    std::vector<int> reversed;
    for (int i = 0; i < 256; ++i) {
        const PaletteColour& c = colours[size_t(i)];
        // Mixes tabs and spaces between the numbers and names just the odd entries, so the reader
        // can count on neither a fixed separator nor a name being there.
        gimp += std::to_string(c[0]) + "\t" + std::to_string(c[1]) + " " + std::to_string(c[2]) +
                (i % 2 ? "\tUntitled\r\n" : "\r\n");
        jasc_lf +=
            std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
        act772.insert(act772.end(), c.begin(), c.end());
        // Puts colour i in slot 255 - i. This matters to the colour type 3 swatch alone;
        // editor_png does not use the order for RGB and RGBA.
        reversed.push_back(255 - i);
    }
    act772.insert(act772.end(), {1, 0, 0xFF, 0xFF}); // 256 in use, no transparent index
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"GIMP with CR LF, comments and names missing", bytes_of(gimp)},
        {"JASC-PAL with LF", bytes_of(jasc_lf)},
        {"act of 772 bytes", act772},
        {"RGB swatch", editor_png(colours, 2, reversed)},
        {"RGBA swatch", editor_png(colours, 6, reversed)},
        {"swatch with its table reordered", editor_png(colours, 3, reversed)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // None of these files states a gamma, so the reader must leave the caller's value alone.
        // Starting at 7 would reveal a reader that resets it to 0 or 1.
        double gamma = 7;
        EXPECT_EQ(read_palette_colours(c.file, "p", &gamma), colours);
        EXPECT_EQ(gamma, 7);
    }
}

TEST(PaletteFile, RefusesWhatHoldsNo256Colours) {
    const Bytes gpl = palette_file_bytes({}, PaletteFormat::gpl, {});
    const std::string gpl_text = text_of(gpl);
    // Its header takes 10 + 6 + 5 = 21 bytes with the CR LF ends, so substr(21) below keeps the
    // colour rows and lets the case put a header counting 255 before them.
    const std::string jasc = text_of(palette_file_bytes({}, PaletteFormat::pal, {}));
    const struct {
        const char* name;
        Bytes file;
        const char* says;
    } cases[] = {
        {"empty", {}, "is no GIMP palette"},
        {"the game's own UNITS.PAL", Bytes(288, 7), "fsutool common replace"},
        {"gpl cut", bytes_of(gpl_text.substr(0, gpl_text.size() - 40)), "colours; the game's"},
        {"gpl value 256", bytes_of(gpl_text + "256 0 0\n"), "line 261"},
        {"gpl one too many", bytes_of(gpl_text + "1 2 3\n"), "more than 256"},
        {"gpl letters", bytes_of("GIMP Palette\nx y z\n"), "line 2"},
        {"jasc count", bytes_of("JASC-PAL\r\n0100\r\n255\r\n" + jasc.substr(21)), "counts 255"},
        {"jasc version", bytes_of("JASC-PAL\r\n0200\r\n256\r\n"), "header"},
        {"jasc negative", bytes_of("JASC-PAL\r\n0100\r\n1\r\n-1 0 0\r\n"), "line 4"},
        {"act count 16",
         [] {
             // The bytes after the 768 of the table hold the number of colours in use, high byte
             // first: 0 then 16 says 16.
             Bytes b(772);
             b[769] = 16;
             return b;
         }(),
         "holds 16"},
        {"png cut",
         [&] {
             Bytes b = palette_file_bytes({}, PaletteFormat::png, {});
             // Half the file is lost, and the closing IEND chunk with it.
             b.resize(b.size() / 2);
             return b;
         }(),
         "p"},
        {"json not json", bytes_of("{\"colours\": ["), "no valid JSON"},
        {"json 3 colours", bytes_of("{\"colours\": [[1,2,3],[1,2,3],[1,2,3]]}"), "holds 3"},
        {"json float", bytes_of("{\"colours\": [[1.5,2,3]]}"), "whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read_palette_colours(c.file, "p");
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const Exception& error) {
            EXPECT_THAT(error.Message(), testing::HasSubstr(c.says));
        }
    }
}

TEST(PaletteFile, GamePaletteFilesGiveTheColoursBackAtTheirGamma) {
    for (const double gamma : {1.0, 1.3, 2.0}) {
        SCOPED_TRACE(gamma);
        const UnitsPal pal = sample_palette(gamma);
        const GamePaletteFiles files = game_palette_files(palette_colours(pal), gamma);
        // At three bytes a colour, the two files hold 96 and 32 colours, fewer than the 256 of the
        // full table.
        ASSERT_EQ(files.units_pal.size(), 288u);
        ASSERT_EQ(files.system_pal.size(), 96u);
        FSentry u{}, s{};
        // The entries point into the vectors of `files` and own nothing, so `files` has to stay
        // alive and unresized while they are in use.
        u.data = files.units_pal.data();
        u.size = 288;
        s.data = files.system_pal.data();
        s.size = 96;
        UnitsPal back(&u, &s);
        // The files hold values from before the gamma curve, so the palette built from them shows
        // the same colours once it is given the same gamma.
        back.set_gamma(gamma);
        EXPECT_EQ(palette_colours(back), palette_colours(pal));
        // At gamma 1 the stored bytes themselves must match, from byte 384 of the palette, which
        // is entry 128. At gamma 2 the curve skips a value, so two stored values must share a
        // shown one, and equal colours do not prove equal bytes.
        if (gamma == 1.0) {
            EXPECT_TRUE(
                std::equal(files.units_pal.begin(), files.units_pal.end(), pal.palette + 384));
        }
    }
}

TEST(PaletteFile, ColoursThatCannotBeStoredAreRefusedByEntry) {
    PaletteColours colours = palette_colours(sample_palette(1.0));
    // Entries 3 and 17 to 20 have no place in the game's files and must be black. One lone entry
    // and one run check that the message joins neighbours as "17-20" and lists the other by
    // itself.
    colours[3] = {1, 0, 0};
    for (int i = 17; i <= 20; ++i)
        colours[size_t(i)] = {0, 0, 9};
    try {
        game_palette_files(colours, 1.0);
        ADD_FAILURE() << "stored";
    } catch (const Exception& error) {
        EXPECT_THAT(error.Message(), testing::HasSubstr("Entries 3, 17-20 are not black"));
    }
    // At gamma 2 the curve skips values: no stored value shows 1 (0 shows 0, 1 shows 2).
    colours = palette_colours(sample_palette(2.0));
    colours[200] = {1, 1, 1};
    // One component out of reach is enough to refuse an entry: red and blue are 0 here, which can
    // be stored, and green 1 cannot.
    colours[255] = {0, 1, 0};
    try {
        game_palette_files(colours, 2.0);
        ADD_FAILURE() << "stored";
    } catch (const Exception& error) {
        EXPECT_THAT(error.Message(), testing::HasSubstr("Entries 200, 255 have a colour no "
                                                        "palette value gives at gamma 2.00"));
    }
}

TEST(PaletteFile, FormatsByNameAndExtension) {
    PaletteFormat f = PaletteFormat::gpl;
    // The extension counts in any case and is taken from the file name: the dot in "dir.x" is
    // passed over, and "dir.png/units" below has no extension at all.
    EXPECT_TRUE(palette_format_of_path("dir.x/Units.ACT", f));
    EXPECT_EQ(f, PaletteFormat::act);
    EXPECT_FALSE(palette_format_of_path("dir.png/units", f));
    EXPECT_TRUE(palette_format_named("JSON", f));
    EXPECT_EQ(f, PaletteFormat::json);
    EXPECT_FALSE(palette_format_named("bmp", f));
}
