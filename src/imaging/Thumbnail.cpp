// Thumbnail: picking the images, scaling each into its cell, and the RGBA PNG.
#include "Thumbnail.h"

#include "Exception.h"
#include "FSUfile.h"
#include "PngSink.h"
#include "PngWriter.h"
#include "TBitmap.h"
#include "UnitsPal.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr uint8_t shadow_alpha = 128;

ThumbnailColours with_reserved(ThumbnailColours colours) {
    colours[png_transparent_index] = {0, 0, 0, 0};
    colours[png_shadow_index] = {0, 0, 0, shadow_alpha};
    return colours;
}

// One image as the renderer draws it (background 254, shadow 253), in its item's box: its rows
// kept when it is small, else drawn again when placed, so that one large image at a time is held.
struct Drawn {
    int32_t item = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> indices; // empty for a large image

    const uint8_t* row(const TBitmap* bitmap, int64_t r) const {
        return bitmap ? bitmap->ScanLine(int32_t(r)) : indices.data() + size_t(r) * size_t(width);
    }
};

// Pixels of an image whose rows are kept from the first look to the placing: nine of them take
// well under a megabyte.
constexpr int64_t kept_pixels = int64_t(1) << 16;

// The first image of item `index` as a one-item archive decoded within the thumbnail's budget.
std::unique_ptr<FSUarchive> load_first(const FSUfile& archive, int32_t index) {
    std::unique_ptr<FSUarchive> item = archive.first_images(index, 1);
    item->unpack_limit = Thumbnail::max_unpacked;
    const int32_t loaded = item->load_item(0);
    if (loaded == 5)
        throw Exception("Image of item #" + std::to_string(index + 1) +
                        " is too large for a thumbnail.");
    if (loaded != 0)
        throw Exception("Loading unit failed! (item #" + std::to_string(index + 1) + " \"" +
                        archive.item_name(index) + "\")");
    return item;
}

void render(FSUarchive& item, TBitmap& bitmap) {
    item.render(0, &bitmap, 0, png_transparent_index, png_shadow_index);
}

// The first image of item `index`, or nothing when the item has none.
std::optional<Drawn> first_image(const FSUfile& archive, int32_t index) {
    const std::unique_ptr<FSUarchive> item = load_first(archive, index);
    if (item->image_count == 0) return std::nullopt;
    const int64_t width = int64_t(item->x_max) - item->x_min;
    const int64_t height = int64_t(item->y_max) - item->y_min;
    if (width <= 0 || height <= 0) return std::nullopt; // an image of no pixels draws nothing
    if (width * height > Thumbnail::max_image_pixels)
        throw Exception("Image of item #" + std::to_string(index + 1) +
                        " is too large for a thumbnail.");
    Drawn drawn{index, int32_t(width), int32_t(height), {}};
    if (width * height > kept_pixels) return drawn;
    TBitmap bitmap;
    render(*item, bitmap);
    drawn.width = bitmap.Width();
    drawn.height = bitmap.Height();
    drawn.indices.resize(size_t(drawn.width) * size_t(drawn.height));
    for (int32_t r = 0; r < drawn.height; ++r)
        std::copy_n(bitmap.ScanLine(r), drawn.width,
                    drawn.indices.data() + size_t(r) * drawn.width);
    return drawn;
}

// Draws `image` centred in the cell at (`left`, `top`) of `cell` x `cell` pixels: enlarged by the
// largest whole factor that fits, or shrunk to fit by averaging the pixels each output pixel
// covers (with alpha, so transparent pixels do not darken the edges).
void place_rows(const Drawn& image, const TBitmap* bitmap, const ThumbnailColours& colours,
                int32_t left, int32_t top, int32_t cell, RgbaImage& out) {
    const int32_t longest = std::max(image.width, image.height);
    int32_t w = 0, h = 0;
    if (longest <= cell) {
        const int32_t factor = cell / longest;
        w = image.width * factor;
        h = image.height * factor;
    } else {
        w = std::max(1, int32_t(int64_t(image.width) * cell / longest));
        h = std::max(1, int32_t(int64_t(image.height) * cell / longest));
    }
    const int32_t x0 = left + (cell - w) / 2;
    const int32_t y0 = top + (cell - h) / 2;
    for (int32_t y = 0; y < h; ++y) {
        const int64_t sy0 = int64_t(y) * image.height / h;
        const int64_t sy1 = std::max(sy0 + 1, int64_t(y + 1) * image.height / h);
        for (int32_t x = 0; x < w; ++x) {
            const int64_t sx0 = int64_t(x) * image.width / w;
            const int64_t sx1 = std::max(sx0 + 1, int64_t(x + 1) * image.width / w);
            uint64_t sum[4] = {};
            for (int64_t sy = sy0; sy < sy1; ++sy)
                for (int64_t sx = sx0; sx < sx1; ++sx) {
                    const auto& c = colours[image.row(bitmap, sy)[sx]];
                    for (int k = 0; k < 3; ++k)
                        sum[k] += uint64_t(c[k]) * c[3];
                    sum[3] += c[3];
                }
            uint8_t* pixel = out.pixels.data() + (size_t(y0 + y) * out.width + (x0 + x)) * 4;
            const uint64_t count = uint64_t((sy1 - sy0) * (sx1 - sx0));
            for (int k = 0; k < 3; ++k)
                pixel[k] = sum[3] == 0 ? 0 : uint8_t((sum[k] + sum[3] / 2) / sum[3]);
            pixel[3] = uint8_t((sum[3] + count / 2) / count);
        }
    }
}

// place_rows from the kept rows, or from the image drawn again.
void place(const FSUfile& archive, const Drawn& image, const ThumbnailColours& colours,
           int32_t left, int32_t top, int32_t cell, RgbaImage& out) {
    if (!image.indices.empty()) return place_rows(image, nullptr, colours, left, top, cell, out);
    TBitmap bitmap;
    render(*load_first(archive, image.item), bitmap);
    if (bitmap.Width() != image.width || bitmap.Height() != image.height)
        throw Exception("Loading unit failed! (item #" + std::to_string(image.item + 1) + ")");
    place_rows(image, &bitmap, colours, left, top, cell, out);
}

// Every libpng call after its setjmp, with no object that has a destructor in this frame.
bool encode_rows(png_structp png, png_infop info, const RgbaImage* image, PngSink* sink) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, sink, png_sink_write, png_sink_flush);
    png_set_IHDR(png, info, png_uint_32(image->width), png_uint_32(image->height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // No row filters and zlib's fastest level: libpng's choice among filters cost half the run
    // and level 6 half the rest, for a picture of mostly transparent runs that packs to a few
    // kilobytes either way (6.6 KB against 4.6 KB at level 6 for 3 x 3 units at 256).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int32_t r = 0; r < image->height; ++r)
        png_write_row(png, image->pixels.data() + size_t(r) * size_t(image->width) * 4);
    png_write_end(png, info);
    return true;
}

} // namespace

ThumbnailColours thumbnail_colours(const UnitsPal& pal) {
    // The colours through the very call the exports make, so the thumbnail shows what they write.
    TBitmap probe;
    pal.apply(&probe);
    ThumbnailColours colours{};
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = probe.ColorTable()[size_t(i)];
        colours[size_t(i)] = {e.red, e.green, e.blue, 255};
    }
    return with_reserved(colours);
}

ThumbnailColours grey_colours() {
    ThumbnailColours colours{};
    for (int i = 0; i < 256; ++i)
        colours[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};
    return with_reserved(colours);
}

RgbaImage Thumbnail::draw(const FSUfile& archive, const ThumbnailColours& colours, int32_t size) {
    size = std::clamp(size, min_size, max_size);
    const int32_t columns = std::clamp(size / min_cell, 1, max_columns);
    std::vector<Drawn> images;
    const int32_t look_at = std::min(archive.item_count(), max_items_looked_at);
    for (int32_t i = 0; i < look_at && int32_t(images.size()) < columns * columns; ++i)
        if (std::optional<Drawn> image = first_image(archive, i))
            images.push_back(std::move(*image));
    if (images.empty()) throw Exception("No image to draw in the first items of the archive.");

    // Fewer images than cells: the smallest square grid that holds them.
    const int32_t used = int32_t(std::ceil(std::sqrt(double(images.size()))));
    const int32_t cell = size / used;
    const int32_t rows = (int32_t(images.size()) + used - 1) / used;
    RgbaImage out;
    if (images.size() == 1) {
        // One image alone: the picture is just the image, scaled as in a cell of the whole size.
        const Drawn& only = images.front();
        const int32_t longest = std::max(only.width, only.height);
        const int64_t factor = longest <= size ? size / longest : 0;
        out.width = factor > 0 ? int32_t(only.width * factor)
                               : std::max(1, int32_t(int64_t(only.width) * size / longest));
        out.height = factor > 0 ? int32_t(only.height * factor)
                                : std::max(1, int32_t(int64_t(only.height) * size / longest));
        out.pixels.assign(size_t(out.width) * size_t(out.height) * 4, 0);
        place(archive, only, colours, (out.width - size) / 2, (out.height - size) / 2, size, out);
        return out;
    }
    out.width = used * cell;
    out.height = rows * cell;
    out.pixels.assign(size_t(out.width) * size_t(out.height) * 4, 0);
    for (size_t i = 0; i < images.size(); ++i)
        place(archive, images[i], colours, int32_t(i % size_t(used)) * cell,
              int32_t(i / size_t(used)) * cell, cell, out);
    return out;
}

std::vector<uint8_t> encode_rgba_png(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 4)
        throw Exception("Can't write an empty image as PNG.");
    std::vector<uint8_t> bytes;
    PngSink sink{&bytes};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, png_sink_error, png_sink_warning);
    if (png == nullptr) throw Exception("Can't write PNG image: out of memory.");
    png_infop info = png_create_info_struct(png);
    const bool done = info != nullptr && encode_rows(png, info, &image, &sink);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!done) throw Exception("Can't write PNG image.");
    return bytes;
}
