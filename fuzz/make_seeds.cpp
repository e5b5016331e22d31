// Writes the seed corpus of every fuzz target, made with the format writers:
// make_seeds <folder> creates <folder>/<target>/<seed> for each target.
#include "DrawnArchive.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "LZencoder.h"
#include "PatchFile.h"
#include "PngWriter.h"
#include "TBitmap.h"
#include "WriteFile.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Fills n bytes from a linear congruential sequence in wrapping 32-bit arithmetic, so equal
// arguments give equal bytes on every run. The upper half of the state is reduced modulo spread: 4
// yields values 0 to 3, 255 yields 0 to 254. A spread of 0 would divide by zero.
Bytes pattern(size_t n, uint32_t seed, uint8_t spread) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1103515245 + 12345;
        b = static_cast<uint8_t>((seed >> 16) % spread);
    }
    return out;
}

// A sprite of w x h pixels with transparent corners, shadow pixels and plain colours.
FSUwriter::Unpacked sprite(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour) {
    Bytes pixels(size_t(w) * h);
    // The 254 test comes first, so it wins where both hold, as at (0, 0). In a sprite five wide,
    // row 0 is 254, 253, 253, 253, 253, since a product of zero passes the second test; row 1
    // starts 253, colour, colour.
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c)
            pixels[size_t(r) * w + c] = (r + c) % 7 == 0 ? 254 : (r * c) % 5 == 0 ? 253 : colour;
    return FSUwriter::sprite(x, y, w, h, pixels);
}

// Image i starts i columns right of x and i rows below -2, and widths cycle through 5, 6 and 7, so
// the images of an item differ in their boxes too. With x = 250, image 1 covers columns 251 to
// 256, past what one byte can hold.
std::vector<FSUwriter::Image> images(std::vector<std::string> names, int32_t x, uint8_t colour) {
    std::vector<FSUwriter::Image> out;
    for (size_t i = 0; i < names.size(); ++i)
        out.push_back(FSUwriter::image(
            names[i], sprite(x + int32_t(i), int32_t(i) - 2, 5 + int32_t(i % 3), 4, colour)));
    return out;
}

// One counter serves all targets, so a seed's number is unique across the whole run and the
// numbers inside one target's folder can have gaps.
class Corpus {
public:
    explicit Corpus(fs::path root) : root_(std::move(root)) {}
    void add(const std::string& target, const Bytes& bytes) {
        fs::create_directories(root_ / target);
        write_file((root_ / target / ("seed-" + std::to_string(++count_))).string(), bytes);
    }

private:
    fs::path root_;
    int count_ = 0;
};

void lz_seeds(Corpus& corpus) {
    const Bytes text = [] {
        const std::string s = "ABABABA TOBEORNOTTOBEORTOBEORNOT the marsh, the marsh.";
        return Bytes(s.begin(), s.end());
    }();
    // Where options are given, they are the alphabet word, the alphabet's bytes, the initial width
    // and the clear positions. A listed alphabet has to cover the data: pattern(300, 9, 2) yields
    // only 0 and 1, matching {0, 1}. Three letters start at 2 bits, which leaves one code value
    // over for the clear code. The list {500, 500, 2000} asks for two clears at the same position.
    std::vector<Bytes> streams = {
        {0x00, 0x01, 0x09, 0x20, 0x90, 0xA0, 0x30, 0x30},
        {0x00, 0x01, 0x09, 0x20, 0xC0, 0x08, 0x40},
        {0x00, 0x01, 0x09},
        lz_encode(text),
        lz_encode(FSUwriter::unpacked_bytes(sprite(-3, 2, 12, 9, 130))),
        lz_encode(pattern(3000, 7, 255), {0x100, {}, 9, {500, 500, 2000}}),
        lz_encode(pattern(6000, 3, 4)), // fills the dictionary, so the width limit clears it
        lz_encode(Bytes{'x', 'y', 'z', 'z', 'y', 'x', 'x'}, {3, {'x', 'y', 'z'}, 2, {}}),
        lz_encode(pattern(200, 5, 255), {0x110, {}, 9, {0}}),
        lz_encode(pattern(300, 9, 2), {2, {0, 1}, 2, {100}}),
        lz_encode(pattern(300, 11, 255), {0x100, {}, 12, {}}),
    };
    // The control bytes are read bit by bit in the decode targets. 0x03 sets both flags and 0x00
    // neither, both without a caller buffer; 0x15 and 0x17 take the one-byte steps and a 64-byte
    // buffer; 0x3A takes the 300, 16, 7 sizes and a 10-byte buffer that is already full. Bits 6
    // and 7 stay clear, so no seed starts with a failing allocation.
    for (const Bytes& stream : streams)
        for (uint8_t control : {0x03, 0x00, 0x15, 0x3A, 0x17}) {
            Bytes input{control};
            input.insert(input.end(), stream.begin(), stream.end());
            corpus.add("lz_decode", input);
            corpus.add("lz_diff", input); // the same inputs, decoded by both decoders
        }
}

void lz_encode_seeds(Corpus& corpus) {
    // Data under each choice of options, and pictures of unit sprites for the image encoder.
    const Bytes data[] = {pattern(3000, 7, 255),
                          pattern(6000, 3, 4),
                          pattern(400, 5, 2),
                          FSUwriter::unpacked_bytes(sprite(-3, 2, 12, 9, 130)),
                          {}};
    // The low two bits of control choose the alphabet form and 0x10 turns clear codes on; only
    // then does where matter, spacing them 1 + 7 * where bytes apart: each byte for 0, every 421
    // bytes for 60. Empty data gives a two-byte input, the shortest the target accepts.
    for (const Bytes& d : data)
        for (uint8_t control : {0x00, 0x01, 0x06, 0x02, 0x13, 0x10})
            for (uint8_t where : {0, 60}) {
                Bytes input{control, where};
                input.insert(input.end(), d.begin(), d.end());
                corpus.add("lz_encode", input);
            }
    // Bit 7 selects the picture path. The low six bits less 20 give the left edge: 0 for 0x94 and
    // 0xD4, -20 for 0x80, 43 for 0xBF. Bit 6, set in 0xD4, widens the picture by 254, so the same
    // pixels are cut into fewer, longer rows: 768 pixels at width 266 make 2 rows.
    for (uint8_t control : {0x94, 0x80, 0xBF, 0xD4})
        for (uint8_t width : {11, 63, 200}) {
            Bytes input{control, width};
            for (uint32_t i = 0; i < 64u * (width + 1u); ++i) {
                const uint32_t r = i / (width + 1u), c = i % (width + 1u);
                // The run of 254 at the left grows by one pixel per row, so the first drawn column
                // moves; at width 12, rows 12 to 63 are entirely 254. The diagonal adds gaps
                // inside the rows.
                input.push_back((r + c) % 5 == 0 ? 254 : c < r ? 254 : uint8_t(r * 3 + c));
            }
            corpus.add("lz_encode", input);
        }
}

void fs_seeds(Corpus& corpus) {
    const Bytes units = pattern(288, 1, 255), system = pattern(96, 2, 255);
    const std::vector<Bytes> archives = {
        fs_write({{"UNITS.PAL", units}, {"SYSTEM.PAL", system}}),
        fs_write({{"A.PAL", {7, 8, 9}}}),
        fs_write({}),
        fs_write({{"UNITS.PAL", units},
                  {"SYSTEM.PAL", system},
                  {"README", {'h', 'i'}},
                  {"X.Y.Z", {}},
                  {"LONGNAME.EXT", pattern(40, 3, 255)},
                  {"units_2.pal", {1}}}),
    };
    // The round trip starts from the same archives, and from one whose directory is unsorted.
    for (const Bytes& archive : archives) {
        corpus.add("fs_archive", archive);
        corpus.add("fs_roundtrip", archive);
    }
    corpus.add("fs_roundtrip", fs_write({{"Z", {1}}, {"a", {2}}, {"_", {}}}));
}

void patch_seeds(Corpus& corpus) {
    // The archive the fuzz target applies patches to, so the seed's change finds BASE's item.
    const FSUwriter::Archive target = {
        0,
        {{"TANK_",
          {FSUwriter::image("A0a", FSUwriter::sprite(0, 0, 2, 1, std::vector<uint8_t>{1, 2}))}},
         {"HAWK_", {}}},
        {}};
    DrawnArchive drawn(FSUwriter::archive_bytes(target), "seed", "seed");
    const FSUwriter::Item tank{"TANK_", images({"A0a", "B0a"}, 250, 130)};
    Patch patch;
    patch.base = {pairing_key(target.items[0]), pairing_key(target.items[1]), {"MAN__", 7}};
    PatchStep keep;
    keep.base = 1;
    keep.count = 1;
    PatchStep change;
    change.kind = PatchStep::change;
    change.base = 0;
    change.base_hash = item_drawing_hash(drawn, 0);
    change.item = tank;
    PatchStep add;
    add.kind = PatchStep::add;
    add.item = tank;
    add.item.name = "NEW__";
    patch.steps = {change, keep, add};
    patch.removals = {{2, 7}};
    corpus.add("patch_file", patch_file_bytes(patch));
    corpus.add("patch_file", patch_file_bytes(Patch{}));
}

void fsu_seeds(Corpus& corpus) {
    using FSUwriter::Item;
    const Item moving{"TANK_", images({"A0a", "B0a", "A1a", "B1a", "F0a", "F1a"}, 250, 130)};
    const Item slopes{"BRIDG", images({"A0a", "A0b", "B0a", "B0b"}, -3, 144)};
    const Item plain{"MAN__", images({"A0a", "B0a", "C0a", "A1a", "B1a", "C1a"}, 40, 200)};
    // The explicit length keeps the zero byte and the underscore after it; built from the bare
    // literal, the string would end at HUT.
    const Item standing{std::string("HUT\0_", 5), images({"F0a", "F1a"}, 0, 160)};
    // An item without images takes the thumbnail target's path that skips the comparison.
    const Item empty{"NONE_", {}};
    corpus.add("fsu_archive", FSUwriter::archive_bytes({0, {moving}}));
    corpus.add("fsu_archive", FSUwriter::archive_bytes({144, {plain, slopes, standing}}));
    corpus.add("fsu_archive", FSUwriter::archive_bytes({253, {empty, moving, slopes}}));
    Item tall{"TALL_",
              {FSUwriter::image("A0a", FSUwriter::Unpacked{10, 3, {{0, {{1, 2, 3, 4}}, {}}}, {}})}};
    corpus.add("fsu_archive", FSUwriter::archive_bytes({7, {tall}}));
    // The thumbnail reads the same files, item by item.
    corpus.add("thumbnail", FSUwriter::archive_bytes({0, {moving, empty, plain}}));
    corpus.add("thumbnail", FSUwriter::archive_bytes({253, {slopes, standing, tall}}));
}

// Archives cut from one input as ArchiveCuts.h reads them: every one but the last after its
// 16-bit length.
Bytes cuts(std::initializer_list<Bytes> archives, Bytes head = {}) {
    size_t k = 0;
    for (const Bytes& a : archives) {
        if (++k < archives.size()) {
            head.push_back(uint8_t(a.size()));
            head.push_back(uint8_t(a.size() >> 8));
        }
        head.insert(head.end(), a.begin(), a.end());
    }
    return head;
}

// diff and merge: a base and versions of it as mods make them (an image changed, an item added,
// removed or renamed, items moved), and one item whose entries share one stream.
void diff_merge_seeds(Corpus& corpus) {
    using FSUwriter::Item;
    const Item tank{"TANK_", images({"A0a", "B0a", "A1a", "B1a"}, 10, 130)};
    const Item man{"MAN__", images({"A0a", "B0a", "F0a"}, 4, 200)};
    const Item hut{"HUT__", images({"F0a", "F1a"}, 0, 160)};
    Item tank2 = tank;
    tank2.images[1] = images({"B0a"}, 11, 131)[0];
    Item shared{"SHARE", images({"A0a"}, 3, 90)};
    for (int k = 1; k < 6; ++k)
        shared.images.push_back({"A" + std::to_string(k) + "a", shared.images[0].packed, {}, {}});
    const Bytes base = FSUwriter::archive_bytes({0, {tank, man, hut}});
    const Bytes changed = FSUwriter::archive_bytes({0, {tank2, man, hut}});
    const Bytes added = FSUwriter::archive_bytes({0, {tank, man, hut, shared}});
    const Bytes moved = FSUwriter::archive_bytes({0, {hut, tank, man}});
    Item renamed = man;
    renamed.name = "WOMAN";
    const Bytes other = FSUwriter::archive_bytes({0, {tank2, renamed}});
    for (const Bytes& b : {changed, added, moved, other})
        corpus.add("diff_archives", cuts({base, b}));
    for (const uint8_t choice : {0, 1, 2, 3, 5})
        for (const auto& [one, two] :
             {std::pair{changed, added}, {changed, other}, {moved, added}, {other, changed}})
            corpus.add("merge_archives", cuts({base, one, two}, {choice}));
}

// The animation target: names first, then the pictures' choices.
void anim_seeds(Corpus& corpus) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        Bytes input{uint8_t(8 * seed)};
        const Bytes rest = pattern(400 * seed, seed, 255);
        input.insert(input.end(), rest.begin(), rest.end());
        corpus.add("anim", input);
    }
}

void pal_seeds(Corpus& corpus) {
    for (size_t units_size : {288, 287, 0})
        for (size_t system_size : {96, 97}) {
            // The length goes in low byte first, as the target reads it: 288 becomes 0x20, 0x01.
            // That first byte also picks the gamma, here 0.5 + 32 / 100 = 0.82.
            Bytes input{uint8_t(units_size), uint8_t(units_size >> 8)};
            const Bytes colours = pattern(units_size + system_size, uint32_t(units_size), 255);
            input.insert(input.end(), colours.begin(), colours.end());
            corpus.add("units_pal", input);
        }
}

void ini_seeds(Corpus& corpus) {
    const std::string config = "[PATH]\nlast_path=C:\\Games\\UNITS.FSU\nauto_open=1\n"
                               "common_path=C:\\Games\\COMMON.FS\nexport_path=\n\n"
                               "[COLORS]\nbackground=144\nshadow=0x88\n\n"
                               "[SETUP]\ngamma=1.35\nzoom=1\n";
    std::string crlf;
    // The target takes its decimal separator from the parity of the file size. The 13 line ends
    // add 13 bytes, so this copy is read with the other separator than config; the three-byte mark
    // put before config below flips it as well.
    for (char c : config)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The last text is 45 bytes long, an odd size, so its gamma=1,3 is read with a comma as
    // separator. Changing its length by one byte would lose that pairing.
    for (const std::string& text :
         {config, crlf, "\xEF\xBB\xBF" + config, std::string(),
          std::string("; comment\n[path]\n  Last_Path = x \n[PATH]\nlast_path=y"),
          std::string("[SETUP]\ngamma=1,3\n[COLORS\nbackground=-12\nzoom")})
        corpus.add("ini_file", Bytes(text.begin(), text.end()));
}

// The export target reads its input as a stream of choices: a few patterns of different lengths
// give items of several images, rows and groups from the start.
void export_seeds(Corpus& corpus) {
    for (uint32_t seed = 1; seed <= 6; ++seed)
        corpus.add("export_diff", pattern(64 * seed, seed, 255));
}

// The picture readers: small BMP and PNG files as the export writes them, of odd and even
// widths (the BMP's row padding), one top-down BMP and one of RLE8 codes.
void picture_seeds(Corpus& corpus) {
    const fs::path scratch = fs::temp_directory_path() / ("make_seeds_" + std::to_string(getpid()));
    for (const auto& [w, h] : {std::pair{1, 1}, {3, 2}, {8, 5}}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf8bit);
        bitmap.SetWidth(w);
        bitmap.SetHeight(h);
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                bitmap.ScanLine(r)[c] = uint8_t(r * 7 + c * 3 + (c % 3 == 0 ? 251 : 0));
        bitmap.SaveToFile(scratch.string());
        std::ifstream in(scratch, std::ios::binary);
        Bytes bmp{std::istreambuf_iterator<char>(in), {}};
        corpus.add("picture_read", bmp);
        // The same header over RLE8 codes: a run, a literal stretch, a move, the ends.
        Bytes rle(bmp.begin(), bmp.begin() + 1078);
        rle.insert(rle.end(), {1, 9, 0, 3, 1, 2, 3, 0, 0, 0, 2, 1, 1, 0, 1});
        rle[30] = 1;
        for (size_t k = 0; k < 4; ++k)
            rle[2 + k] = uint8_t(rle.size() >> (8 * k));
        corpus.add("picture_read", rle);
        bmp[22] = uint8_t(-h); // a negative height: rows top-down
        bmp[23] = bmp[24] = bmp[25] = 0xFF;
        corpus.add("picture_read", bmp);
        corpus.add("picture_read", PngWriter(bitmap.ColorTable(), 136).encode(bitmap));
        // Only the colours used, at fewer bits, with the fsIX chunk of tied entries.
        std::array<PALETTEENTRY, ColorPalette::entry_count> tied = bitmap.ColorTable();
        tied[3] = tied[136];
        PngWriter compact(tied, 136);
        compact.set_palette(PaletteChoice::used);
        corpus.add("picture_read", compact.encode(bitmap));
    }
    fs::remove(scratch);
}

// The pack readers: a flag byte, a JSON file as info --json or sheet writes it, a zero byte and
// the picture it names (a palette PNG as the export writes it, of the item's box, at 1x and 2x),
// read with and without a palette.
void pack_seeds(Corpus& corpus) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    for (const int32_t scale : {1, 2}) {
        bitmap.SetWidth(6 * scale);
        bitmap.SetHeight(4 * scale);
        // Dividing by scale turns each pixel of the 6 x 4 picture into a scale x scale block, so
        // the 2x picture is an exact enlargement of the 1x one.
        for (int32_t r = 0; r < bitmap.Height(); ++r)
            for (int32_t c = 0; c < bitmap.Width(); ++c)
                bitmap.ScanLine(r)[c] =
                    uint8_t((r / scale + c / scale) % 3 == 0 ? 254 : 130 + c / scale);
        const Bytes png = PngWriter(bitmap.ColorTable(), 136).encode(bitmap);
        // The maxima are exclusive: -3 to 3 is 6 columns and 2 to 6 is 4 rows, the size of the 1x
        // picture.
        const std::string info = R"([{"index": 1, "name": "A", "x_min": -3, "y_min": 2, "x_max": 3,
            "y_max": 6, "images": [{"name": "B"}]}])";
        // The cell stays 6 x 4 at both scales, while zoom and the rectangle follow the picture:
        // zoom 0 with 6 x 4, zoom 1 with 12 x 8. These have to change together with the bitmap's
        // size above.
        const std::string sheet = R"({"version": 2, "image": "s.png", "item": {"name": "A",
            "index": 1}, "bounds": {"x_min": -3, "x_max": 3, "y_min": 2, "y_max": 6},
            "zoom": )" + std::to_string(scale - 1) +
                                  R"(, "cell": {"width": 6, "height": 4},
            "images": [{"name": "B0a", "index": 0, "rect": {"x": 0, "y": 0, "width": )" +
                                  std::to_string(6 * scale) + R"(, "height": )" +
                                  std::to_string(4 * scale) + "}}]}";
        for (const uint8_t flags : {0, 1, 3, 5})
            for (const auto& [target, json] :
                 {std::pair{"info_json", scale == 1 ? info : std::string()},
                  {"sheet_json", sheet}}) {
                // The info text carries no scale, so it is paired with the 1x picture only; at 2x
                // it is left empty and skipped here.
                if (json.empty()) continue;
                Bytes input{flags};
                input.insert(input.end(), json.begin(), json.end());
                input.push_back(0);
                input.insert(input.end(), png.begin(), png.end());
                corpus.add(target, input);
            }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <folder>\n");
        return 2;
    }
    Corpus corpus(argv[1]);
    lz_seeds(corpus);
    lz_encode_seeds(corpus);
    fs_seeds(corpus);
    fsu_seeds(corpus);
    patch_seeds(corpus);
    pal_seeds(corpus);
    ini_seeds(corpus);
    export_seeds(corpus);
    picture_seeds(corpus);
    pack_seeds(corpus);
    diff_merge_seeds(corpus);
    anim_seeds(corpus);
    return 0;
}
