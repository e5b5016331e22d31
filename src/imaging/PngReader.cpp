#include "PngReader.h"

#include "Exception.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// What the libpng callbacks share with the reader: the file as a cursor and the first error.
struct Source {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    char message[128] = {};

    size_t remaining() const { return size - at; }
};

void on_error(png_structp png, png_const_charp text) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", text);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, size_t need) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (need > source->remaining()) png_error(png, "the file ends too early");
    std::copy_n(source->data + source->at, need, out);
    source->at += need;
}

struct Header {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
};

// The libpng calls sit in these two functions, each after its own setjmp: an error longjmps back
// into them, and no object with a destructor lives in either, so the jump skips nothing.
bool read_header(png_structp png, png_infop info, Header* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_get_IHDR(png, info, &header->width, &header->height, &header->depth, &header->colour,
                 &header->interlace, nullptr, nullptr);
    return true;
}

bool read_rows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Frees libpng's structures on every way out.
struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

} // namespace

IndexedImage PngReader::read(std::span<const uint8_t> bytes, const std::string& name) {
    const auto fail = [&](const std::string& why) -> IndexedImage {
        throw Exception("Cannot read \"" + name + "\". " + why);
    };
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return fail("It is not a PNG file.");

    Source source{bytes.data(), bytes.size()};
    ReadStruct s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
    if (s.png == nullptr) return fail("Out of memory.");
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) return fail("Out of memory.");
    png_set_read_fn(s.png, &source, on_read);
    // Caps that hold before libpng allocates anything for a chunk or a row: no side past 64 Ki
    // pixels, no ancillary chunk (text, profiles) past 8 MiB once decompressed.
    png_set_user_limits(s.png, max_picture_side, max_picture_side);
    png_set_chunk_malloc_max(s.png, png_alloc_size_t(8) << 20);
    png_set_chunk_cache_max(s.png, 128);
    // Missing image data or a bad CRC is an error here, not a warning over a half-read picture.
    png_set_benign_errors(s.png, 0);

    Header header;
    if (!read_header(s.png, s.info, &header))
        return fail(std::string("It is damaged: ") + source.message);
    if (header.colour != PNG_COLOR_TYPE_PALETTE || header.depth != 8)
        return fail("It is not an 8-bit palette PNG (colour type " + std::to_string(header.colour) +
                    ", " + std::to_string(header.depth) + " bits).");
    if (int64_t(header.width) * header.height > max_picture_pixels)
        return fail("The picture is too large.");

    IndexedImage image;
    image.width = int32_t(header.width);
    image.height = int32_t(header.height);
    image.pixels.resize(size_t(header.width) * header.height);
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 r = 0; r < header.height; ++r)
        rows[r] = image.pixels.data() + size_t(r) * header.width;
    if (!read_rows(s.png, s.info, rows.data()))
        return fail(std::string("It is damaged: ") + source.message);
    return image;
}

IndexedImage PngReader::read_file(const std::string& path) {
    const std::vector<uint8_t> bytes = read_picture_file(path);
    return read(bytes, path);
}
