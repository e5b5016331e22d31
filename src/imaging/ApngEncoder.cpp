// The APNG framing: the chunks of each frame's PNG as libpng writes it are taken apart, checked
// against the end of the file, and put together again with the animation chunks between them.
#include "ApngEncoder.h"

#include "Exception.h"
#include "TBitmap.h"

#include <zlib.h>

#include <cstring>

namespace {

uint32_t load_be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

void put_be32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void put_be16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// Appends `size` bytes (through resize and a copy: GCC 12 warns wrongly about vector::insert
// into a vector that grows here).
void append(std::vector<uint8_t>& out, const void* data, size_t size) {
    const size_t at = out.size();
    out.resize(at + size);
    if (size > 0) std::memcpy(out.data() + at, data, size);
}

// A chunk: length, type, data and the CRC of type and data.
void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
    put_be32(out, uint32_t(size));
    const size_t start = out.size();
    append(out, type, 4);
    append(out, data, size);
    put_be32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    put_chunk(out, type, data.data(), data.size());
}

struct Chunk {
    std::string type;
    const uint8_t* data;
    size_t size;
    const uint8_t* whole; // from its length field to the end of its CRC
};

// The chunks of a PNG file libpng wrote. Every length is checked against what is left.
std::vector<Chunk> chunks_of(const std::vector<uint8_t>& png) {
    const auto broken = [] { throw Exception("Can't write APNG image: broken PNG frame."); };
    if (png.size() < 8) broken();
    std::vector<Chunk> list;
    for (size_t at = 8; at < png.size();) {
        if (png.size() - at < 12) broken();
        const size_t size = load_be32(png.data() + at);
        if (size > png.size() - at - 12) broken();
        list.push_back({std::string(reinterpret_cast<const char*>(png.data() + at + 4), 4),
                        png.data() + at + 8, size, png.data() + at});
        at += size + 12;
    }
    return list;
}

} // namespace

ApngEncoder::ApngEncoder(const PngWriter& writer, int32_t speed) : writer_(writer), speed_(speed) {}

void ApngEncoder::add(const PlannedFrame& frame) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetWidth(frame.rect.width);
    bitmap.SetHeight(frame.rect.height);
    for (int32_t y = 0; y < frame.rect.height; ++y)
        std::memcpy(bitmap.ScanLine(y), frame.pixels.data() + size_t(y) * size_t(frame.rect.width),
                    size_t(frame.rect.width));
    const std::vector<uint8_t> png = writer_.encode(bitmap);

    std::vector<uint8_t> control;
    put_be32(control, sequence_++);
    put_be32(control, uint32_t(frame.rect.width));
    put_be32(control, uint32_t(frame.rect.height));
    put_be32(control, uint32_t(frame.rect.x));
    put_be32(control, uint32_t(frame.rect.y));
    put_be16(control, 1); // shown 1 / speed seconds
    put_be16(control, uint32_t(speed_));
    control.push_back(frame.clear ? 1 : 0); // APNG_DISPOSE_OP_BACKGROUND or _NONE
    control.push_back(1);                   // APNG_BLEND_OP_OVER
    put_chunk(body_, "fcTL", control);

    const bool first = frames_ == 0;
    const std::vector<Chunk> chunks = chunks_of(png);
    if (chunks.empty() || chunks.front().type != "IHDR" || chunks.front().size != 13)
        throw Exception("Can't write APNG image: broken PNG frame.");
    for (const Chunk& chunk : chunks) {
        if (chunk.type == "IDAT") {
            if (first) {
                append(body_, chunk.whole, chunk.size + 12);
            } else {
                std::vector<uint8_t> data;
                put_be32(data, sequence_++);
                append(data, chunk.data, chunk.size);
                put_chunk(body_, "fdAT", data);
            }
        } else if (first && chunk.type != "IEND") {
            append(head_, chunk.whole, chunk.size + 12);
        }
    }
    ++frames_;
}

std::vector<uint8_t> ApngEncoder::finish() {
    if (frames_ == 0) throw Exception("Can't write APNG image: no frames.");
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> file;
    append(file, signature, sizeof signature);
    // IHDR comes first; acTL anywhere before the first IDAT, here right after it.
    constexpr size_t ihdr = 4 + 4 + 13 + 4; // checked in add
    append(file, head_.data(), ihdr);
    std::vector<uint8_t> animation;
    put_be32(animation, frames_);
    put_be32(animation, 0); // played forever
    put_chunk(file, "acTL", animation);
    append(file, head_.data() + ihdr, head_.size() - ihdr);
    append(file, body_.data(), body_.size());
    put_chunk(file, "IEND", nullptr, 0);
    return file;
}
