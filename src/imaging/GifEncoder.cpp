// The GIF encoder: giflib's writer fed row by row, its bytes collected in memory.
#include "GifEncoder.h"

#include "Exception.h"

#include <gif_lib.h>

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
    if (width <= 0 || height <= 0 || width > max_side || height > max_side)
        throw Exception("Can't write a GIF image of " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels: each side must be 1 to 65535.");
    int error = 0;
    file_->gif = EGifOpen(&file_->bytes, on_write, &error);
    if (file_->gif == nullptr) failed(error);
    GifFileType* gif = file_->gif;
    EGifSetGifVersion(gif, true);

    GifColorType table[ColorPalette::entry_count];
    for (int n = 0; n < ColorPalette::entry_count; ++n)
        table[n] = {colours[size_t(n)].red, colours[size_t(n)].green, colours[size_t(n)].blue};
    ColorMapObject* map = GifMakeMapObject(ColorPalette::entry_count, table);
    if (map == nullptr) throw Exception("Can't write GIF image: out of memory.");
    const int put = EGifPutScreenDesc(gif, width, height, 8, transparent, map);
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

void GifEncoder::add(const PlannedFrame& frame) {
    GifFileType* gif = file_->gif;
    if (gif == nullptr) throw Exception("Can't write GIF image: the file is finished.");
    GraphicsControlBlock control{};
    control.DisposalMode = frame.clear ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay_;
    control.TransparentColor = transparent_;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    check(gif, EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension));
    check(gif, EGifPutImageDesc(gif, frame.rect.x, frame.rect.y, frame.rect.width,
                                frame.rect.height, false, nullptr));
    // giflib reads the rows only, but takes them as non-const.
    auto* row = const_cast<GifPixelType*>(frame.pixels.data());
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
