// mkfixtures FOLDER: writes the archives of the module's node tests. odd.fsu holds what the
// naming and browsing rules turn on: images named twice (NAME~N files), names that are no safe
// file names (dots, slashes, control and Latin-1 bytes), an item without images, one of slopes
// one whose last images no bar reaches and one of an empty bounding box; the COMMON.FS files have a
// part missing or of the wrong length; many.fsu holds more images (66,000) than a zip without
// Zip64 records can count. The damaged archives are cut from these by the tests
// themselves.
#include "FSUwriter.h"
#include "FSwriter.h"
#include "WriteFile.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A w x h sprite at (x, y) with transparent and shadow pixels among its colours.
FSUwriter::Image drawn(const std::string& name, int x, int y, int w, int h, int colour) {
    Bytes px(size_t(w * h));
    for (size_t p = 0; p < px.size(); ++p)
        px[p] = p % 6 == 0 ? 254 : p % 4 == 0 ? 253 : uint8_t(colour + p * 3);
    return FSUwriter::image(name, FSUwriter::sprite(x, y, w, h, px));
}

Bytes palette(size_t size, int step) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * size_t(step) % 64);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkfixtures FOLDER\n");
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    FSUwriter::Archive odd;
    // Moving images of 2 azimuths by 2 frames, one name taken twice, then standing images.
    odd.items.push_back({"TWICE",
                         {drawn("A0a", -3, 0, 7, 5, 20), drawn("B0a", 2, 1, 6, 4, 40),
                          drawn("A0a", 0, -2, 9, 3, 60), drawn("B1a", 1, 0, 5, 6, 80),
                          drawn("F0a", 4, 2, 4, 4, 100), drawn("F1a", 3, 3, 5, 2, 120)}});
    odd.items.push_back({"../x.",
                         {drawn("..", 0, 0, 4, 4, 30), drawn("a/b", 1, 1, 5, 3, 50),
                          drawn(std::string("\x01z."), 2, 0, 3, 3, 70)}});
    odd.items.push_back({std::string("\xE9t\x01", 3), {drawn("a0a", 0, 0, 6, 6, 90)}});
    odd.items.push_back({"EMPTY", {}});
    // Slopes: every second character "0", a slope sharing the first.
    odd.items.push_back({"SLOPE",
                         {drawn("a0a", 0, 0, 8, 4, 10), drawn("b0a", 0, 1, 8, 4, 35),
                          drawn("a0b", 1, 0, 7, 5, 55), drawn("b0b", 1, 1, 7, 5, 75)}});
    // Three azimuths of one frame and two more images that make no whole frame.
    odd.items.push_back(
        {"TAILS",
         {drawn("A0a", 0, 0, 5, 5, 15), drawn("B0a", 1, 0, 5, 5, 25), drawn("C0a", 2, 0, 5, 5, 45),
          drawn("A1a", 0, 1, 5, 5, 65), drawn("B1a", 1, 1, 5, 5, 85)}});
    // The far corners of the format: a row at x 250 beside one at -200, rows from y -32768 to
    // 32000, and 300 standing images, whose sheet row is wider than a PNG reader takes.
    const auto row_at = [](int32_t x, uint8_t colour) {
        return FSUwriter::Row{
            x, {{colour, 253, uint8_t(colour + 1), 254}, {uint8_t(colour + 2), 5, 6, 7}}, {}};
    };
    odd.items.push_back({"WRAP_",
                         {FSUwriter::image("A0a", FSUwriter::Unpacked{1, 0, {row_at(250, 10)}}),
                          FSUwriter::image("A1a", FSUwriter::Unpacked{1, 0, {row_at(-200, 20)}})}});
    odd.items.push_back(
        {"TALL_",
         {FSUwriter::image("A0a", FSUwriter::Unpacked{1, -32768, {row_at(0, 30)}}),
          FSUwriter::image("A1a", FSUwriter::Unpacked{1, 32000, {row_at(4, 40)}})}});
    FSUwriter::Item stands{"STAND", {}};
    for (int i = 0; i < 300; ++i) {
        const std::string name = {'F', char('0' + i / 30), char('a' + i % 30 % 26)};
        stands.images.push_back(FSUwriter::image(
            name, FSUwriter::Unpacked{2, i % 3, {row_at(i % 2 ? -20 : 200, uint8_t(i % 200))}}));
    }
    odd.items.push_back(stands);
    // Its only image has no row: an empty bounding box, which PNG exports pass over.
    odd.items.push_back({"NOBOX", {FSUwriter::image("A0a", FSUwriter::Unpacked{0, 3, {}})}});
    write_file((folder / "odd.fsu").string(), FSUwriter::archive_bytes(odd));

    // Three items of 22,000 images: one packed picture, which the writer stores once per item.
    FSUwriter::Archive many;
    const FSUwriter::Image picture = drawn("A0a", 0, 0, 4, 3, 10);
    for (const char* name : {"MANYA", "MANYB", "MANYC"}) {
        FSUwriter::Item item{name, {}};
        for (int i = 0; i < 22000; ++i) {
            item.images.push_back(picture);
            item.images.back().name = {char('A' + i % 26), char('0' + i / 26 % 10),
                                       char('a' + i / 260 % 26)};
        }
        many.items.push_back(item);
    }
    write_file((folder / "many.fsu").string(), FSUwriter::archive_bytes(many));

    write_file((folder / "COMMON.FS").string(),
               fs_write({{"UNITS.PAL", palette(288, 7)}, {"SYSTEM.PAL", palette(96, 5)}}));
    write_file((folder / "no-units.fs").string(), fs_write({{"SYSTEM.PAL", palette(96, 5)}}));
    write_file((folder / "no-system.fs").string(), fs_write({{"UNITS.PAL", palette(288, 7)}}));
    write_file((folder / "short-units.fs").string(),
               fs_write({{"UNITS.PAL", palette(200, 7)}, {"SYSTEM.PAL", palette(96, 5)}}));
    write_file((folder / "cut.fs").string(), Bytes{3, 0, 0});
    return 0;
}
