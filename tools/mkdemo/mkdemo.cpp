// mkdemo: makes the demo folder. Usage: mkdemo FOLDER [HELP_FILE]
//   FOLDER/COMMON.FS   the palettes UNITS.PAL and SYSTEM.PAL and a few other members
//   FOLDER/UNITS.FSU   five units drawn here: moving with 8 azimuths and several frames, with and
//                      without a standing group, a slope item, and an all-standing item
//   FOLDER/config.ini  pointing at both, opening UNITS.FSU at start
//   FOLDER/help/help_eng.html, copied from HELP_FILE when given
// With --sheet FILE.ppm it also writes every image of every unit side by side in the palette.
#include "DemoPalette.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "Units.h"
#include "WriteFile.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// azimuth_letters is indexed by azimuth, so it needs at least this many letters.
constexpr int azimuths = 8;
const char azimuth_letters[] = "abcdefgh"; // lower case: a lower-case f is no standing image

// `pixels` holds canvas.width * canvas.height palette indices, as render returns them; fsu_file
// and write_sheet both rely on that size.
struct Picture {
    std::string name;
    Canvas canvas;
    std::vector<uint8_t> pixels;
};

// The order of `pictures` is the order of the images in the archive and on the sheet.
struct Unit {
    std::string name;
    std::vector<Picture> pictures;
};

double turn(int a) {
    return a * 2 * M_PI / azimuths;
}

// Moving images frame by frame, each frame azimuth by azimuth: name azimuth, frame, 'm'.
template <class Draw> void moving(Unit& unit, const Canvas& canvas, int frames, Draw draw) {
    // The phase is f / frames and stops short of 1, so the last frame doesn't repeat the first: 4
    // frames give 0, 0.25, 0.5 and 0.75. The frame is a single digit in the name, which limits
    // `frames` to 10.
    for (int f = 0; f < frames; ++f)
        for (int a = 0; a < azimuths; ++a)
            unit.pictures.push_back({{azimuth_letters[a], char('0' + f), 'm'},
                                     canvas,
                                     render(draw(double(f) / frames), canvas, turn(a))});
}

// Standing images: F, azimuth, 's'.
void standing(Unit& unit, const Canvas& canvas, int views, const std::vector<Shape>& shapes) {
    // The views divide the full circle whatever their number: 4 views stand at 0, 90, 180 and 270
    // degrees. One digit names the view, so at most 10 fit.
    for (int a = 0; a < views; ++a)
        unit.pictures.push_back(
            {{'F', char('0' + a), 's'}, canvas, render(shapes, canvas, a * 2 * M_PI / views)});
}

std::vector<Unit> units() {
    std::vector<Unit> all;

    Unit tank_unit{"TANK_", {}};
    // Width, height, ground point, then scale. All units share the scale 1.45, which keeps their
    // sizes in proportion; anything outside the canvas is cut off by render.
    const Canvas tank_canvas{116, 88, 58, 56, 1.45};
    moving(tank_unit, tank_canvas, 4, [](double phase) { return tank(phase, false); });
    // The phase has no effect on a standing tank or soldier, so 0 is just a filler.
    standing(tank_unit, tank_canvas, azimuths, tank(0, true));
    all.push_back(tank_unit);

    Unit soldier_unit{"INFNT", {}};
    const Canvas soldier_canvas{64, 72, 32, 52, 1.45};
    moving(soldier_unit, soldier_canvas, 6, [](double phase) { return soldier(phase, false); });
    standing(soldier_unit, soldier_canvas, azimuths, soldier(0, true));
    all.push_back(soldier_unit);

    // No standing group: the first frame's images have 0 as their second character.
    Unit hawk_unit{"HAWK_", {}};
    // The ground point sits left of the middle because the shadow falls to the right: from a
    // height of 26 it lands about 26 pixels over. It sits low to leave room for the raised wings.
    const Canvas hawk_canvas{104, 110, 46, 81, 1.45};
    moving(hawk_unit, hawk_canvas, 4, hawk);
    all.push_back(hawk_unit);

    // Slope images: slope by slope (first character), azimuth by azimuth, all with 0 second.
    Unit cart_unit{"CART_", {}};
    const Canvas cart_canvas{92, 78, 46, 49, 1.45};
    const std::vector<Shape> cart_shapes = cart();
    // The slopes run from -20 degrees (A, nose down) through level (C) to 20 degrees (E, nose up)
    // in steps of 10.
    for (int s = 0; s < 5; ++s)
        for (int a = 0; a < azimuths; ++a)
            cart_unit.pictures.push_back(
                {{char('A' + s), '0', azimuth_letters[a]},
                 cart_canvas,
                 render(cart_shapes, cart_canvas, turn(a), (s - 2) * 10 * M_PI / 180)});
    all.push_back(cart_unit);

    Unit tower_unit{"TOWER", {}};
    // The canvas is tall because the pole's top, 58 units up, lands about 73 pixels above the
    // ground point.
    standing(tower_unit, {80, 144, 40, 118, 1.45}, 4, tower());
    all.push_back(tower_unit);
    return all;
}

std::vector<uint8_t> fsu_file(const std::vector<Unit>& all) {
    FSUwriter::Archive archive;
    for (const Unit& unit : all) {
        FSUwriter::Item item{unit.name, {}, {}, {}};
        // Images keep the order of the pictures. The size passed must be the canvas the pixels
        // were rendered on.
        for (const Picture& p : unit.pictures)
            item.images.push_back(FSUwriter::image(
                p.name, FSUwriter::sprite(0, 0, p.canvas.width, p.canvas.height, p.pixels)));
        archive.items.push_back(std::move(item));
    }
    return FSUwriter::archive_bytes(archive);
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> common_file() {
    std::vector<uint8_t> noise(1500);
    // A fixed seed gives the same bytes on every run. The unsigned arithmetic wraps at 32 bits,
    // and each byte is taken from bits 16 to 23, as the low bits of such a generator repeat
    // quickly; the first byte is 220.
    uint32_t seed = 12345;
    for (uint8_t& b : noise)
        b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    std::vector<uint8_t> menu_pal;
    // Red, green and blue are 1, 2 and 3 times the index, wrapped to a byte: index 200 gives 200,
    // 144, 88.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            menu_pal.push_back(uint8_t((i * (c + 1)) & 0xFF));
    return fs_write({
        {"UNITS.PAL", units_pal()},
        {"SYSTEM.PAL", system_pal()},
        {"MENU.PAL", menu_pal},
        {"README.TXT", bytes_of("Demo data of the fsuview project: nothing here comes from "
                                "the game.\r\n")},
        {"FONT8.FNT", noise},
        {"_EMPTY", {}},
    });
}

void write_text(const fs::path& path, const std::string& text) {
    // Binary mode keeps the line breaks as written on every platform. A failed open also makes the
    // write fail, so the one test below catches both.
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("can't write " + path.string());
}

std::string config_text(const fs::path& folder) {
    // The colours 144 and 136 are the first shades of the marsh and dusk ramps; write_sheet uses
    // the same two numbers.
    return "; Settings of the Quillmarsh UNITS.FSU viewer for the demo folder.\n"
           "; The viewer writes last_path, export_path, gamma and zoom back when it closes.\n"
           "[PATH]\n"
           "last_path=" +
           (folder / "UNITS.FSU").string() +
           "\n"
           "auto_open=1\n"
           "common_path=" +
           (folder / "COMMON.FS").string() +
           "\n"
           "export_path=\n"
           "\n"
           "[COLORS]\n"
           "background=144\n"
           "shadow=136\n"
           "\n"
           "[SETUP]\n"
           "gamma=1.3\n"
           "zoom=0\n";
}

// Every picture of every unit in rows (a unit starts a new row), on the background colour.
void write_sheet(const std::string& path, const std::vector<Unit>& all) {
    constexpr int max_width = 1600;
    struct Spot {
        // Points into `all`, which must stay unchanged until the sheet is painted.
        const Picture* picture;
        int x, y;
    };
    // The first pass only places the pictures, since the sheet can't be allocated before its width
    // and height are known; the second paints them.
    std::vector<Spot> spots;
    int width = 0, top = 0;
    for (const Unit& u : all) {
        int x = 0, row_height = 0;
        for (const Picture& p : u.pictures) {
            // Thirteen tank pictures of 116 pixels reach 1508; a fourteenth would reach 1624 and
            // so starts a new row. Testing x > 0 lets a picture wider than the limit stand alone
            // without an empty row before it.
            if (x > 0 && x + p.canvas.width > max_width) {
                x = 0;
                top += row_height;
                row_height = 0;
            }
            spots.push_back({&p, x, top});
            x += p.canvas.width;
            width = std::max(width, x);
            row_height = std::max(row_height, p.canvas.height);
        }
        // Closes the unit's last row, so the next unit starts below it.
        top += row_height;
    }
    const int height = top;
    std::vector<uint8_t> sheet(size_t(width) * height, 144);
    for (const Spot& spot : spots) {
        const Picture& p = *spot.picture;
        for (int r = 0; r < p.canvas.height; ++r)
            for (int c = 0; c < p.canvas.width; ++c) {
                uint8_t v = p.pixels[size_t(r) * p.canvas.width + c];
                // Empty pixels leave the background fill in place, and the shadow mark becomes the
                // shadow colour.
                if (v == 254) continue;
                if (v == 253) v = 136;
                sheet[size_t(spot.y + r) * width + spot.x + c] = v;
            }
    }
    const std::vector<uint8_t> up = units_pal(), sp = system_pal();
    auto rgb = [&](uint8_t i, int c) -> uint8_t {
        // The higher range is tested first, as its indices would pass the second test too. Index
        // 144 reads units_pal from byte 48: 108, 122, 104. Indices below 128 are in neither
        // palette and come out black.
        if (i >= 224) return sp[(i - 224) * 3 + c];
        if (i >= 128) return up[(i - 128) * 3 + c];
        return 0;
    };
    // A binary PPM has three raw bytes per pixel after its header, so the stream must not
    // translate line breaks.
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (uint8_t v : sheet)
        for (int c = 0; c < 3; ++c)
            out.put(char(rgb(v, c)));
}

} // namespace

int main(int argc, char** argv) {
    std::string sheet;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The option may stand anywhere among the arguments, and the last one given wins. The
        // bound check keeps ++i within argv.
        if (arg == "--sheet" && i + 1 < argc)
            sheet = argv[++i];
        else
            args.push_back(arg);
    }
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: mkdemo [--sheet FILE.ppm] FOLDER [HELP_FILE]\n");
        return 2;
    }
    try {
        // The folder's path is written into config.ini, so it is made absolute; the settings then
        // hold whatever directory the viewer starts in.
        const fs::path folder = fs::absolute(args[0]).lexically_normal();
        // Makes the demo folder along with `help`, so it must come before the writes.
        fs::create_directories(folder / "help");
        // Rendered once, so the archive and the sheet show the same pictures.
        const std::vector<Unit> all = units();
        write_file((folder / "COMMON.FS").string(), common_file());
        write_file((folder / "UNITS.FSU").string(), fsu_file(all));
        write_text(folder / "config.ini", config_text(folder));
        // Without overwrite_existing, a second run into the same folder would fail here.
        if (args.size() == 2)
            fs::copy_file(args[1], folder / "help" / "help_eng.html",
                          fs::copy_options::overwrite_existing);
        if (!sheet.empty()) write_sheet(sheet, all);
        std::printf("Demo folder made: %s\n", folder.string().c_str());
    } catch (const std::exception& e) {
        // Failures while making the folder exit with 1, wrong usage with 2. Files already written
        // stay in place.
        std::fprintf(stderr, "mkdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
