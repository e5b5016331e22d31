// The compact table of --palette used: the packing against a plain reference; PNG files of random
// pictures of every colour count read back by libpng to the very colours of the full table, and
// by colour to the very indices (ties named by the fsIX chunk); GIF and APNG animations played
// back to the same colours, frame for frame, as those with the full table, in fewer bytes.
#include "AnimationWriter.h"
#include "ColourMatch.h"
#include "CompactPalette.h"
#include "ImagingFixtures.h"
#include "PngRead.h"
#include "PngReader.h"
#include "PngWriter.h"
#include "TBitmap.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;
using Canvas = std::vector<Rgba>; // colours as shown, alpha 0 for transparency

// Each round builds a small table by hand, packs a row of random length and compares it with a
// bit-by-bit reference. The counts sit on both sides of the depth steps (2 and 3, 4 and 5, 16 and
// 17), where an error of one in choosing the depth would show.
TEST(CompactPalette, PacksLikeAPlainReference) {
    std::mt19937 random(5);
    for (const int colours : {1, 2, 3, 4, 5, 16, 17, 255}) {
        std::array<PALETTEENTRY, 256> table{};
        std::array<uint8_t, 256> alpha{};
        alpha.fill(255);
        alpha[254] = 0;
        UsedIndices used{};
        std::vector<uint8_t> pick;
        // An index is taken with a chance of one half, so for 255 colours the counter can run past
        // 255 and wrap in uint8_t. The list may then name an index twice: `colours` is the most it
        // can hold, not an exact count.
        for (int n = 0; int(pick.size()) < colours - 1; ++n)
            if (random() % 2 == 0 && n != 254) pick.push_back(uint8_t(n));
        pick.push_back(254);
        // With at most 40 pixels, many of the picked indices may go undrawn. `used` is filled from
        // the drawn pixels themselves, so every index handed to pack has been declared.
        Bytes pixels(size_t(1 + random() % 40));
        for (uint8_t& p : pixels) {
            p = pick[random() % pick.size()];
            used[p] = true;
        }
        const CompactPalette compact(table, alpha, used, 254);
        const int bits = compact.bits;
        // The two bounds together fix the depth: 5 colours need 4 bits, since 5 is within 16 but
        // more than the 4 that 2 bits hold; 17 need 8, being more than 16.
        EXPECT_LE(int(compact.colours.size()), 1 << bits) << colours;
        // The fewest of the depths PNG has (1, 2, 4, 8) that hold the table.
        EXPECT_TRUE(bits == 1 || int(compact.colours.size()) > (1 << (bits / 2)));
        EXPECT_EQ(compact.index[254], 0); // the one entry that is not opaque comes first
        // The size rounds up to whole bytes: 3 pixels of 2 bits are 6 bits, so 1 byte. The 0xEE
        // filling shows up a byte that pack skips or padding bits it leaves as they were, because
        // the reference starts from zeros.
        Bytes packed((pixels.size() * size_t(bits) + 7) / 8, 0xEE);
        compact.pack(pixels.data(), pixels.size(), packed.data());
        Bytes want(packed.size(), 0);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // The first pixel goes to the high bits, as PNG orders them. At 2 bits, pixel 1 starts
            // at bit 2 and is shifted by 8 - 2 - 2 = 4, pixel 3 by 0. The depths all divide 8, so
            // no pixel straddles two bytes.
            const size_t bit = i * size_t(bits);
            want[bit / 8] |= uint8_t(compact.index[pixels[i]] << (8 - bits - bit % 8));
        }
        EXPECT_EQ(packed, want) << colours;
    }
}

// Rows are copied one at a time through ScanLine, so nothing is assumed about how the bitmap lays
// them out in memory. `pixels` must hold at least width * height bytes.
std::unique_ptr<TBitmap> bitmap_of(const Bytes& pixels, int32_t width, int32_t height) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf8bit);
    b->SetWidth(width);
    b->SetHeight(height);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(b->ScanLine(y), pixels.data() + size_t(y) * size_t(width), size_t(width));
    return b;
}

// The expected colour of an index: red, green and blue come from the writer's colours, the alpha
// from its separate table, since a PALETTEENTRY is not asked for it.
Rgba colour_of(const PngWriter& w, uint8_t index) {
    const PALETTEENTRY& c = w.colours()[index];
    return {c.red, c.green, c.blue, w.alpha()[index]};
}

// Pictures of `colours` indices (254 among them), 253 the shadow, which with an opaque shadow
// shares its colour with entry 136, as the export's table has it.
Bytes picture(int colours, int32_t size, std::mt19937& random) {
    // The order matters for small counts, as the resize below cuts the list from the end: 2
    // colours leave 254 and 253, and the tie with 136 takes part from 3 colours on.
    std::vector<uint8_t> pick = {254, 253, 136};
    // The fill stays below 252 and so cannot name 253 or 254 again, but it may repeat itself or
    // 136. The count asked for is therefore an upper bound.
    while (int(pick.size()) < colours)
        pick.push_back(uint8_t(random() % 252));
    pick.resize(size_t(colours));
    Bytes pixels(size_t(size) * size_t(size));
    for (uint8_t& p : pixels)
        p = pick[random() % pick.size()];
    return pixels;
}

// `depth` is the largest bit depth allowed, not the exact one: a small picture may miss some of
// its colours and fit a smaller depth.
struct PngCase {
    int colours;
    int32_t shadow_alpha;
    int depth;
};

class CompactPng : public ::testing::TestWithParam<PngCase> {};

// The same bitmap is encoded with both tables. The compact file is judged by the colours it reads
// back to, since its own indices are renumbered, and then by ColourMatch, which must turn those
// colours into the original indices.
TEST_P(CompactPng, ReadsBackToTheSameColoursAndByColourToTheSameIndices) {
    const PngCase c = GetParam();
    const UnitsPal pal = sample_palette(1.3);
    PngWriter full(pal, 136, c.shadow_alpha);
    PngWriter used = full;
    used.set_palette(PaletteChoice::used);
    const ColourMatch match = ColourMatch::for_png(full.colours(), full.alpha());
    std::mt19937 random(uint32_t(c.colours));
    for (int round = 0; round < 5; ++round) {
        const int32_t size = int32_t(1 + random() % 37);
        const Bytes pixels = picture(c.colours, size, random);
        const auto held = bitmap_of(pixels, size, size);
        const TBitmap& bitmap = *held;
        const Bytes file = used.encode(bitmap);
        // This must hold even for a picture of one pixel, where what is saved is the table and not
        // the pixel data.
        EXPECT_LT(file.size(), full.encode(bitmap).size());
        const FilePicture read = PngReader::read_picture(file, "compact.png");
        ASSERT_TRUE(read.indexed);
        // Byte 24 is the depth in IHDR: 8 bytes of signature, 4 of length, 4 of type, then 4 each
        // of width and height come before it.
        EXPECT_LE(int(file[24]), c.depth) << "bit depth";
        for (size_t p = 0; p < pixels.size(); ++p)
            ASSERT_EQ(read.table.at(read.pixels[p]), colour_of(full, pixels[p])) << p;
        // By colour: the shadow's tie with 136 is named in the file, so each index comes back.
        const ColourMatchResult back = match.match(read);
        EXPECT_EQ(back.unmatched, 0);
        EXPECT_EQ(back.indices, pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, CompactPng,
                         ::testing::Values(PngCase{2, 255, 1}, PngCase{3, 255, 2},
                                           PngCase{4, 128, 2}, PngCase{5, 255, 4},
                                           PngCase{16, 0, 4}, PngCase{17, 255, 8},
                                           PngCase{200, 255, 8}));

// An editor that rewrites the file drops the chunk: a tie with the shadow, whose opaque colour
// entry 136 holds too, takes the shadow, as for any file read by its colours.
TEST(CompactPng, WithoutItsChunkATieTakesTheShadow) {
    const UnitsPal pal = sample_palette(1.3);
    PngWriter writer(pal, 136, 255);
    writer.set_palette(PaletteChoice::used);
    const Bytes pixels = {254, 253, 136, 7};
    Bytes file = writer.encode(*bitmap_of(pixels, 4, 1));
    FilePicture read = PngReader::read_picture(file, "compact.png");
    // If the file carried no origin, clearing it below would change nothing and the test would
    // prove nothing.
    ASSERT_FALSE(read.origin.empty());
    const ColourMatch match = ColourMatch::for_png(writer.colours(), writer.alpha());
    EXPECT_EQ(match.match(read).indices, pixels);
    // Clearing the origin stands for the dropped chunk. The colours stay as read, so what changes
    // in the second match comes from the tie alone: index 136 now comes back as 253.
    read.origin.clear();
    const Bytes back = match.match(read).indices;
    EXPECT_EQ(back[1], 253);
    EXPECT_EQ(back[2], 253);
}

// Random moving sprites, as the animation writer's own test draws them.
std::vector<Bytes> moving(int32_t w, int32_t h, int32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Bytes> pictures;
    int32_t x = w / 4, y = h / 4;
    for (int32_t k = 0; k < count; ++k) {
        Bytes p(size_t(w) * size_t(h), 254);
        // The sprite is half the picture each way, clipped at the right and bottom. For 23 x 17 it
        // starts at column 5, row 4 and covers 11 x 8 pixels. For 1 x 1 both halves are 0, so no
        // sprite is drawn and the frames are wholly transparent.
        for (int32_t r = y; r < std::min(h, y + h / 2); ++r)
            for (int32_t c = x; c < std::min(w, x + w / 2); ++c)
                p[size_t(r * w + c)] =
                    c == x ? 253 : uint8_t(random() % 9 == 0 ? random() % 253 : 40 + (r + k) % 3);
        pictures.push_back(p);
        // The position moves by -1, 0 or 1 on each axis and is clamped, so the sprite's corner
        // stays inside the picture.
        x = std::clamp(x + int32_t(random() % 3) - 1, 0, w - 1);
        y = std::clamp(y + int32_t(random() % 3) - 1, 0, h - 1);
    }
    return pictures;
}

// Encodes the pictures with the full table, or with the compact one, which needs two passes: a
// first writer surveys all pictures for their colours, then a second writes them with that result.
Bytes animation(AnimationFormat format, const std::vector<Bytes>& pictures, int32_t w, int32_t h,
                bool used, int32_t shadow_alpha) {
    const UnitsPal pal = sample_palette(1.3);
    std::optional<ColourUse> use;
    if (used) {
        AnimationWriter survey(format, pal, 136, shadow_alpha, 10);
        for (const Bytes& p : pictures)
            survey.survey(*bitmap_of(p, w, h));
        use = survey.surveyed();
    }
    // The writer is given a pointer to the survey's result, so `use` is declared outside the block
    // above and lives until finish has returned.
    AnimationWriter writer(format, pal, 136, shadow_alpha, 10, use ? &*use : nullptr);
    for (const Bytes& p : pictures)
        writer.add(*bitmap_of(p, w, h));
    return writer.finish();
}

// The read callback for giflib. UserData points to a pair of the file's bytes and the position
// reached, which stays with the caller and must live as long as the GIF is open. At the end of the
// bytes it returns less than was asked, down to 0.
int gif_read(GifFileType* gif, GifByteType* out, int size) {
    auto* source = static_cast<std::pair<const Bytes*, size_t>*>(gif->UserData);
    const int n = int(std::min<size_t>(size_t(size), source->first->size() - source->second));
    std::memcpy(out, source->first->data() + source->second, size_t(n));
    source->second += size_t(n);
    return n;
}

// Every frame as a player shows it, over two rounds (with the largest first code width seen).
std::vector<Canvas> play_gif(const Bytes& file, int* widest = nullptr) {
    std::pair<const Bytes*, size_t> source{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, gif_read, &error);
    EXPECT_NE(gif, nullptr);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    const ColorMapObject* map = gif->SColorMap;
    Canvas canvas(size_t(gif->SWidth) * size_t(gif->SHeight), Rgba{0, 0, 0, 0});
    std::vector<Canvas> shown;
    // The canvas is not cleared between the rounds, so the first frame of round two is drawn over
    // what the last frame's disposal left. A difference there would be missed in a single round.
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < gif->ImageCount; ++k) {
            const SavedImage& image = gif->SavedImages[k];
            GraphicsControlBlock control{};
            DGifSavedExtensionToGCB(gif, k, &control);
            const GifImageDesc& d = image.ImageDesc;
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    const int index = image.RasterBits[y * d.Width + x];
                    if (index == control.TransparentColor) continue;
                    // Each index drawn must lie inside the global table, which in a compact file
                    // may be far shorter than 256 entries.
                    EXPECT_LT(index, map->ColorCount);
                    const GifColorType& c = map->Colors[index];
                    canvas[size_t(d.Top + y) * size_t(gif->SWidth) + size_t(d.Left + x)] = {
                        c.Red, c.Green, c.Blue, 255};
                }
            // The canvas is recorded before the disposal, which takes effect once the frame has
            // been shown.
            shown.push_back(canvas);
            if (control.DisposalMode == DISPOSE_BACKGROUND)
                for (int y = 0; y < d.Height; ++y)
                    std::fill_n(canvas.begin() + (d.Top + y) * gif->SWidth + d.Left, d.Width,
                                Rgba{0, 0, 0, 0});
        }
    // The width given back is that of the global colour table, so 7 stands for up to 128 entries.
    if (widest != nullptr) *widest = map->BitsPerPixel;
    DGifCloseFile(gif, &error);
    return shown;
}

// The same for an APNG: each frame's data made a still PNG of its own and read by libpng.
std::vector<Canvas> play_apng(const Bytes& file) {
    const auto be32 = [&](size_t at) {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 |
               uint32_t(file[at + 2]) << 8 | file[at + 3];
    };
    struct Frame {
        uint32_t w, h, x, y;
        int dispose, blend;
        Bytes data;
    };
    std::vector<Frame> frames;
    Bytes ihdr, plte, trns;
    // Starts after the 8-byte signature and steps from chunk to chunk. PLTE and tRNS are kept
    // once, for all frames share them.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t n = be32(at);
        const std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        const uint8_t* data = file.data() + at + 8;
        if (type == "IHDR") ihdr.assign(data, data + n);
        if (type == "PLTE") plte.assign(data, data + n);
        if (type == "tRNS") trns.assign(data, data + n);
        // In fcTL a 4-byte sequence number comes first, then width, height, x and y, 4 bytes each.
        // The data begins at `at` + 8, so the width is at `at` + 12. After 4 bytes of delay, the
        // disposal and blend bytes are at 24 and 25.
        if (type == "fcTL")
            frames.push_back({be32(at + 12), be32(at + 16), be32(at + 20), be32(at + 24),
                              data[24], data[25], {}});
        // The pixel data goes to the latest frame, so an fcTL must come before the first IDAT; a
        // file whose still image is no part of the animation would not fit this reader.
        if (type == "IDAT") frames.back().data.insert(frames.back().data.end(), data, data + n);
        // fdAT is IDAT with a 4-byte sequence number in front, which must be left out for the
        // joined data to be one zlib stream.
        if (type == "fdAT")
            frames.back().data.insert(frames.back().data.end(), data + 4, data + n);
        at += 12 + n;
    }
    const uint32_t width = uint32_t(ihdr[0]) << 24 | uint32_t(ihdr[1]) << 16 | ihdr[2] << 8 |
                           ihdr[3];
    const uint32_t height = uint32_t(ihdr[4]) << 24 | uint32_t(ihdr[5]) << 16 | ihdr[6] << 8 |
                            ihdr[7];
    Canvas canvas(size_t(width) * height, Rgba{0, 0, 0, 0});
    std::vector<Canvas> shown;
    for (int round = 0; round < 2; ++round) {
        // Unlike a GIF here, an APNG starts each round from a transparent canvas, as its
        // specification has it.
        std::fill(canvas.begin(), canvas.end(), Rgba{0, 0, 0, 0});
        for (const Frame& f : frames) {
            Bytes still = {137, 80, 78, 71, 13, 10, 26, 10};
            // Depth and colour type stay as in the file; just the size becomes the frame's,
            // big-endian. A width of 300 gives the bytes 0, 0, 1, 44.
            Bytes header = ihdr;
            for (int s = 0; s < 4; ++s) {
                header[size_t(s)] = uint8_t(f.w >> (24 - 8 * s));
                header[size_t(4 + s)] = uint8_t(f.h >> (24 - 8 * s));
            }
            put_png_chunk(still, "IHDR", header);
            put_png_chunk(still, "PLTE", plte);
            if (!trns.empty()) put_png_chunk(still, "tRNS", trns);
            put_png_chunk(still, "IDAT", f.data);
            put_png_chunk(still, "IEND", {});
            const FilePicture png = PngReader::read_picture(still, "frame");
            for (uint32_t y = 0; y < f.h; ++y)
                for (uint32_t x = 0; x < f.w; ++x) {
                    const Rgba c = png.table.at(png.pixels[y * f.w + x]);
                    Rgba& pixel = canvas[size_t(f.y + y) * width + f.x + x];
                    // Blend 0 overwrites, alpha included, so it can also clear a pixel. Otherwise
                    // an opaque pixel replaces what is there, and a partly transparent one is
                    // taken where the canvas is empty, as over nothing it shows as itself. No
                    // colours are mixed.
                    if (f.blend == 0 || c[3] == 255 || (c[3] > 0 && pixel[3] == 0)) pixel = c;
                }
            shown.push_back(canvas);
            if (f.dispose == 1)
                for (uint32_t y = 0; y < f.h; ++y)
                    std::fill_n(canvas.begin() + long((f.y + y) * width + f.x), f.w,
                                Rgba{0, 0, 0, 0});
        }
    }
    return shown;
}

struct AnimCase {
    const char* what;
    AnimationFormat format;
    int32_t shadow_alpha;
    int32_t width, height, count;
};

class CompactAnimation : public ::testing::TestWithParam<AnimCase> {};

TEST_P(CompactAnimation, PlaysAsTheFullTableInFewerBytes) {
    const AnimCase& c = GetParam();
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        const auto pictures = moving(c.width, c.height, c.count, seed);
        const Bytes full = animation(c.format, pictures, c.width, c.height, false, c.shadow_alpha);
        const Bytes used = animation(c.format, pictures, c.width, c.height, true, c.shadow_alpha);
        EXPECT_LT(used.size(), full.size()) << "seed " << seed;
        if (c.format == AnimationFormat::gif) {
            int bits = 0;
            const auto shown = play_gif(used, &bits);
            // Below 8 bits means at most 128 entries. A 23 x 17 picture has about 80 sprite pixels
            // beside the shadow column, one in nine of a random colour, so 9 frames bring about 80
            // of them and the bound holds.
            EXPECT_LT(bits, 8);
            ASSERT_EQ(shown, play_gif(full)) << "seed " << seed;
        } else {
            ASSERT_EQ(play_apng(used), play_apng(full)) << "seed " << seed;
        }
    }
}

// The transparent pixels of each frame's raster, as giflib reads the file.
std::vector<size_t> transparent_pixels(const Bytes& file) {
    std::pair<const Bytes*, size_t> source{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, gif_read, &error);
    EXPECT_NE(gif, nullptr);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    std::vector<size_t> counts;
    for (int k = 0; k < gif->ImageCount; ++k) {
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, k, &control);
        const SavedImage& image = gif->SavedImages[k];
        counts.push_back(size_t(std::count(
            image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height,
            control.TransparentColor)));
    }
    DGifCloseFile(gif, &error);
    return counts;
}

// A picture whose every other pixel changes to the colour its neighbours keep: the plan draws
// the kept ones transparent; the compact GIF draws them again in their colour, one run per row
// that codes shorter, and shows the same.
TEST(CompactAnimation, AGifFrameDrawsAgainWhatTheCanvasShowsWhereThatCodesShorter) {
    const int32_t w = 32, h = 8;
    Bytes striped(size_t(w) * h), plain(size_t(w) * h);
    for (size_t p = 0; p < striped.size(); ++p) {
        // The width is even, so the parity of p is that of the column: even columns hold 40, odd
        // ones the row's own colour, 42 to 49. In the second picture the even columns change and
        // the odd ones stay.
        striped[p] = p % 2 == 0 ? 40 : uint8_t(42 + p / size_t(w));
        plain[p] = uint8_t(42 + p / size_t(w));
    }
    const std::vector<Bytes> pictures = {striped, plain};
    const Bytes full = animation(AnimationFormat::gif, pictures, w, h, false, 255);
    const Bytes used = animation(AnimationFormat::gif, pictures, w, h, true, 255);
    // The changed columns run from 0 to 30, so the frame is 31 wide. The kept odd columns inside
    // it are 1 to 29, which is 15 a row and 120 over 8 rows.
    EXPECT_EQ(transparent_pixels(full)[1], size_t(w / 2 - 1) * h); // the last column is kept
    EXPECT_EQ(transparent_pixels(used)[1], 0u);
    EXPECT_EQ(play_gif(used), play_gif(full));
}

// The names become parts of test names, so they keep to letters, digits and underscores. The
// one-pixel case has frames that are all alike and fully transparent.
INSTANTIATE_TEST_SUITE_P(
    Formats, CompactAnimation,
    ::testing::Values(AnimCase{"gif", AnimationFormat::gif, 255, 23, 17, 9},
                      AnimCase{"gif_one_pixel", AnimationFormat::gif, 255, 1, 1, 3},
                      AnimCase{"apng_opaque_shadow", AnimationFormat::apng, 255, 23, 17, 9},
                      AnimCase{"apng_shadow_alpha", AnimationFormat::apng, 128, 31, 19, 7}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
