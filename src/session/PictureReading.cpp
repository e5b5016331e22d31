/*
 * Reads a picture file into palette indices and fits them to an item's frame. `load` runs the
 * whole path: `read` picks the PNG or BMP reader, `indices` keeps the file's own indices or
 * matches its colours, and `fit_picture` checks the size and halves a doubled picture. The
 * constructor taking a palette fills `png_` and `bmp_`; while they are empty no colours can be
 * matched. BMP files carry their own background and shadow indices, so `read` renumbers them, and
 * both formats leave it in the PNG numbering.
 */
#include "PictureReading.h"

#include "BmpReader.h"
#include "Exception.h"
#include "PngReader.h"
#include "PngWriter.h"
#include "TBitmap.h"
#include "UnitsPal.h"

#include <optional>

namespace {

std::string size_text(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string pixels_text(int64_t count) {
    return std::to_string(count) + (count == 1 ? " pixel" : " pixels");
}

// The shape of the export's PNG table, all that can be checked without the palette.
bool export_shape(const std::vector<Rgba>& table) {
    // The size test must come first: it keeps the lookup of the transparent entry inside a shorter
    // table. Element 3 of an entry is its alpha, so the entry has to be fully transparent.
    return table.size() == 256 && table[png_transparent_index][3] == 0;
}

} // namespace

PictureRules::PictureRules(const UnitsPal& pal, uint8_t shadow_index, int32_t shadow_alpha,
                           std::string gamma_text)
    : shadow(shadow_index), gamma_text_(std::move(gamma_text)) {
    // The table comes from the PNG writer itself instead of being worked out again here, so files
    // are compared with the colours and alpha that the writer uses.
    const PngWriter writer(pal, shadow_index, shadow_alpha);
    png_ = ColourMatch::for_png(writer.colours(), writer.alpha());
    TBitmap probe;
    pal.apply(&probe); // the very table the BMP export writes
    bmp_ = ColourMatch::for_bmp(probe.ColorTable());
}

IndexedImage PictureRules::indices(FilePicture picture, const std::string& path,
                                   const ColourMatch* match, const Warn& warn,
                                   const IndexedImage* before) const {
    // A null `match` means no palette was given. The indices can then be taken only on the
    // strength of the table's shape, and a picture without a table is refused.
    if (match == nullptr) {
        if (picture.indexed && export_shape(picture.table))
            return {picture.width, picture.height, std::move(picture.pixels)};
        throw Exception("\"" + path +
                        "\" does not have the export's colour table; reading it by its colours "
                        "needs the palette (--common COMMON.FS)");
    }
    if (picture.indexed && match->own_table(picture.table))
        return {picture.width, picture.height, std::move(picture.pixels)};
    ColourMatchResult result = match->match(picture, before, nearest);
    picture.pixels = {}; // one copy of the picture at a time
    // The count selects the wording: 1 gives "1 pixel of a colour", 3 gives "3 pixels of colours".
    // Without `nearest` the text becomes the exception and the matched indices are dropped; with
    // it the text is only a warning, and an empty `warn` is allowed.
    if (result.unmatched > 0) {
        const std::string counted = pixels_text(result.unmatched) + " of " +
                                    (result.unmatched == 1 ? "a colour" : "colours") +
                                    " that the palette at gamma " + gamma_text_ + " does not hold";
        if (!nearest)
            throw Exception("\"" + path + "\" has " + counted + ", the first at " +
                            std::to_string(result.first_x) + ", " + std::to_string(result.first_y) +
                            "; --nearest takes the nearest colour for them");
        if (warn) warn("\"" + path + "\": " + counted + " took the nearest colour");
    }
    return {picture.width, picture.height, std::move(result.indices)};
}

IndexedImage PictureRules::read(const std::string& path, ExportFormat format, const Warn& warn,
                                const IndexedImage* before, const PictureSizeCheck& check) const {
    // `check` goes to the PNG reader alone. A BMP is decoded first, and `load` tests its size
    // afterwards in fit_picture.
    const std::vector<uint8_t> bytes = read_picture_file(path);
    if (format == ExportFormat::png)
        return indices(PngReader::read_picture(bytes, path, check), path, png_ ? &*png_ : nullptr,
                       warn, before);
    FilePicture picture = BmpReader::read_picture(bytes, path);
    if (!picture.indexed && !bmp_)
        throw Exception("\"" + path +
                        "\" is a true-colour BMP; reading it by its colours needs the palette "
                        "(--common COMMON.FS)");
    IndexedImage image;
    if (bmp_ && !bmp_->own_table(picture.table)) {
        // The drawing as the BMP export draws it: its own background and shadow indices.
        std::optional<IndexedImage> drawn;
        if (before) {
            // `before` uses the PNG numbering while `bmp_` works in the BMP one, so a copy is
            // translated. With the default fields 254 becomes 144 and 253 becomes 136; other
            // indices stay.
            drawn = *before;
            for (uint8_t& p : drawn->pixels)
                p = p == png_transparent_index ? background : p == png_shadow_index ? shadow : p;
        }
        image = indices(std::move(picture), path, &*bmp_, warn, drawn ? &*drawn : nullptr);
    } else {
        image = {picture.width, picture.height, std::move(picture.pixels)};
    }
    // The way back to the PNG numbering: by default 144 becomes 254 and 136 becomes 253. One
    // expression maps each pixel once; two passes could convert a pixel twice, for example when
    // `shadow` is itself 254. Background wins if both fields hold the same index.
    for (uint8_t& p : image.pixels)
        p = p == background ? png_transparent_index : p == shadow ? png_shadow_index : p;
    return image;
}

PlacedPicture PictureRules::load(const std::string& path, ExportFormat format,
                                 const ItemFrame& frame, const std::string& what, const Warn& warn,
                                 const IndexedImage* before) const {
    const auto check = [&](int64_t width, int64_t height) {
        check_fit(width, height, path, frame, what);
    };
    return fit_picture(read(path, format, warn, before, check), path, frame, what);
}

void check_fit(int64_t width, int64_t height, const std::string& path, const ItemFrame& frame,
               const std::string& what) {
    // The 64-bit sizes keep the doubling from overflowing. For a 40 x 30 frame, 40 x 30 and 80 x
    // 60 pass, while 80 x 30 is refused because both directions must double together.
    const int64_t w = frame.width(), h = frame.height();
    if ((width == w && height == h) || (width == 2 * w && height == 2 * h)) return;
    throw Exception("\"" + path + "\" is " + size_text(width, height) + " pixels; " + what +
                    " needs " + size_text(w, h) + " (the item's bounding box) or " +
                    size_text(2 * w, 2 * h) + " (exported with --zoom)");
}

PlacedPicture fit_picture(IndexedImage image, const std::string& path, const ItemFrame& frame,
                          const std::string& what) {
    const int64_t w = frame.width(), h = frame.height();
    PlacedPicture picture{int32_t(w), int32_t(h), {}, {frame.x_min, frame.y_min}};
    if (image.width == w && image.height == h) {
        picture.pixels = std::move(image.pixels);
    } else if (image.width == 2 * w && image.height == 2 * h) {
        picture.pixels.resize(size_t(w) * size_t(h));
        const size_t stride = size_t(image.width);
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) {
                // `at` is the top left pixel of the block. With w = 3 the stride is 6, so x = 1, y
                // = 2 starts at 2 * 2 * 6 + 2 = 26, and its neighbours are 27, 32 and 33.
                const uint8_t* at = image.pixels.data() + 2 * size_t(y) * stride + 2 * size_t(x);
                // One differing pixel refuses the file, since keeping only `at[0]` would silently
                // lose an edit made at the doubled size.
                if (at[1] != at[0] || at[stride] != at[0] || at[stride + 1] != at[0])
                    throw Exception("\"" + path + "\" is twice the size of " + what +
                                    " but not a doubled picture: the 2 x 2 block at " +
                                    std::to_string(2 * x) + ", " + std::to_string(2 * y) +
                                    " holds more than one index");
                picture.pixels[size_t(y) * size_t(w) + size_t(x)] = at[0];
            }
    } else {
        // The branches above took both sizes that check_fit accepts, so it cannot return here.
        // Keep the two in step: a further size accepted there alone would come out as a picture
        // without pixels.
        check_fit(image.width, image.height, path, frame, what); // throws
    }
    return picture;
}
