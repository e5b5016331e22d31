// The frame planning. The canvas is tracked exactly as a player keeps it, so every frame is
// correct by construction: a pixel the next picture needs transparent (or of partial alpha) while
// the canvas still holds another colour is put into the current frame's rectangle, which is then
// cleared after it was shown.
#include "FramePlanner.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The bounding box of the pixels for which `pick(p)` holds; width 0 when none does.
template <class Pick> FrameRect bounding_box(int32_t width, int32_t height, Pick pick) {
    int32_t x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            if (!pick(row + size_t(x))) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = y;
        }
    }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

FrameRect join(const FrameRect& a, const FrameRect& b) {
    if (a.width == 0) return b;
    if (b.width == 0) return a;
    const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int32_t x1 = std::max(a.x + a.width, b.x + b.width);
    const int32_t y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

FramePlanner::FramePlanner(int32_t width, int32_t height, uint8_t transparent,
                           const std::array<bool, 256>& opaque)
    : width_(width), height_(height), transparent_(transparent), opaque_(opaque) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("empty animation picture");
    canvas_.assign(size_t(width) * size_t(height), transparent);
}

std::optional<PlannedFrame> FramePlanner::add(std::vector<uint8_t> picture) {
    if (picture.size() != canvas_.size()) throw std::invalid_argument("picture of another size");
    ++added_;
    if (added_ == 1) {
        first_ = picture;
        pending_ = std::move(picture);
        return std::nullopt;
    }
    PlannedFrame frame = plan(picture);
    pending_ = std::move(picture);
    return frame;
}

PlannedFrame FramePlanner::finish() {
    if (added_ == 0) throw std::logic_error("an animation without pictures");
    return plan(first_);
}

PlannedFrame FramePlanner::plan(const std::vector<uint8_t>& next) {
    const std::vector<uint8_t>& picture = pending_;
    PlannedFrame frame;
    // The first picture is stored whole: players differ in what they show before it when the
    // animation starts over, and a whole first frame is what a reader of still images shows.
    frame.rect = planned_ == 0 ? FrameRect{0, 0, width_, height_}
                               : bounding_box(width_, height_,
                                              [&](size_t p) { return canvas_[p] != picture[p]; });
    // What the next picture needs transparent or of partial alpha must not stay on the canvas
    // in another colour. (An APNG player clears the canvas when it starts over; a GIF has only
    // the transparent index below full alpha, so the last picture before the first is no case
    // apart.)
    const FrameRect clear = bounding_box(width_, height_, [&](size_t p) {
        return picture[p] != transparent_ && !opaque_[next[p]] && picture[p] != next[p];
    });
    frame.clear = clear.width > 0;
    frame.rect = join(frame.rect, clear);
    // A frame holds at least one pixel; a picture equal to the canvas stores one that keeps it.
    if (frame.rect.width == 0) frame.rect = {0, 0, 1, 1};

    frame.pixels.resize(size_t(frame.rect.width) * size_t(frame.rect.height));
    frame.own.resize(frame.pixels.size());
    auto out = frame.pixels.begin();
    auto own = frame.own.begin();
    for (int32_t y = frame.rect.y; y < frame.rect.y + frame.rect.height; ++y) {
        const size_t row = size_t(y) * size_t(width_) + size_t(frame.rect.x);
        for (size_t p = row; p < row + size_t(frame.rect.width); ++p) {
            *out++ = canvas_[p] == picture[p] ? transparent_ : picture[p];
            *own++ = picture[p];
        }
    }
    // The canvas as the player leaves it: the picture shown, then the rectangle cleared.
    canvas_ = picture;
    if (frame.clear)
        for (int32_t y = frame.rect.y; y < frame.rect.y + frame.rect.height; ++y)
            std::fill_n(canvas_.begin() +
                            ptrdiff_t(size_t(y) * size_t(width_) + size_t(frame.rect.x)),
                        frame.rect.width, transparent_);
    ++planned_;
    return frame;
}
