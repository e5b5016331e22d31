#include "PngReader.h"

#include "CompactPalette.h"
#include "Exception.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The text and other ancillary chunks libpng keeps, one counted for the end of the file.
constexpr int max_ancillary_chunks = 128;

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

namespace {

// Either reader: `colours` takes any PNG (as FilePicture describes the result), else only an
// 8-bit palette file is read.
// What libpng's message means when a cap set below was met, said as such; else empty.
std::string limit_met(const char* message) {
    const std::string text = message;
    if (text.find("chunk cache") != std::string::npos)
        return "It has more than " + std::to_string(max_ancillary_chunks - 1) +
               " text or other ancillary chunks, the most this reader takes.";
    if (text.find("chunk data is too large") != std::string::npos ||
        text.find("too large to fit in memory") != std::string::npos)
        return "It has an ancillary chunk (text, profile) past 8 MiB decompressed, the most this "
               "reader takes.";
    return {};
}

FilePicture decode(std::span<const uint8_t> bytes, const std::string& name, bool colours,
                   const PictureSizeCheck& check) {
    const auto fail = [&](const std::string& why) -> FilePicture {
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
    png_set_chunk_cache_max(s.png, max_ancillary_chunks);
    // Missing image data or a bad CRC is an error here, not a warning over a half-read picture.
    png_set_benign_errors(s.png, 0);
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_ALWAYS,
                                reinterpret_cast<png_const_bytep>(compact_ties_chunk), 1);

    Header header;
    if (!read_header(s.png, s.info, &header)) {
        const std::string limit = limit_met(source.message);
        return fail(limit.empty() ? std::string("It is damaged: ") + source.message : limit);
    }
    const bool palette = header.colour == PNG_COLOR_TYPE_PALETTE;
    if (!colours && (!palette || header.depth != 8))
        return fail("It is not an 8-bit palette PNG (colour type " + std::to_string(header.colour) +
                    ", " + std::to_string(header.depth) + " bits).");
    // Four bytes a pixel for colours: the same memory as the cap on indices allows.
    const int64_t cap = palette ? max_picture_pixels : max_picture_pixels / 4;
    if (int64_t(header.width) * header.height > cap) return fail("The picture is too large.");
    if (check) check(header.width, header.height);

    FilePicture picture;
    picture.width = int32_t(header.width);
    picture.height = int32_t(header.height);
    picture.indexed = palette;
    size_t stride = header.width;
    if (palette) {
        png_colorp plte = nullptr;
        int count = 0;
        png_get_PLTE(s.png, s.info, &plte, &count);
        png_bytep alpha = nullptr;
        int alpha_count = 0;
        if (png_get_valid(s.png, s.info, PNG_INFO_tRNS))
            png_get_tRNS(s.png, s.info, &alpha, &alpha_count, nullptr);
        for (int n = 0; n < count; ++n)
            picture.table.push_back({plte[n].red, plte[n].green, plte[n].blue,
                                     n < alpha_count ? alpha[n] : uint8_t(255)});
        png_set_packing(s.png); // 1, 2 and 4-bit indices one byte each
        png_unknown_chunkp chunks = nullptr;
        const int chunk_count = png_get_unknown_chunks(s.png, s.info, &chunks);
        for (int k = 0; k < chunk_count; ++k) {
            if (std::memcmp(chunks[k].name, compact_ties_chunk, 4) != 0) continue;
            // Pairs of (entry, export index); an entry past the table is no entry of it.
            picture.origin.assign(picture.table.size(), -1);
            for (size_t at = 0; at + 1 < chunks[k].size; at += 2)
                if (chunks[k].data[at] < picture.origin.size())
                    picture.origin[chunks[k].data[at]] = chunks[k].data[at + 1];
        }
    } else {
        png_set_expand(s.png); // low-bit grey to 8 bits, tRNS to alpha
        png_set_scale_16(s.png);
        png_set_gray_to_rgb(s.png);
        png_set_add_alpha(s.png, 0xFF, PNG_FILLER_AFTER);
        stride *= 4;
    }
    picture.pixels.resize(stride * header.height);
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 r = 0; r < header.height; ++r)
        rows[r] = picture.pixels.data() + size_t(r) * stride;
    if (!read_rows(s.png, s.info, rows.data())) {
        const std::string limit = limit_met(source.message);
        return fail(limit.empty() ? std::string("It is damaged: ") + source.message : limit);
    }
    return picture;
}

} // namespace

IndexedImage PngReader::read(std::span<const uint8_t> bytes, const std::string& name) {
    FilePicture picture = decode(bytes, name, false, {});
    return {picture.width, picture.height, std::move(picture.pixels)};
}

FilePicture PngReader::read_picture(std::span<const uint8_t> bytes, const std::string& name,
                                    const PictureSizeCheck& check) {
    return decode(bytes, name, true, check);
}

IndexedImage PngReader::read_file(const std::string& path) {
    const std::vector<uint8_t> bytes = read_picture_file(path);
    return read(bytes, path);
}
