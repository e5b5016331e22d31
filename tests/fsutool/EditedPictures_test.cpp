// Pictures as image editors save them, read back by replace and pack by their colours: palettes
// trimmed and reordered, true colour with a colour key, RGBA, grey with alpha and 16-bit samples,
// written by ImageMagick's convert and by libpng, each read back to the drawing it was exported
// from; a colour the palette does not hold is refused, or with --nearest warned about.
#include "BmpReader.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "FixtureItems.h"
#include "PngReader.h"
#include "TBitmap.h"
#include "TestFiles.h"
#include "Text.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Indices 128 to 223 are greys two steps apart (distinct through any gamma), so a grey file can
// hold them; 224 to 255 colours, none grey, so the reserved entries' colours are held once.
Bytes units_pal() {
    Bytes b;
    for (int k = 0; k < 96; ++k)
        b.insert(b.end(), 3, uint8_t(4 + 2 * k));
    return b;
}

Bytes system_pal() {
    Bytes b;
    for (int k = 0; k < 32; ++k)
        b.insert(b.end(), {uint8_t(8 * k), uint8_t(255 - 8 * k), uint8_t(60 + k)});
    return b;
}

struct Files {
    TempDir dir{"edited"};
    std::string common = dir / "common.fs", archive = dir / "units.fsu";
    Files() {
        write_file(common, fs_write({{"UNITS.PAL", units_pal()}, {"SYSTEM.PAL", system_pal()}}));
        // Pixels 132 and up (greys), shadow 253 and transparent 254.
        write_file(archive,
                   FSUwriter::archive_bytes({0,
                                             {fixture_item("TANK_", {"A0a", "B0a", "A1a"}, 6),
                                              fixture_item("SCOUT", {"A0a", "F0a"}, 7)}}));
    }
};

const Files& files() {
    static const Files f;
    return f;
}

// Every image of every item drawn with the reserved indices, so transparent and shadow stay apart.
std::vector<Bytes> drawings(const std::string& path) {
    FSUarchive fsu(widen(path).c_str());
    std::vector<Bytes> out;
    for (int32_t item = 0; item < fsu.item_count; ++item) {
        EXPECT_EQ(fsu.load_item(item), 0);
        for (int32_t i = 0; i < fsu.image_count; ++i) {
            TBitmap b;
            b.SetPixelFormat(pf8bit);
            EXPECT_EQ(fsu.render(i, &b, 0, 254, 253), 0);
            Bytes pixels;
            for (int32_t r = 0; r < b.Height(); ++r)
                pixels.insert(pixels.end(), b.ScanLine(r), b.ScanLine(r) + b.Width());
            out.push_back(std::move(pixels));
        }
    }
    return out;
}

void convert(const std::vector<std::string>& args) {
    std::string line = "convert";
    for (const std::string& a : args)
        line += " '" + a + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// What libpng writes for a palette file: `table` as PLTE and tRNS, then the indices.
void write_palette_png(const std::string& path, int32_t w, int32_t h, const Bytes& pixels,
                       const std::vector<Rgba>& table) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    Bytes alpha;
    for (const Rgba& c : table) {
        plte.push_back({c[0], c[1], c[2]});
        alpha.push_back(c[3]);
    }
    png_set_PLTE(png, info, plte.data(), int(plte.size()));
    png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    png_write_info(png, info);
    for (int32_t r = 0; r < h; ++r)
        png_write_row(png, pixels.data() + size_t(r) * size_t(w));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// The palette file at `path` written again by libpng with its table changed by `edit`, which
// gets the table and the pixels and may reorder, trim or recolour them.
void rewrite_palette_png(const std::string& path,
                         const std::function<void(std::vector<Rgba>&, Bytes&)>& edit) {
    FilePicture p = PngReader::read_picture(read_file(path), path);
    ASSERT_TRUE(p.indexed);
    edit(p.table, p.pixels);
    write_palette_png(path, p.width, p.height, p.pixels, p.table);
}

// The table reversed, and the pixels with it.
void reverse_palette(std::vector<Rgba>& table, Bytes& pixels) {
    std::reverse(table.begin(), table.end());
    for (uint8_t& p : pixels)
        p = uint8_t(table.size() - 1 - p);
}

// Only the colours the pixels use, in the order they are first met.
void trim_palette(std::vector<Rgba>& table, Bytes& pixels) {
    std::vector<int> to(256, -1);
    std::vector<Rgba> kept;
    for (uint8_t& p : pixels) {
        if (to[p] < 0) {
            to[p] = int(kept.size());
            kept.push_back(table[p]);
        }
        p = uint8_t(to[p]);
    }
    table = kept;
}

// Entry 0 (black, which no pixel uses) changed: no longer the export's table, the indices kept.
void recolour_unused(std::vector<Rgba>& table, Bytes&) {
    table[0] = {1, 2, 3, 255};
}

struct Edit {
    const char* name;
    std::vector<std::string> export_options; // also given to replace and pack
    std::vector<std::string> convert;        // ImageMagick's arguments, the last the output's
                                             // format ("PNG32:"), put before its name
    std::function<void(std::vector<Rgba>&, Bytes&)> libpng; // else this rewrite
    int colour_type; // of the files written: 3 palette, 2 RGB, 6 RGBA, 4 grey and alpha
    int depth = 8;   // bits per sample
};

// An opaque shadow in the colour of index 253, which no other entry holds; a black shadow at
// alpha 128 for the files that keep alpha.
const std::vector<std::string> opaque = {"--shadow", "253"};
const std::vector<std::string> translucent = {"--shadow-alpha", "128"};

class EditedPictures : public testing::TestWithParam<Edit> {
protected:
    // `dir`'s PNG files rewritten as the row says.
    void edit_all(const std::string& dir) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string path = entry.path().string();
            if (entry.path().extension() != ".png") continue;
            if (GetParam().libpng) {
                rewrite_palette_png(path, GetParam().libpng);
            } else {
                std::vector<std::string> args = {path};
                args.insert(args.end(), GetParam().convert.begin(), GetParam().convert.end());
                args.back() += path;
                convert(args);
            }
            const Bytes png = read_file(path); // its IHDR: what the editor wrote
            ASSERT_GT(png.size(), 26u);
            EXPECT_EQ(png[25], GetParam().colour_type) << path;
            EXPECT_EQ(png[24], GetParam().depth) << path;
        }
    }

    std::vector<std::string> with_options(std::vector<std::string> args) const {
        args.insert(args.end(), GetParam().export_options.begin(), GetParam().export_options.end());
        return args;
    }

    TempDir out{"edited_out"};
};

} // namespace

// Replace with every file of an item as the editor saved it: the same drawing. So does pack of
// a whole export.
TEST_P(EditedPictures, ReadBackToTheSameDrawing) {
    const Files& f = files();
    const std::string dir = out / "tank";
    ASSERT_EQ(run_fsutool(with_options({"export", f.archive, "-c", f.common, "--item", "TANK", "-o",
                                        dir, "--format", "png", "-q"}))
                  .status,
              0);
    edit_all(dir);
    const ToolRun r = run_fsutool(with_options({"replace", f.archive, "-c", f.common, "--item",
                                                "TANK", "--from", dir, "-o", out / "r.fsu"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(drawings(out / "r.fsu"), drawings(f.archive));

    const std::string all = out / "all";
    ASSERT_EQ(run_fsutool(with_options({"export", f.archive, "-c", f.common, "-a", "-o", all,
                                        "--format", "png", "-q"}))
                  .status,
              0);
    const std::string info = run_fsutool({"info", f.archive, "--json"}).out;
    write_file(all + "/info.json", Bytes(info.begin(), info.end()));
    edit_all(all);
    const ToolRun p = run_fsutool(with_options({"pack", all, "-c", f.common, "-o", out / "p.fsu"}));
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(drawings(out / "p.fsu"), drawings(f.archive));
}

INSTANTIATE_TEST_SUITE_P(
    Editors, EditedPictures,
    testing::Values(
        Edit{"ImageMagickTrimmedPalette", opaque, {"PNG8:"}, {}, 3},
        Edit{"ImageMagickRgbWithColourKey", opaque, {"PNG24:"}, {}, 2},
        Edit{"ImageMagickRgb16", opaque, {"PNG48:"}, {}, 2, 16},
        Edit{"ImageMagickRgba", translucent, {"PNG32:"}, {}, 6},
        Edit{"ImageMagickRgba16", translucent, {"PNG64:"}, {}, 6, 16},
        Edit{"ImageMagickGreyAlpha", translucent, {"-type", "GrayscaleAlpha", "PNG:"}, {}, 4},
        Edit{"LibpngReversedPalette", translucent, {}, reverse_palette, 3},
        Edit{"LibpngTrimmedPalette", opaque, {}, trim_palette, 3},
        // The default opaque shadow has the colour of index 136: a tie, which each pixel's own
        // index decides.
        Edit{"LibpngTiedColoursKeepTheirIndex", {}, {}, recolour_unused, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// One red pixel drawn with ImageMagick: the palette holds no red, so the file is refused with
// the count and place; --nearest takes the nearest colour and says how many pixels it changed.
TEST(EditedPictureColours, AColourThePaletteLacksIsRefusedOrTakenNearest) {
    const Files& f = files();
    TempDir out("edited_red");
    const std::string dir = out / "tank";
    ASSERT_EQ(run_fsutool({"export", f.archive, "-c", f.common, "--item", "TANK", "-o", dir,
                           "--format", "png", "--shadow", "253", "-q"})
                  .status,
              0);
    convert({dir + "/B0a.png", "-fill", "#ff0000", "-draw", "point 2,1", dir + "/B0a.png"});
    const std::vector<std::string> args = {"replace", f.archive,     "-c",       f.common,
                                           "--item",  "TANK",        "--from",   dir,
                                           "-o",      out / "r.fsu", "--shadow", "253"};
    const ToolRun refused = run_fsutool(args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "fsutool: \"" + dir +
                               "/B0a.png\" has 1 pixel of a colour that the palette at gamma "
                               "1.30 does not hold, the first at 2, 1; --nearest takes the "
                               "nearest colour for them\n");
    EXPECT_FALSE(fs::exists(out / "r.fsu"));

    std::vector<std::string> nearest = args;
    nearest.push_back("--nearest");
    const ToolRun taken = run_fsutool(nearest);
    EXPECT_EQ(taken.status, 0) << taken.err;
    EXPECT_EQ(taken.err, "fsutool: warning: \"" + dir +
                             "/B0a.png\": 1 pixel of a colour that the palette at gamma 1.30 does "
                             "not hold took the nearest colour\n");
    // Every other pixel is kept; that one takes the nearest colour to pure red, index 255's
    // (248, 7, 91 before gamma).
    const std::vector<Bytes> before = drawings(f.archive), after = drawings(out / "r.fsu");
    ASSERT_EQ(before.size(), after.size());
    FSUarchive fsu(widen(f.archive).c_str());
    ASSERT_EQ(fsu.load_item(0), 0);
    const size_t at = size_t(1 * (fsu.x_max - fsu.x_min) + 2);
    for (size_t i = 0; i < before.size(); ++i)
        for (size_t p = 0; p < before[i].size(); ++p)
            if (i != 1 || p != at) {
                EXPECT_EQ(before[i][p], after[i][p]) << i << " " << p;
            }
    EXPECT_EQ(after[1][at], 255);
}

// Another gamma than the export's gives other colours: refused, not misread.
TEST(EditedPictureColours, TheGammaMustBeTheExports) {
    const Files& f = files();
    TempDir out("edited_gamma");
    const std::string dir = out / "tank";
    ASSERT_EQ(run_fsutool({"export", f.archive, "-c", f.common, "--item", "TANK", "-o", dir,
                           "--format", "png", "--gamma", "1.50", "--shadow-alpha", "128", "-q"})
                  .status,
              0);
    convert({dir + "/A0a.png", "PNG32:" + dir + "/A0a.png"});
    const std::vector<std::string> args = {
        "replace", f.archive, "-c", f.common,      "--item",         "TANK",
        "--from",  dir,       "-o", out / "r.fsu", "--shadow-alpha", "128"};
    const ToolRun r = run_fsutool(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("A0a.png\" has "), std::string::npos) << r.err;
    std::vector<std::string> right = args;
    right.insert(right.end(), {"--gamma", "1.50"});
    const ToolRun ok = run_fsutool(right);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(drawings(out / "r.fsu"), drawings(f.archive));
}

// Without the palette pack cannot read colours: a file without the export's table is refused,
// naming the option that reads it.
TEST(EditedPictureColours, PackWithoutThePaletteRefusesAnEditorsFile) {
    const Files& f = files();
    TempDir out("edited_pack");
    const std::string all = out / "all";
    ASSERT_EQ(
        run_fsutool({"export", f.archive, "-c", f.common, "-a", "-o", all, "--format", "png", "-q"})
            .status,
        0);
    const std::string info = run_fsutool({"info", f.archive, "--json"}).out;
    write_file(all + "/info.json", Bytes(info.begin(), info.end()));
    const ToolRun as_exported = run_fsutool({"pack", all, "-o", out / "a.fsu"});
    EXPECT_EQ(as_exported.status, 0) << as_exported.err;
    convert({all + "/2-SCOUT/F0a.png", "PNG32:" + all + "/2-SCOUT/F0a.png"});
    const ToolRun r = run_fsutool({"pack", all, "-o", out / "p.fsu"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "fsutool: \"" + all +
                         "/2-SCOUT/F0a.png\" does not have the export's colour table; reading it "
                         "by its colours needs the palette (--common COMMON.FS)\n");
}

// The BMP file at `path` saved again with its colour table in reverse order, as an editor that
// sorts the palette saves it.
void reverse_bmp_table(const std::string& path) {
    FilePicture p = BmpReader::read_picture(read_file(path), path);
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetWidth(p.width);
    b.SetHeight(p.height);
    auto palette = std::make_unique<ColorPalette>();
    for (size_t n = 0; n < p.table.size(); ++n)
        palette->entries[255 - n] = {p.table[n][0], p.table[n][1], p.table[n][2], 0};
    b.SetPalette(std::move(palette));
    for (int32_t r = 0; r < p.height; ++r)
        for (int32_t x = 0; x < p.width; ++x)
            b.ScanLine(r)[x] = uint8_t(255 - p.pixels[size_t(r) * size_t(p.width) + size_t(x)]);
    b.SaveToFile(path);
}

// BMP files saved again by ImageMagick (uncompressed: compressed ones are refused), one of them
// with its table reversed: read by their colours, the background and shadow indices after.
TEST(EditedPictureColours, BmpWithAnEditorsTableIsReadByItsColours) {
    const Files& f = files();
    TempDir out("edited_bmp");
    const std::string dir = out / "tank";
    const std::vector<std::string> indices = {"--background", "254", "--shadow", "253"};
    std::vector<std::string> args = {"export", f.archive, "-c", f.common, "--item",
                                     "TANK",   "-o",      dir,  "-q"};
    args.insert(args.end(), indices.begin(), indices.end());
    ASSERT_EQ(run_fsutool(args).status, 0);
    for (const char* name : {"A0a", "B0a", "A1a"}) {
        const std::string path = dir + "/" + name + ".bmp";
        const Bytes before = read_file(path);
        convert({path, "-compress", "none", "BMP3:" + path});
        EXPECT_NE(read_file(path), before);
    }
    reverse_bmp_table(dir + "/B0a.bmp");
    std::vector<std::string> replace = {"replace", f.archive, "-c", f.common, "--item",
                                        "TANK",    "--from",  dir,  "-o",     out / "r.fsu"};
    replace.insert(replace.end(), indices.begin(), indices.end());
    const ToolRun r = run_fsutool(replace);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(drawings(out / "r.fsu"), drawings(f.archive));
}

// An opaque shadow has the colour of its index (140 here, which the fixture also draws): in a
// true-colour file the two are one colour, and replace gives each pixel the one the image had
// there, so shadows stay shadows and pixels of 140 stay 140. (pack has no image before; it takes
// the shadow.)
TEST(EditedPictureColours, ReplaceSettlesTiesByTheImageItReplaces) {
    const Files& f = files();
    TempDir out("edited_ties");
    const std::string dir = out / "tank";
    ASSERT_EQ(run_fsutool({"export", f.archive, "-c", f.common, "--item", "TANK", "-o", dir,
                           "--format", "png", "--shadow", "140", "-q"})
                  .status,
              0);
    for (const char* name : {"A0a", "B0a", "A1a"})
        convert({dir + "/" + name + ".png", "PNG32:" + dir + "/" + name + ".png"});
    const ToolRun r = run_fsutool({"replace", f.archive, "-c", f.common, "--item", "TANK", "--from",
                                   dir, "-o", out / "r.fsu", "--shadow", "140"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Bytes> before = drawings(f.archive);
    EXPECT_EQ(drawings(out / "r.fsu"), before);
    // The fixture draws both: else the test would show nothing.
    const Bytes& a0 = before[0];
    EXPECT_NE(std::count(a0.begin(), a0.end(), 253) + 0, 0);
    size_t both = 0;
    for (const Bytes& d : before)
        both += std::count(d.begin(), d.end(), 140) > 0;
    EXPECT_GT(both, 0u);
}
