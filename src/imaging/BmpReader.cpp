#include "BmpReader.h"

#include "ByteReader.h"
#include "Exception.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The Windows info header and its two longer versions, which begin with the same 40 bytes and
// add colour masks and profiles that an uncompressed 8-bit file does not use.
constexpr uint32_t info_sizes[] = {40, 108, 124};

constexpr uint32_t uncompressed = 0, rle8 = 1;

// The pixels of an RLE8 file, rows bottom-up, into `pixels` (top row first): runs, literal
// stretches (padded to 2 bytes), the ends of rows and of the picture, and moves. A pixel none of
// them sets stays 0. Runs may cover a row's padding to 4 bytes, as some writers (ImageMagick)
// encode it; those pixels are dropped. Returns why the data is refused, or an empty text.
std::string read_rle8(ByteReader& in, int32_t width, int64_t rows, std::vector<uint8_t>& pixels) {
    const int64_t stride = (int64_t(width) + 3) / 4 * 4;
    int64_t x = 0, y = 0; // y counts rows from the bottom
    const auto put = [&](uint8_t index) {
        if (x < width) pixels[size_t(rows - 1 - y) * size_t(width) + size_t(x)] = index;
        ++x;
    };
    for (;;) {
        uint8_t count = 0, value = 0;
        if (!in.u8(count) || !in.u8(value))
            return y == rows ? "" : "It is damaged: its compressed pixels are cut short.";
        if (count > 0) {
            if (y >= rows || x + count > stride)
                return "It is damaged: a run passes the end of its row.";
            while (count-- > 0)
                put(value);
        } else if (value == 0) { // end of the row
            x = 0;
            ++y;
        } else if (value == 1) { // end of the picture
            return "";
        } else if (value == 2) { // a move right and up
            uint8_t dx = 0, dy = 0;
            if (!in.u8(dx) || !in.u8(dy))
                return "It is damaged: its compressed pixels are cut short.";
            x += dx;
            y += dy;
            if (x > stride || y > rows || (y == rows && x > 0))
                return "It is damaged: a move passes the picture's edge.";
        } else { // `value` literal pixels
            const uint8_t* literal = nullptr;
            if (!in.bytes(value, literal) || !in.skip(value % 2))
                return "It is damaged: its compressed pixels are cut short.";
            if (y >= rows || x + value > stride)
                return "It is damaged: a run passes the end of its row.";
            for (uint8_t k = 0; k < value; ++k)
                put(literal[k]);
        }
    }
}

// The rows of a 24-bit file (blue, green, red; rows padded to 4 bytes) as opaque colours; its
// table, which none needs, is passed over.
template <class Fail>
FilePicture read_true_colour(ByteReader& in, uint32_t pixel_offset, int32_t width, int64_t rows,
                             bool top_down, const Fail& fail) {
    if (pixel_offset < in.position())
        return fail("It is damaged: the pixels would overlap the headers.");
    if (!in.seek(pixel_offset)) return fail("It is damaged: the pixels lie past its end.");
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    if (in.remaining() / stride < size_t(rows))
        return fail("It is damaged: its rows are cut short.");
    FilePicture image;
    image.width = width;
    image.height = int32_t(rows);
    image.pixels.resize(size_t(width) * size_t(rows) * 4);
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* row = nullptr;
        in.bytes(stride, row); // checked above for every row
        uint8_t* out =
            image.pixels.data() + size_t(top_down ? r : rows - 1 - r) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, row += 3, out += 4) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
            out[3] = 255;
        }
    }
    return image;
}

} // namespace

FilePicture BmpReader::read_picture(std::span<const uint8_t> bytes, const std::string& name) {
    const auto fail = [&](const std::string& why) -> FilePicture {
        throw Exception("Cannot read \"" + name + "\". " + why);
    };
    ByteReader in(bytes.data(), bytes.size());
    const uint8_t* magic = nullptr;
    uint32_t file_size = 0, reserved = 0, pixel_offset = 0, info_size = 0;
    if (!in.bytes(2, magic) || std::memcmp(magic, "BM", 2) != 0)
        return fail("It is not a BMP file.");
    if (!in.u32(file_size) || !in.u32(reserved) || !in.u32(pixel_offset) || !in.u32(info_size))
        return fail("It is damaged: the header is cut short.");
    // Some writers leave the size 0; any other value must be the file's.
    if (file_size != 0 && file_size != bytes.size())
        return fail("It is damaged: the header gives another file size.");
    if (std::find(std::begin(info_sizes), std::end(info_sizes), info_size) == std::end(info_sizes))
        return fail("Its info header of " + std::to_string(info_size) +
                    " bytes is not a Windows BMP header of 40, 108 or 124 bytes.");

    int32_t width = 0, height = 0, planes = 0, depth = 0;
    uint32_t compression = 0, image_size = 0, colours = 0, important = 0;
    int32_t x_resolution = 0, y_resolution = 0;
    if (!in.i32(width) || !in.i32(height) || !in.i16(planes) || !in.i16(depth) ||
        !in.u32(compression) || !in.u32(image_size) || !in.i32(x_resolution) ||
        !in.i32(y_resolution) || !in.u32(colours) || !in.u32(important) || !in.skip(info_size - 40))
        return fail("It is damaged: the info header is cut short.");
    if (planes != 1) return fail("It is damaged: it has " + std::to_string(planes) + " planes.");
    if (depth != 8 && depth != 24)
        return fail("It is not an 8-bit indexed or 24-bit BMP (" + std::to_string(depth) +
                    " bits per pixel).");
    if (compression != uncompressed && !(compression == rle8 && depth == 8))
        return fail("It is compressed in a way not read; only uncompressed and 8-bit RLE8 BMP "
                    "files are.");
    if (colours > 256)
        return fail("It is damaged: it gives " + std::to_string(colours) + " colours.");
    if (important > 256)
        return fail("It is damaged: it gives " + std::to_string(important) + " important colours.");
    // A negative height stores the rows top-down. int64 so that -INT32_MIN does not wrap.
    const bool top_down = height < 0;
    const int64_t rows = top_down ? -int64_t(height) : int64_t(height);
    if (width <= 0 || rows == 0) return fail("It holds no pixels.");
    if (int64_t(width) * rows > max_picture_pixels) return fail("The picture is too large.");
    if (compression == rle8 && top_down)
        return fail("It is damaged: compressed rows must be stored bottom-up.");

    if (depth == 24) return read_true_colour(in, pixel_offset, width, rows, top_down, fail);
    const size_t table = (colours == 0 ? 256 : colours) * size_t(4);
    if (table > in.remaining()) return fail("It is damaged: the colour table is cut short.");
    FilePicture image;
    image.indexed = true;
    for (size_t n = 0; n < table / 4; ++n) {
        const uint8_t* bgr = nullptr;
        in.bytes(4, bgr); // checked above for the whole table
        image.table.push_back({bgr[2], bgr[1], bgr[0], 255});
    }
    if (pixel_offset < in.position())
        return fail("It is damaged: the pixels would overlap the headers.");
    if (!in.seek(pixel_offset)) return fail("It is damaged: the pixels lie past its end.");
    if (compression == rle8) {
        // A run of 2 bytes draws at most 255 pixels: a picture far larger than its data could
        // draw is refused before its memory is taken.
        if (int64_t(width) * rows / 255 > int64_t(in.remaining()))
            return fail("It is damaged: its compressed pixels are cut short.");
        image.width = width;
        image.height = int32_t(rows);
        image.pixels.assign(size_t(width) * size_t(rows), 0);
        const std::string why = read_rle8(in, width, rows, image.pixels);
        if (!why.empty()) return fail(why);
        return image;
    }
    const size_t stride = (size_t(width) + 3) / 4 * 4;
    // Divided rather than multiplied, so that the size of all rows is never formed unchecked.
    if (in.remaining() / stride < size_t(rows))
        return fail("It is damaged: its rows are cut short.");
    if (image_size != 0 && image_size < stride * size_t(rows))
        return fail("It is damaged: the header gives a smaller image size.");

    image.width = width;
    image.height = int32_t(rows);
    image.pixels.resize(size_t(width) * size_t(rows));
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* row = nullptr;
        in.bytes(stride, row); // checked above for every row
        const int64_t top_row = top_down ? r : rows - 1 - r;
        std::memcpy(image.pixels.data() + size_t(top_row) * size_t(width), row, size_t(width));
    }
    return image;
}

IndexedImage BmpReader::read(std::span<const uint8_t> bytes, const std::string& name) {
    FilePicture picture = read_picture(bytes, name);
    if (!picture.indexed)
        throw Exception("Cannot read \"" + name +
                        "\". It is not an 8-bit indexed BMP (24 bits per pixel).");
    return {picture.width, picture.height, std::move(picture.pixels)};
}

IndexedImage BmpReader::read_file(const std::string& path) {
    const std::vector<uint8_t> bytes = read_picture_file(path);
    return read(bytes, path);
}
