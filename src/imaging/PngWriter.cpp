#include "PngWriter.h"

#include "Exception.h"
#include "PngSink.h"
#include "SafeFile.h"
#include "TBitmap.h"
#include "UnitsPal.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The choice for single sprites, measured on the sample archive (100 units, 7200 images of about
// 50 x 50 pixels):
// - No filter. Filters predict a byte from its neighbours' values, which means nothing for
//   palette indices; every filter made the files 6 to 10% larger and the encoding slower.
// - zlib's fastest level (1) with its default strategy. A sprite is runs of one index
//   (transparency, shadow, hull shades) and rows that repeat the row above: level 1 finds both
//   and makes files 7% smaller than run-length matches alone (Z_RLE) in the same time. Level 6
//   packs another 6% tighter at twice the time of the encoding, and every file carries 1104
//   bytes of signature, header, PLTE, tRNS and chunk frames anyway, so the export would fall
//   from 0.5 to 0.4 of the speed of the BMP export for little.
static_assert(PngCompression{}.filters == PNG_FILTER_NONE);
static_assert(PngCompression{}.level == 1 && PngCompression{}.strategy == Z_DEFAULT_STRATEGY);

// What the libpng callbacks share with the encoder: the growing file and the first error text.

// Every libpng call sits in this function, after its setjmp: an error longjmps back here, and
// no object with a destructor lives in it, so the jump skips nothing that must run.
// With `compact` the rows are remapped and packed through `row` (room for one row).
bool encode_rows(png_structp png, png_infop info, const TBitmap& bitmap, const png_color* plte,
                 int plte_count, const png_byte* trns, int trns_count,
                 const PngCompression* compression, const CompactPalette* compact, png_byte* row,
                 PngSink* sink) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, sink, png_sink_write, png_sink_flush);
    png_set_IHDR(png, info, png_uint_32(bitmap.Width()), png_uint_32(bitmap.Height()),
                 compact != nullptr ? compact->bits : 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, plte, plte_count);
    png_unknown_chunk ties{};
    if (compact != nullptr && !compact->ties.empty()) {
        std::memcpy(ties.name, compact_ties_chunk, 5);
        ties.data = const_cast<png_byte*>(compact->ties.data()); // libpng copies it
        ties.size = compact->ties.size();
        ties.location = PNG_HAVE_PLTE;
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS,
                                    reinterpret_cast<png_const_bytep>(compact_ties_chunk), 1);
        png_set_unknown_chunks(png, info, &ties, 1);
    }
    if (trns_count > 0) png_set_tRNS(png, info, trns, trns_count, nullptr);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, compression->filters);
    png_set_compression_level(png, compression->level);
    png_set_compression_strategy(png, compression->strategy);
    png_set_compression_mem_level(png, compression->mem_level);
    png_write_info(png, info);
    for (int32_t r = 0; r < bitmap.Height(); ++r) {
        if (compact == nullptr) {
            png_write_row(png, bitmap.ScanLine(r));
            continue;
        }
        compact->pack(bitmap.ScanLine(r), size_t(bitmap.Width()), row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

[[noreturn]] void cannot_create(const std::string& path, int error) {
    throw Exception("Cannot create file \"" + path + "\". " + std::strerror(error));
}

} // namespace

PngWriter::PngWriter(const UnitsPal& pal, uint8_t shadow, int32_t shadow_alpha,
                     PngCompression compression)
    : PngWriter(
          [&pal] {
              // The colours through the very call the BMP export makes, so both files agree.
              TBitmap probe;
              pal.apply(&probe);
              return probe.ColorTable();
          }(),
          shadow, shadow_alpha, compression) {}

PngWriter::PngWriter(const std::array<PALETTEENTRY, ColorPalette::entry_count>& colours,
                     uint8_t shadow, int32_t shadow_alpha, PngCompression compression)
    : colours_(colours), compression_(compression) {
    alpha_.fill(255);
    if (shadow_alpha >= 255) {
        colours_[png_shadow_index] = colours[shadow];
    } else {
        colours_[png_shadow_index] = {0, 0, 0, 0};
        alpha_[png_shadow_index] = uint8_t(std::max(shadow_alpha, 0));
    }
    alpha_[png_transparent_index] = 0;
    // tRNS ends at the last entry that is not opaque: the transparent one.
    alpha_count_ = png_transparent_index + 1;
}

void PngWriter::fix_used(const UsedIndices& used) {
    fixed_ = used;
    palette_ = PaletteChoice::used;
}

std::vector<uint8_t> PngWriter::encode(const TBitmap& bitmap) const {
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
        throw Exception("Can't write an empty image as PNG.");
    std::optional<CompactPalette> compact;
    PngCompression compression = compression_;
    if (palette_ == PaletteChoice::used) {
        UsedIndices used{};
        if (fixed_)
            used = *fixed_;
        else
            mark_used(used, bitmap);
        compact.emplace(colours_, alpha_, used, png_transparent_index);
        // The choice for small files: a few hundred bytes of rows, where the best level costs
        // little more time than the fastest and saves a tenth of them.
        compression.level = 9;
    }
    png_color plte[ColorPalette::entry_count];
    const int plte_count = compact ? int(compact->colours.size()) : ColorPalette::entry_count;
    for (int n = 0; n < plte_count; ++n) {
        const PALETTEENTRY& c = compact ? compact->colours[size_t(n)] : colours_[size_t(n)];
        plte[n] = {c.red, c.green, c.blue};
    }
    const png_byte* trns = compact ? compact->alpha.data() : alpha_.data();
    const int trns_count = compact ? compact->alpha_count : alpha_count_;
    std::vector<png_byte> row(compact ? size_t(bitmap.Width()) : 0);

    std::vector<uint8_t> bytes;
    // Room for a typical sprite at once: its transparent runs pack to a few percent.
    bytes.reserve(size_t(bitmap.Width()) * size_t(bitmap.Height()) / 4 + 1024);
    PngSink sink{&bytes};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, png_sink_error, png_sink_warning);
    if (png == nullptr) throw Exception("Can't write PNG image: out of memory.");
    png_infop info = png_create_info_struct(png);
    const bool done =
        info != nullptr && encode_rows(png, info, bitmap, plte, plte_count, trns, trns_count,
                                       &compression, compact ? &*compact : nullptr, row.data(),
                                       &sink);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!done)
        throw Exception(std::string("Can't write PNG image: ") +
                        (sink.message[0] != 0 ? sink.message : "out of memory") + ".");
    return bytes;
}

void PngWriter::save(const TBitmap& bitmap, const std::string& path) const {
    save_file(path, encode(bitmap));
}

void save_file(const std::string& path, const std::vector<uint8_t>& bytes, bool replace) {
    // The platform's safe write, as the BMP save's: an unnamed file linked into place, or a
    // temporary of ours renamed over the target, never a part of a file under its name; what a
    // killed save of it left goes first.
    if (!path.empty() && path.back() != '/') clean_stale_temporaries_of(path);
    const int error =
        path.empty() || path.back() == '/'
            ? EISDIR
            : write_file_at(
                  AT_FDCWD, path, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); },
                  replace);
    if (error != 0) cannot_create(path, error);
}

void save_file_at(int dirfd, const std::string& name, const std::vector<uint8_t>& bytes,
                  bool replace, const std::string& shown) {
    const int error = write_file_at(
        dirfd, name, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); }, replace);
    if (error != 0) cannot_create(shown, error);
}
