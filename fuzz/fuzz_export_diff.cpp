// Differential fuzz target of the whole export path: the input describes an item (image names,
// headers, row records, a cut-off tail), which the project's writer packs into an archive in
// memory. The reader loads it, converts its rows, the renderer draws every image at both zooms,
// the palette colours the bitmap through a gamma and the bitmap is saved as a BMP file. Every
// step is compared with a plain model written from the format's rules: the row span bytes, the
// image records, the bounds, the grouping, every pixel and the BMP file's bytes.
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FSarchive.h"
#include "ScratchFile.h"
#include "TBitmap.h"
#include "Text.h"
#include "UnitsPal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The input as a stream of small choices; past its end every choice is 0.
class Choices {
public:
    Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t below(int32_t n) { return byte() % n; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A difference from the model names the check's line, so a finding says which step differs.
#define check(ok) ((ok) ? void() : differs(__LINE__))
[[noreturn]] void differs(int line) {
    std::fprintf(stderr, "export_diff: differs from the model at line %d\n", line);
    std::abort();
}

// One row as the model sees it: where its pixels start and the pixels kept, 254 for a hole.
struct ModelRow {
    int32_t x = 0;
    std::vector<uint8_t> pixels;
};

struct ModelImage {
    char name[4]{};
    int32_t y = 0, rows = 0, left = 256, right = 0;
    std::vector<ModelRow> spans; // one per declared row
};

// The rows of one unpacked image as the reader must store them: a record is read while at least
// 5 bytes remain before the end; plain pixels are kept, masked ones become 254 where their mask
// is set, and the holes after the last drawn pixel are dropped.
ModelImage model_image(const std::string& name, const FSUwriter::Unpacked& u) {
    ModelImage m;
    std::memcpy(m.name, name.data(), std::min<size_t>(3, name.size()));
    m.y = u.y;
    m.rows = u.rows;
    size_t total = 4 + u.tail.size();
    for (const FSUwriter::Row& r : u.records)
        total += 4 + 4 * r.plain.size() + 8 * r.masked.size();
    size_t at = 4, next = 0;
    for (int32_t k = 0; k < u.rows; ++k) {
        ModelRow row;
        if (total - at >= 5 && next < u.records.size()) {
            const FSUwriter::Row& r = u.records[next++];
            at += 4 + 4 * r.plain.size() + 8 * r.masked.size();
            row.x = r.x;
            for (const auto& group : r.plain)
                row.pixels.insert(row.pixels.end(), group.begin(), group.end());
            size_t kept = row.pixels.size();
            for (const auto& group : r.masked) {
                for (int j = 0; j < 4; ++j) {
                    row.pixels.push_back(group.mask[j] == 0 ? group.pixels[j] : 254);
                    if (group.mask[j] == 0) kept = row.pixels.size();
                }
            }
            row.pixels.resize(kept);
            if (!r.plain.empty() || !r.masked.empty()) m.left = std::min(m.left, r.x);
            m.right = std::max(m.right, r.x + int32_t(row.pixels.size()));
        }
        m.spans.push_back(row);
    }
    return m;
}

struct Grouping {
    int32_t has_stand = 0, stand_first = 0, stand_count = 0;
    int32_t frame_count = 0, azimuth_count = 0, slope_count = 0;
};

Grouping model_grouping(const std::vector<ModelImage>& images) {
    const int32_t n = int32_t(images.size());
    Grouping g;
    int32_t s = 0;
    while (s < n && images[s].name[0] != 'F')
        ++s;
    if (s < n) {
        g.has_stand = 1;
        g.stand_first = s;
        g.stand_count = n - s;
        if (s == 0) return g;
        int32_t k = 1;
        while (k < s && images[k].name[1] == images[0].name[1])
            ++k;
        g.azimuth_count = k;
        g.frame_count = s / k;
        return g;
    }
    int32_t z = 0;
    while (z < n && images[z].name[1] == '0')
        ++z;
    if (z < n) {
        if (z == 0) return g;
        g.azimuth_count = z;
        g.frame_count = n / z;
        return g;
    }
    if (n == 0) return g;
    int32_t k = 1;
    while (k < n && images[k].name[0] == images[0].name[0])
        ++k;
    g.azimuth_count = k;
    g.slope_count = n / k;
    return g;
}

// The drawing of image `m` into a bitmap of the item's box: rows top-down, each w bytes.
std::vector<uint8_t> model_render(const ModelImage& m, int32_t x_min, int32_t y_min, int32_t w,
                                  int32_t h, int32_t zoom, uint8_t background, uint8_t shadow) {
    const int32_t scale = zoom + 1;
    std::vector<uint8_t> out(size_t(w) * size_t(h), background);
    for (int32_t k = 0; k < int32_t(m.spans.size()); ++k) {
        const int32_t top = scale * (m.y - y_min + k);
        for (int32_t j = 0; j < int32_t(m.spans[k].pixels.size()); ++j) {
            const uint8_t p = m.spans[k].pixels[j];
            if (p == 254) continue;
            const int32_t col = scale * ((((m.spans[k].x - x_min) % 256) + 256) % 256 + j);
            for (int32_t dy = 0; dy < scale; ++dy)
                for (int32_t dx = 0; dx < scale; ++dx)
                    if (top + dy < h && col + dx < w)
                        out[size_t(top + dy) * w + size_t(col + dx)] = p == 253 ? shadow : p;
        }
    }
    return out;
}

void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// An 8-bit BMP file: the two headers, 256 colours (blue, green, red, 0), rows bottom-up padded
// to 4 bytes. The renderer fills whole rows, so the padding holds the background.
std::vector<uint8_t> model_bmp(const std::vector<uint8_t>& pixels, int32_t w, int32_t h,
                               const uint8_t (&rgb)[768], uint8_t pad) {
    const uint32_t stride = uint32_t(w + 3) / 4 * 4, image = stride * uint32_t(h);
    std::vector<uint8_t> out{'B', 'M'};
    put(out, 14 + 40 + 1024 + image, 4);
    put(out, 0, 4);
    put(out, 14 + 40 + 1024, 4);
    for (uint32_t v : {40u, uint32_t(w), uint32_t(h)})
        put(out, v, 4);
    put(out, 1, 2);
    put(out, 8, 2);
    for (uint32_t v : {0u, image, 0u, 0u, 256u, 0u})
        put(out, v, 4);
    for (int n = 0; n < 256; ++n)
        for (int c : {2, 1, 0, -1})
            out.push_back(c < 0 ? 0 : rgb[3 * n + c]);
    for (int32_t r = h - 1; r >= 0; --r) {
        out.insert(out.end(), pixels.begin() + size_t(r) * w, pixels.begin() + size_t(r + 1) * w);
        out.resize(out.size() + (stride - uint32_t(w)), pad);
    }
    return out;
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

FSUwriter::Unpacked make_image(Choices& in) {
    FSUwriter::Unpacked u;
    u.y = int32_t(int8_t(in.byte())) / 8;
    u.rows = in.below(10) - 1;
    const int32_t records = in.below(10);
    for (int32_t k = 0; k < records; ++k) {
        FSUwriter::Row row;
        // Mostly near 0, sometimes far right or left, so rows wrap around the 256 columns.
        row.x = in.below(40) - 8 + (in.below(8) == 0 ? 200 : 0);
        row.plain.resize(size_t(in.below(4)));
        for (auto& g : row.plain)
            for (uint8_t& p : g)
                p = in.byte();
        row.masked.resize(size_t(in.below(4)));
        for (auto& g : row.masked) {
            for (int j = 0; j < 4; ++j) {
                g.pixels[j] = in.byte();
                g.mask[j] = in.below(2) ? 0 : uint8_t(1 + in.below(255));
            }
        }
        u.records.push_back(row);
    }
    u.tail.resize(size_t(in.below(5)));
    for (uint8_t& b : u.tail)
        b = in.byte();
    return u;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile archive_file("export-diff-fsu");
    static const ScratchFile bmp_file("export-diff-bmp");
    if (size > 4096) return 0;
    Choices in(data, size);

    const char first[] = "ABFf", second[] = "0012";
    const int32_t count = in.below(7);
    FSUwriter::Item item{"UNIT_", {}};
    std::vector<ModelImage> model;
    for (int32_t i = 0; i < count; ++i) {
        const std::string name{first[in.below(4)], second[in.below(4)], 'a'};
        const FSUwriter::Unpacked u = make_image(in);
        item.images.push_back(FSUwriter::image(name, u));
        model.push_back(model_image(name, u));
    }
    const std::vector<uint8_t> bytes = FSUwriter::archive_bytes({0, {item}, {}});
    archive_file.write(bytes.data(), bytes.size());

    FSUarchive archive(widen(archive_file.path()).c_str());
    check(archive.item_count == 1 && archive.load_item(0) == 0 && archive.image_count == count);

    // Records and span bytes.
    int32_t x_min = 65536, x_max = 0, y_min = 65536, y_max = 0, offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        const ModelImage& m = model[size_t(i)];
        std::vector<uint8_t> spans;
        for (const ModelRow& row : m.spans) {
            spans.push_back(uint8_t(row.x));
            spans.push_back(uint8_t(row.pixels.size()));
            spans.insert(spans.end(), row.pixels.begin(), row.pixels.end());
        }
        const FSUimage& got = archive.images[i];
        check(std::memcmp(got.name, m.name, 4) == 0 && got.y == m.y && got.rows == m.rows &&
              got.left == m.left && got.right == m.right && got.offset == offset &&
              got.size == int32_t(spans.size()));
        check(std::equal(spans.begin(), spans.end(), archive.spans + offset));
        offset += int32_t(spans.size());
        x_min = std::min(x_min, m.left);
        x_max = std::max(x_max, m.right);
        y_min = std::min(y_min, m.y);
        y_max = std::max(y_max, m.y + m.rows);
    }
    check(archive.spans_len == offset && archive.x_min == x_min && archive.x_max == x_max &&
          archive.y_min == y_min && archive.y_max == y_max);
    const Grouping g = model_grouping(model);
    check(archive.has_stand == g.has_stand && archive.frame_count == g.frame_count &&
          archive.azimuth_count == g.azimuth_count && archive.slope_count == g.slope_count);
    if (g.has_stand)
        check(archive.stand_first == g.stand_first && archive.stand_count == g.stand_count);

    // The palette from the input's seed, through the gamma of a bar position.
    uint8_t units[288], system[96];
    uint32_t seed = in.byte() * 2654435761u + 1;
    for (uint8_t* block : {units, system})
        for (size_t k = 0; k < (block == units ? sizeof units : sizeof system); ++k)
            block[k] = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    const FSentry units_pal{"UNITS", "PAL", "UNITS.PAL", units, 0, 288};
    const FSentry system_pal{"SYSTEM", "PAL", "SYSTEM.PAL", system, 288, 96};
    UnitsPal pal(&units_pal, &system_pal);
    const double gamma = in.below(21) * 0.05 + 1;
    pal.set_gamma(gamma);
    uint8_t rgb[768]{};
    for (int n = 0; n < 768; ++n) {
        const uint8_t raw = n >= 384 && n < 672 ? units[n - 384] : n >= 672 ? system[n - 672] : 0;
        const int lift = int(std::sin(raw * (1.0 / 512) * 3.1415 * 2) * (gamma - 1) * 100);
        rgb[n] = uint8_t(std::clamp(raw + lift, 0, 255));
    }

    const uint8_t background = in.byte(), shadow = in.byte();
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t zoom = 0; zoom <= 1; ++zoom) {
            const int32_t w = std::max(0, (x_max - x_min) * (zoom + 1));
            const int32_t h = std::max(0, (y_max - y_min) * (zoom + 1));
            TBitmap bitmap;
            pal.apply(&bitmap);
            check(archive.render(i, &bitmap, zoom, background, shadow) == 0);
            check(bitmap.Width() == w && bitmap.Height() == h);
            const std::vector<uint8_t> want =
                model_render(model[size_t(i)], x_min, y_min, w, h, zoom, background, shadow);
            for (int32_t r = 0; r < h; ++r)
                check(std::equal(want.begin() + size_t(r) * w, want.begin() + size_t(r + 1) * w,
                                 bitmap.ScanLine(r)));
            bitmap.SaveToFile(bmp_file.path());
            check(file_bytes(bmp_file.path()) == model_bmp(want, w, h, rgb, background));
        }
    }
    std::remove(bmp_file.path().c_str());
    return 0;
}
