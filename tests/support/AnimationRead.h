// Readers of animations for tests, apart from the writers: a GIF read with giflib's DGifSlurp and
// an APNG taken apart chunk by chunk (each frame's data decoded by the plain PNG reader), both
// played as a player plays them: each frame drawn over the canvas with its blending, then its
// disposal. The pictures shown come back as palette indices, the transparent index 254 standing
// for every fully transparent pixel.
#pragma once

#include "PngRead.h"

#include <gif_lib.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

struct PlayedAnimation {
    int32_t width = 0, height = 0;
    int32_t loops = -1;                      // 0 forever; -1 when the file says nothing
    std::vector<int32_t> delays;             // GIF: 1/100 s; APNG: the numerator over speeds
    std::vector<int32_t> delay_dens;         // APNG only
    std::vector<std::vector<uint8_t>> shown; // per frame, width x height indices after drawing
    std::vector<uint8_t> alpha;              // APNG: tRNS, 256 entries; GIF: 0 for 254 only
    std::vector<uint8_t> plte;               // 768 bytes
    std::vector<int> disposals;              // as stored
    bool mixed = false; // a pixel of partial alpha fell on a canvas pixel that was not transparent
};

namespace animation_read {

constexpr uint8_t clear_index = 254;

struct GifMemory {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

inline int gif_input(GifFileType* gif, GifByteType* out, int size) {
    auto* in = static_cast<GifMemory*>(gif->UserData);
    const size_t n = std::min(size_t(size), in->bytes->size() - in->at);
    std::memcpy(out, in->bytes->data() + in->at, n);
    in->at += n;
    return int(n);
}

} // namespace animation_read

// Plays `file` twice round, so the second round shows what a player that does not clear the
// canvas between rounds shows: `shown` holds 2 x the frame count of pictures.
inline PlayedAnimation play_gif(const std::vector<uint8_t>& file) {
    using namespace animation_read;
    GifMemory memory{&file};
    int error = 0;
    GifFileType* gif = DGifOpen(&memory, gif_input, &error);
    if (gif == nullptr) throw std::runtime_error("DGifOpen failed");
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        throw std::runtime_error("DGifSlurp failed");
    }
    PlayedAnimation played;
    played.width = gif->SWidth;
    played.height = gif->SHeight;
    if (gif->SColorMap == nullptr || gif->SColorMap->ColorCount != 256)
        throw std::runtime_error("no global table of 256 colours");
    for (int n = 0; n < 256; ++n) {
        played.plte.push_back(gif->SColorMap->Colors[n].Red);
        played.plte.push_back(gif->SColorMap->Colors[n].Green);
        played.plte.push_back(gif->SColorMap->Colors[n].Blue);
    }
    // The loop extension stands before the first image, among that image's extensions.
    const SavedImage* first = gif->ImageCount > 0 ? &gif->SavedImages[0] : nullptr;
    for (int e = 0; first != nullptr && e + 1 < first->ExtensionBlockCount; ++e) {
        const ExtensionBlock& block = first->ExtensionBlocks[e];
        const ExtensionBlock& next = first->ExtensionBlocks[e + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3)
            played.loops = next.Bytes[1] | next.Bytes[2] << 8;
    }
    std::vector<uint8_t> canvas(size_t(played.width) * size_t(played.height), clear_index);
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < gif->ImageCount; ++k) {
            const SavedImage& image = gif->SavedImages[k];
            GraphicsControlBlock control{};
            DGifSavedExtensionToGCB(gif, k, &control);
            const GifImageDesc& d = image.ImageDesc;
            if (d.Left < 0 || d.Top < 0 || d.Width <= 0 || d.Height <= 0 ||
                d.Left + d.Width > played.width || d.Top + d.Height > played.height)
                throw std::runtime_error("frame outside the screen");
            if (d.ColorMap != nullptr) throw std::runtime_error("a local colour table");
            if (round == 0) {
                played.delays.push_back(control.DelayTime);
                played.disposals.push_back(control.DisposalMode);
            }
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    const uint8_t index = image.RasterBits[y * d.Width + x];
                    if (index != control.TransparentColor)
                        canvas[size_t(d.Top + y) * size_t(played.width) + size_t(d.Left + x)] =
                            index;
                }
            played.shown.push_back(canvas);
            if (control.DisposalMode == DISPOSE_BACKGROUND)
                for (int y = 0; y < d.Height; ++y)
                    std::fill_n(canvas.begin() + (d.Top + y) * played.width + d.Left, d.Width,
                                clear_index);
            else if (control.DisposalMode == DISPOSE_PREVIOUS)
                throw std::runtime_error("disposal to previous is not written");
        }
    }
    DGifCloseFile(gif, &error);
    return played;
}

// The same for an APNG; checks the sequence numbers and the frame count of acTL.
inline PlayedAnimation play_apng(const std::vector<uint8_t>& file) {
    using namespace animation_read;
    const auto fail = [](const std::string& why) { throw std::runtime_error("bad APNG: " + why); };
    const auto be32 = [&](const uint8_t* p) {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    const auto be16 = [&](const uint8_t* p) { return int32_t(p[0]) << 8 | p[1]; };
    if (file.size() < 8) fail("short");
    struct Frame {
        uint32_t w, h, x, y;
        int dispose, blend;
        std::vector<uint8_t> data;
    };
    std::vector<Frame> frames;
    std::vector<uint8_t> ihdr;
    uint32_t declared = 0, sequence = 0;
    bool seen_idat = false, actl_before_idat = false;
    PlayedAnimation played;
    for (size_t at = 8; at < file.size();) {
        if (file.size() - at < 12) fail("truncated");
        const uint32_t length = be32(file.data() + at);
        if (length > file.size() - at - 12) fail("chunk past the end");
        const std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        const uint8_t* data = file.data() + at + 8;
        if (crc32(0, file.data() + at + 4, length + 4) != be32(data + length)) fail("CRC " + type);
        if (type == "IHDR") ihdr.assign(data, data + length);
        if (type == "PLTE") played.plte.assign(data, data + length);
        if (type == "tRNS") played.alpha.assign(data, data + length);
        if (type == "acTL") {
            declared = be32(data);
            played.loops = int32_t(be32(data + 4));
            actl_before_idat = !seen_idat;
        }
        if (type == "fcTL") {
            if (be32(data) != sequence++) fail("fcTL sequence");
            frames.push_back({be32(data + 4),
                              be32(data + 8),
                              be32(data + 12),
                              be32(data + 16),
                              data[24],
                              data[25],
                              {}});
            played.delays.push_back(be16(data + 20));
            played.delay_dens.push_back(be16(data + 22));
        }
        if (type == "IDAT") {
            seen_idat = true;
            if (frames.size() != 1) fail("IDAT is not the first frame");
            frames.back().data.insert(frames.back().data.end(), data, data + length);
        }
        if (type == "fdAT") {
            if (be32(data) != sequence++) fail("fdAT sequence");
            if (frames.size() < 2) fail("fdAT before its fcTL");
            frames.back().data.insert(frames.back().data.end(), data + 4, data + length);
        }
        at += 12 + length;
        if (type == "IEND") break;
    }
    if (!actl_before_idat || declared != frames.size() || frames.empty()) fail("frame count");
    played.width = int32_t(be32(ihdr.data()));
    played.height = int32_t(be32(ihdr.data() + 4));
    played.alpha.resize(256, 255);
    if (frames[0].w != uint32_t(played.width) || frames[0].h != uint32_t(played.height))
        fail("the first frame is not the whole image");

    // Each frame's data as a still PNG of its own, read by the plain reader.
    std::vector<uint8_t> canvas(size_t(played.width) * size_t(played.height), clear_index);
    for (int round = 0; round < 2; ++round) {
        // A player clears the canvas before each round.
        std::fill(canvas.begin(), canvas.end(), clear_index);
        for (const Frame& f : frames) {
            if (f.x + f.w > uint32_t(played.width) || f.y + f.h > uint32_t(played.height))
                fail("frame outside the image");
            std::vector<uint8_t> still = {137, 80, 78, 71, 13, 10, 26, 10};
            std::vector<uint8_t> header = ihdr;
            for (int s = 0; s < 4; ++s) {
                header[size_t(s)] = uint8_t(f.w >> (24 - 8 * s));
                header[size_t(4 + s)] = uint8_t(f.h >> (24 - 8 * s));
            }
            put_png_chunk(still, "IHDR", header);
            put_png_chunk(still, "PLTE", played.plte);
            put_png_chunk(still, "IDAT", f.data);
            put_png_chunk(still, "IEND", {});
            const PngFile png = read_png(still);
            if (round == 0) played.disposals.push_back(f.dispose);
            for (uint32_t y = 0; y < f.h; ++y)
                for (uint32_t x = 0; x < f.w; ++x) {
                    const uint8_t index = png.at(x, y);
                    uint8_t& pixel = canvas[size_t(f.y + y) * size_t(played.width) + f.x + x];
                    const uint8_t a = played.alpha[index];
                    if (f.blend == 0 || a == 255) {
                        pixel = index;
                    } else if (a > 0) {
                        if (played.alpha[pixel] != 0) played.mixed = true;
                        pixel = index;
                    }
                }
            played.shown.push_back(canvas);
            if (f.dispose == 1)
                for (uint32_t y = 0; y < f.h; ++y)
                    std::fill_n(canvas.begin() + long((f.y + y) * uint32_t(played.width) + f.x),
                                f.w, clear_index);
            else if (f.dispose != 0)
                fail("disposal to previous is not written");
        }
    }
    return played;
}
