// The GIF encoder: giflib's writer fed row by row, its bytes collected in memory.
#include "GifEncoder.h"

#include "Exception.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

// The open giflib file and the bytes it has given so far.
struct GifEncoder::File {
    GifFileType* gif = nullptr;
    std::vector<uint8_t> bytes;

    ~File() {
        if (gif != nullptr) EGifCloseFile(gif, nullptr);
    }
};

namespace {

int on_write(GifFileType* gif, const GifByteType* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
    // giflib is C: an exception must not cross it. A short count makes the call fail.
    try {
        bytes->insert(bytes->end(), data, data + size);
    } catch (...) {
        return 0;
    }
    return size;
}

// The longest run of pixels the canvas shows already that a frame tries in the other form:
// nearly all that shortens the codes is in runs of a few pixels between changed ones.
constexpr size_t longest_tried_run = 4;

// The bytes counted, not kept.
int count_write(GifFileType* gif, const GifByteType*, int size) {
    *static_cast<size_t*>(gif->UserData) += size_t(size);
    return size;
}

[[noreturn]] void failed(int error) {
    const char* text = GifErrorString(error);
    throw Exception(std::string("Can't write GIF image: ") + (text != nullptr ? text : "failure") +
                    ".");
}

void check(GifFileType* gif, int result) {
    if (result != GIF_OK) failed(gif->Error);
}

} // namespace

GifEncoder::GifEncoder(int32_t width, int32_t height,
                       const std::array<PALETTEENTRY, ColorPalette::entry_count>& colours,
                       uint8_t transparent, int32_t delay_centiseconds)
    : file_(std::make_unique<File>()), transparent_(transparent), delay_(delay_centiseconds) {
    open(width, height, colours.data(), ColorPalette::entry_count);
}

GifEncoder::GifEncoder(int32_t width, int32_t height, const CompactPalette& compact,
                       uint8_t transparent, int32_t delay_centiseconds)
    : file_(std::make_unique<File>()), delay_(delay_centiseconds) {
    // The table holds the opaque colours alone; each frame shows transparency by an index its
    // colours leave free (add), so no entry is spent on it. giflib takes tables of 2, 4, ... 256
    // entries; the entries past the used ones stay black.
    const uint8_t clear = compact.index[transparent];
    std::array<uint8_t, ColorPalette::entry_count> remap{};
    for (size_t i = 0; i < remap.size(); ++i) {
        const uint8_t c = compact.index[i];
        remap[i] = c == clear ? see_through : uint8_t(c > clear ? c - 1 : c);
    }
    remap_ = remap;
    std::vector<PALETTEENTRY> table;
    for (size_t c = 0; c < compact.colours.size(); ++c)
        if (c != clear) table.push_back(compact.colours[c]);
    // The screen's background: the index past the colours, as the first frame's transparency is.
    transparent_ = uint8_t(std::min<size_t>(table.size(), ColorPalette::entry_count - 1));
    int count = 2;
    while (count < int(table.size()))
        count *= 2;
    table.resize(size_t(count), PALETTEENTRY{0, 0, 0, 0});
    open(width, height, table.data(), count);
}

void GifEncoder::open(int32_t width, int32_t height, const PALETTEENTRY* colours, int count) {
    if (width <= 0 || height <= 0 || width > max_side || height > max_side)
        throw Exception("Can't write a GIF image of " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels: each side must be 1 to 65535.");
    int error = 0;
    file_->gif = EGifOpen(&file_->bytes, on_write, &error);
    if (file_->gif == nullptr) failed(error);
    GifFileType* gif = file_->gif;
    EGifSetGifVersion(gif, true);

    GifColorType table[ColorPalette::entry_count];
    for (int n = 0; n < count; ++n)
        table[n] = {colours[size_t(n)].red, colours[size_t(n)].green, colours[size_t(n)].blue};
    ColorMapObject* map = GifMakeMapObject(count, table);
    if (map == nullptr) throw Exception("Can't write GIF image: out of memory.");
    // The map's size gives the colour resolution and the first code width (2 bits at least).
    const int put = EGifPutScreenDesc(gif, width, height, map->BitsPerPixel, transparent_, map);
    GifFreeMapObject(map);
    check(gif, put);

    // The application extension that makes players loop forever (a count of 0).
    static const GifByteType loop_name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop_count[] = {1, 0, 0};
    check(gif, EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
    check(gif, EGifPutExtensionBlock(gif, sizeof loop_name, loop_name));
    check(gif, EGifPutExtensionBlock(gif, sizeof loop_count, loop_count));
    check(gif, EGifPutExtensionTrailer(gif));
}

GifEncoder::~GifEncoder() = default;

namespace {

// The bytes of the image data giflib writes for `pixels` (`width` a row) with codes of `bits`:
// the frame alone in a scratch file, counted from its descriptor's end. 0 when giflib fails,
// which the real write then reports.
size_t coded_bytes(const std::vector<uint8_t>& pixels, int bits, int32_t width) {
    size_t written = 0;
    int error = 0;
    GifFileType* gif = EGifOpen(&written, count_write, &error);
    if (gif == nullptr) return 0;
    GifColorType table[ColorPalette::entry_count]{};
    ColorMapObject* map = GifMakeMapObject(1 << bits, table);
    const int32_t height = int32_t(pixels.size() / size_t(width));
    bool good = map != nullptr && EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK &&
                EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    GifFreeMapObject(map);
    const size_t from = written;
    auto* row = const_cast<GifPixelType*>(pixels.data());
    for (int32_t y = 0; good && y < height; ++y, row += width)
        good = EGifPutLine(gif, row, width) == GIF_OK;
    const size_t size = written - from;
    EGifCloseFile(gif, nullptr);
    return good ? size : 0;
}

} // namespace

GifEncoder::Coded GifEncoder::code(const std::vector<uint8_t>& pixels, int bits) const {
    Coded coded;
    coded.transparent = transparent_;
    coded.bits = bits;
    if (!remap_) {
        coded.pixels.assign(pixels.begin(), pixels.end());
        return coded;
    }
    // A compact table's frame: its transparency takes the lowest index its colours leave free,
    // and its codes start at the fewest bits its largest index needs.
    coded.pixels.resize(pixels.size());
    std::array<bool, ColorPalette::entry_count + 1> in{};
    for (size_t k = 0; k < pixels.size(); ++k)
        in[(coded.pixels[k] = (*remap_)[pixels[k]])] = true;
    const bool see = in[see_through];
    in[see_through] = false;
    int largest = 0;
    for (int i = 0; i < ColorPalette::entry_count; ++i)
        if (in[size_t(i)]) largest = i;
    coded.transparent = NO_TRANSPARENT_COLOR;
    if (see) {
        coded.transparent = 0;
        while (in[size_t(coded.transparent)])
            ++coded.transparent;
        largest = std::max(largest, coded.transparent);
        for (GifPixelType& p : coded.pixels)
            if (p == see_through) p = GifPixelType(coded.transparent);
    }
    coded.bits = 1;
    while (coded.bits < 8 && (1 << coded.bits) <= largest)
        ++coded.bits;
    return coded;
}

void GifEncoder::add(const PlannedFrame& frame) {
    GifFileType* gif = file_->gif;
    if (gif == nullptr) throw Exception("Can't write GIF image: the file is finished.");
    const int table_bits = gif->SColorMap->BitsPerPixel;
    Coded best = code(frame.pixels, table_bits);
    // Where the canvas shows a pixel's colour already, the frame may hold the transparent index
    // (as planned) or the colour: a GIF shows the same either way, but the codes differ. With a
    // compact table (the choice of the smallest files) the frame starts from the shorter of all
    // transparent and all colour; then each short run of such pixels along a row takes the other
    // form in turn, kept when giflib then writes fewer bytes.
    if (remap_ && frame.own.size() == frame.pixels.size() && frame.own != frame.pixels) {
        size_t best_size = coded_bytes(best.pixels, best.bits, frame.rect.width);
        Coded own = code(frame.own, table_bits);
        const size_t own_size = coded_bytes(own.pixels, own.bits, frame.rect.width);
        const bool from_own = own_size != 0 && own_size < best_size;
        if (from_own) {
            best = std::move(own);
            best_size = own_size;
        }
        const std::vector<uint8_t>& start = from_own ? frame.own : frame.pixels;
        const std::vector<uint8_t>& other = from_own ? frame.pixels : frame.own;
        std::vector<uint8_t> pixels = start;
        const size_t width = size_t(frame.rect.width);
        for (size_t k = 0; k < pixels.size() && best_size != 0;) {
            if (frame.own[k] == frame.pixels[k]) {
                ++k;
                continue;
            }
            const size_t from = k, row_end = (k / width + 1) * width;
            while (k < row_end && frame.own[k] != frame.pixels[k])
                ++k;
            if (k - from > longest_tried_run) continue;
            const auto begin = ptrdiff_t(from), end = ptrdiff_t(k);
            std::copy(other.begin() + begin, other.begin() + end, pixels.begin() + begin);
            Coded coded = code(pixels, table_bits);
            const size_t size = coded_bytes(coded.pixels, coded.bits, frame.rect.width);
            if (size != 0 && size < best_size) {
                best = std::move(coded);
                best_size = size;
            } else {
                std::copy(start.begin() + begin, start.begin() + end, pixels.begin() + begin);
            }
        }
    }
    GraphicsControlBlock control{};
    control.DisposalMode = frame.clear ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay_;
    control.TransparentColor = best.transparent;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    check(gif, EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension));
    // giflib takes the first code width from the global table's bits: set to the frame's for its
    // descriptor (its lines are masked to them, so no index may be larger), then put back.
    gif->SColorMap->BitsPerPixel = best.bits;
    const int put = EGifPutImageDesc(gif, frame.rect.x, frame.rect.y, frame.rect.width,
                                     frame.rect.height, false, nullptr);
    gif->SColorMap->BitsPerPixel = table_bits;
    check(gif, put);
    GifPixelType* row = best.pixels.data();
    for (int32_t y = 0; y < frame.rect.height; ++y, row += frame.rect.width)
        check(gif, EGifPutLine(gif, row, frame.rect.width));
}

std::vector<uint8_t> GifEncoder::finish() {
    GifFileType* gif = file_->gif;
    if (gif == nullptr) throw Exception("Can't write GIF image: the file is finished.");
    file_->gif = nullptr;
    int error = 0;
    // Closing writes the trailer and frees the file whether or not it fails.
    if (EGifCloseFile(gif, &error) != GIF_OK) failed(error);
    return std::move(file_->bytes);
}
