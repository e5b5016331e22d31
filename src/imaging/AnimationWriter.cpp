// The animation writer: pictures through the frame planner into the format's encoder.
#include "AnimationWriter.h"

#include "ApngEncoder.h"
#include "Exception.h"
#include "FramePlanner.h"
#include "GifEncoder.h"
#include "TBitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// zlib's best level: an animation is written once and looked at many times, and its frames are
// few; the still export keeps level 1 for its thousands of files (see PngWriter.cpp).
constexpr PngCompression animation_compression{0x08, 9, 0, 9};

void count_frame(std::vector<UsedIndices>& frames, const PlannedFrame& frame) {
    UsedIndices in{};
    mark_used(in, frame.pixels.data(), frame.pixels.size());
    frames.push_back(in);
}

// The indices `use` counts in any frame.
UsedIndices used_of(const ColourUse& use) {
    UsedIndices used{};
    for (size_t i = 0; i < used.size(); ++i)
        used[i] = use[i] > 0;
    return used;
}

} // namespace

const char* extension(AnimationFormat format) {
    return format == AnimationFormat::gif ? ".gif" : ".png";
}

AnimationWriter::AnimationWriter(AnimationFormat format, const UnitsPal& pal, uint8_t shadow,
                                 int32_t shadow_alpha, int32_t speed, const ColourUse* use)
    : format_(format),
      png_(pal, shadow, format == AnimationFormat::gif ? 255 : shadow_alpha, animation_compression),
      speed_(std::clamp(speed, 1, 65535)) {
    if (use == nullptr) return;
    use_ = *use;
    png_.fix_used(used_of(*use));
}

AnimationWriter::~AnimationWriter() = default;

// At 8 pictures per second this gives 208 / 16 = 13 for the exact 12.5; from 201 on the division
// yields 0 and the lower bound makes it 1.
int32_t AnimationWriter::gif_delay(int32_t speed) {
    if (speed < 1) speed = 1;
    return std::max((200 + speed) / (2 * speed), 1); // 100 / speed, halves rounded up
}

void AnimationWriter::add(const TBitmap& picture) {
    const int32_t width = picture.Width(), height = picture.Height();
    if (width <= 0 || height <= 0) throw Exception("Can't write an empty image as animation.");
    if (!planner_) {
        std::array<bool, 256> opaque{};
        for (size_t i = 0; i < opaque.size(); ++i)
            opaque[i] = png_.alpha()[i] == 255;
        if (surveying_) {
            // Frames are planned and counted, none encoded.
        } else if (format_ == AnimationFormat::gif && use_) {
            gif_ = std::make_unique<GifEncoder>(
                width, height,
                CompactPalette(png_.colours(), png_.alpha(), used_of(*use_), png_transparent_index,
                               &*use_),
                png_transparent_index, gif_delay(speed_));
        }
        else if (format_ == AnimationFormat::gif)
            gif_ = std::make_unique<GifEncoder>(width, height, png_.colours(),
                                                png_transparent_index, gif_delay(speed_));
        else
            apng_ = std::make_unique<ApngEncoder>(png_, speed_);
        planner_ = std::make_unique<FramePlanner>(width, height, png_transparent_index, opaque);
    }
    if (width != planner_->width() || height != planner_->height())
        throw Exception("Can't write pictures of different sizes into one animation.");
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + size_t(y) * size_t(width), picture.ScanLine(y), size_t(width));
    if (auto frame = planner_->add(std::move(pixels))) {
        if (surveying_) count_frame(surveyed_, *frame);
        if (gif_) gif_->add(*frame);
        if (apng_) apng_->add(*frame);
    }
}

std::vector<uint8_t> AnimationWriter::finish() {
    if (!planner_) throw Exception("Can't write an animation without images.");
    // The held frame has to reach the encoder before its finish assembles the file.
    const PlannedFrame last = planner_->finish();
    if (gif_) {
        gif_->add(last);
        return gif_->finish();
    }
    apng_->add(last);
    return apng_->finish();
}

void AnimationWriter::survey(const TBitmap& picture) {
    surveying_ = true;
    add(picture);
}

ColourUse AnimationWriter::surveyed() {
    if (planner_) count_frame(surveyed_, planner_->finish());
    planner_.reset();
    // The colours of the frames with the fewest colours first, so that those frames need the
    // fewest bits: the frames in that order, each adding the colours not placed yet.
    std::vector<std::pair<int, size_t>> order;
    for (size_t f = 0; f < surveyed_.size(); ++f)
        order.push_back({int(std::count(surveyed_[f].begin(), surveyed_[f].end(), true)), f});
    std::sort(order.begin(), order.end());
    ColourUse rank{};
    uint32_t next = ColorPalette::entry_count;
    for (const auto& [count, f] : order)
        for (size_t i = 0; i < rank.size(); ++i)
            if (surveyed_[f][i] && rank[i] == 0) rank[i] = next--;
    surveyed_.clear();
    return rank;
}
