// ColourMatch: each colour takes the export's entry that holds it exactly; ties go to the index
// the pixel had, else the lowest; alpha 0 is transparent in a PNG; a colour in no entry is
// counted, its first place kept, and set to the nearest entry.
#include "ColourMatch.h"

#include <gtest/gtest.h>

namespace {

// Entries 0 to 2 alike (grey 50), entry 3 red, the shadow 253 black at alpha 100, every other
// entry a colour of its own.
std::array<PALETTEENTRY, ColorPalette::entry_count> colours() {
    std::array<PALETTEENTRY, ColorPalette::entry_count> c{};
    for (int n = 0; n < ColorPalette::entry_count; ++n)
        c[size_t(n)] = {uint8_t(n), uint8_t(255 - n), uint8_t(n / 2), 0};
    c[0] = c[1] = c[2] = {50, 50, 50, 0};
    c[3] = {255, 0, 0, 0};
    c[253] = {0, 0, 0, 0};
    return c;
}

ColourMatch png_match() {
    std::array<uint8_t, ColorPalette::entry_count> alpha{};
    alpha.fill(255);
    alpha[253] = 100;
    alpha[254] = 0;
    return ColourMatch::for_png(colours(), alpha);
}

FilePicture rgba(const std::vector<Rgba>& pixels) {
    FilePicture p{int32_t(pixels.size()), 1, false, {}, {}};
    for (const Rgba& c : pixels)
        p.pixels.insert(p.pixels.end(), c.begin(), c.end());
    return p;
}

} // namespace

TEST(ColourMatch, TrueColourTakesTheLowestOfTiedEntriesAndAlphaZeroIsTransparent) {
    const ColourMatchResult r = png_match().match(rgba(
        {{50, 50, 50, 255}, {255, 0, 0, 255}, {9, 9, 9, 0}, {0, 0, 0, 100}, {10, 245, 5, 255}}));
    EXPECT_EQ(r.indices, (std::vector<uint8_t>{0, 3, 254, 253, 10}));
    EXPECT_EQ(r.unmatched, 0);
}

TEST(ColourMatch, AnIndexedFileKeepsTheTiedIndexItHad) {
    // The file's entries 0 to 3: grey (held by 0 to 2), red, and grey again.
    FilePicture p{5,
                  1,
                  true,
                  {2, 1, 0, 3, 1},
                  {{50, 50, 50, 255}, {50, 50, 50, 255}, {50, 50, 50, 255}, {255, 0, 0, 255}}};
    const ColourMatchResult r = png_match().match(p);
    EXPECT_EQ(r.indices, (std::vector<uint8_t>{2, 1, 0, 3, 1}));
    // Reordered: the file's index 3 is grey now, and 3 is not grey in the export's table.
    p.pixels = {3};
    p.width = 1;
    p.table[3] = {50, 50, 50, 255};
    EXPECT_EQ(png_match().match(p).indices, (std::vector<uint8_t>{0}));
}

TEST(ColourMatch, UnmatchedColoursAreCountedWithTheFirstPlaceAndTakeTheNearest) {
    FilePicture p = rgba({{50, 50, 50, 255}, {250, 1, 2, 255}, {0, 0, 0, 255}, {250, 1, 2, 255}});
    p.width = 2;
    p.height = 2;
    // An index past the file's table has no colour at all.
    const ColourMatchResult r = png_match().match(p);
    EXPECT_EQ(r.unmatched, 3);
    EXPECT_EQ(r.first_x, 1);
    EXPECT_EQ(r.first_y, 0);
    EXPECT_EQ(r.indices[1], 3);
    EXPECT_EQ(r.indices[3], 3);
    FilePicture indexed{2, 1, true, {0, 7}, {{255, 0, 0, 255}}};
    const ColourMatchResult past = png_match().match(indexed);
    EXPECT_EQ(past.indices[0], 3);
    EXPECT_EQ(past.unmatched, 1);
    EXPECT_EQ(past.first_x, 1);
}

TEST(ColourMatch, OwnTableIsTheExportsWhateverItsShadowEntry) {
    std::vector<Rgba> table;
    const auto c = colours();
    for (int n = 0; n < 256; ++n)
        table.push_back({c[size_t(n)].red, c[size_t(n)].green, c[size_t(n)].blue,
                         uint8_t(n == 254   ? 0
                                 : n == 253 ? 100
                                            : 255)});
    EXPECT_TRUE(png_match().own_table(table));
    table[253] = {1, 2, 3, 255}; // another shadow setting of the same export
    EXPECT_TRUE(png_match().own_table(table));
    table[254][3] = 255;
    EXPECT_FALSE(png_match().own_table(table));
    table.pop_back();
    EXPECT_FALSE(png_match().own_table(table));
    // A BMP has no alpha: its entry 254 is a colour like any other.
    EXPECT_EQ(ColourMatch::for_bmp(colours()).match(rgba({{254, 1, 127, 255}})).indices[0], 254);
}

TEST(ColourMatch, TiesTheFileCannotSettleTakeTheIndexOfTheDrawingBefore) {
    // Grey (entries 0 to 2) three times, red once; the drawing had 2, 1 and 7 there.
    const FilePicture p =
        rgba({{50, 50, 50, 255}, {50, 50, 50, 255}, {50, 50, 50, 255}, {255, 0, 0, 255}});
    const IndexedImage before{4, 1, {2, 1, 7, 9}};
    EXPECT_EQ(png_match().match(p, &before).indices, (std::vector<uint8_t>{2, 1, 0, 3}));
    // Doubled: each 2 x 2 block looks at its one pixel of the drawing.
    FilePicture doubled = rgba(std::vector<Rgba>(4, {50, 50, 50, 255}));
    doubled.width = doubled.height = 2;
    const IndexedImage one{1, 1, {2}};
    EXPECT_EQ(png_match().match(doubled, &one).indices, (std::vector<uint8_t>(4, 2)));
}
