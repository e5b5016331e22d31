// Fuzz target: the animation path without the renderer. From one input: an item's image names,
// whose grouping (as load_item finds it) the animation plan turns into files, each image index
// checked to lie in the item; and a series of small pictures that FramePlanner turns into frames,
// replayed on a canvas as a player shows them, every picture checked to show exactly, then
// encoded as GIF and as APNG.
#include "AnimationPlan.h"
#include "ApngEncoder.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "FramePlanner.h"
#include "GifEncoder.h"
#include "PngWriter.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

class Choices {
public:
    Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void check_plan(Choices& in) {
    static const char letters[] = "ABF01a";
    const int count = in.byte() % 40;
    FSUwriter::Item item{"UNIT_", {}};
    for (int i = 0; i < count; ++i) {
        std::string name;
        for (int c = 0; c < 3; ++c)
            name += letters[in.byte() % 6];
        item.images.push_back(FSUwriter::image(name, FSUwriter::Unpacked{0, 0, {}, {}}));
    }
    const std::vector<uint8_t> bytes = FSUwriter::archive_bytes({0, {item}});
    FSUarchive archive(bytes.data(), bytes.size(), "unit");
    if (archive.load_item(0) != 0) std::abort();
    const Grouping grouping = Grouping::of(archive);
    const AnimationChoice choices[] = {
        {AnimationChoice::every_azimuth, 0, 0},
        {AnimationChoice::one_azimuth, int32_t(in.byte() % 12) - 1, 0},
        {AnimationChoice::turntable, 0, int32_t(in.byte() % 12) - 1},
        {AnimationChoice::standing, 0, 0},
    };
    for (const AnimationChoice& choice : choices)
        for (const AnimationFormat format : {AnimationFormat::gif, AnimationFormat::apng}) {
            std::set<std::string> names;
            for (const AnimationFile& file :
                 animation_files(grouping, "unit", choice, format)) {
                if (file.images.empty() || !names.insert(file.name).second) std::abort();
                for (const int32_t image : file.images)
                    if (image < 0 || image >= count) std::abort();
            }
        }
}

// Draws `frame` as the player does, then checks the canvas against `picture`.
void show(const PlannedFrame& frame, const std::vector<uint8_t>& picture, int32_t width,
          int32_t height, uint8_t transparent, const std::array<bool, 256>& opaque,
          std::vector<uint8_t>& canvas) {
    const FrameRect& r = frame.rect;
    if (r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0 || r.x + r.width > width ||
        r.y + r.height > height || frame.pixels.size() != size_t(r.width) * size_t(r.height))
        std::abort();
    for (int32_t y = 0; y < r.height; ++y)
        for (int32_t x = 0; x < r.width; ++x) {
            const uint8_t p = frame.pixels[size_t(y) * size_t(r.width) + size_t(x)];
            uint8_t& at = canvas[size_t(r.y + y) * size_t(width) + size_t(r.x + x)];
            if (p != transparent && (opaque[p] || at == transparent)) at = p;
        }
    if (canvas != picture) std::abort();
    if (frame.clear)
        for (int32_t y = 0; y < r.height; ++y)
            for (int32_t x = 0; x < r.width; ++x)
                canvas[size_t(r.y + y) * size_t(width) + size_t(r.x + x)] = transparent;
}

void check_frames(Choices& in) {
    const int32_t width = 1 + in.byte() % 20, height = 1 + in.byte() % 20;
    const int count = 1 + in.byte() % 6;
    const uint8_t transparent = in.byte();
    std::array<bool, 256> opaque{};
    for (size_t i = 0; i < opaque.size(); i += 8) {
        const uint8_t bits = in.byte();
        for (size_t b = 0; b < 8; ++b)
            opaque[i + b] = (bits >> b & 1) != 0;
    }
    opaque[transparent] = false; // as the writer's colours have it: the background has alpha 0
    // Few distinct values, so that pictures share pixels as a unit's frames do.
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> picture(size_t(width) * size_t(height));
        for (uint8_t& p : picture) {
            const uint8_t b = in.byte();
            p = b % 4 == 0 ? transparent : uint8_t(b >> 2);
        }
        pictures.push_back(std::move(picture));
    }

    std::array<PALETTEENTRY, ColorPalette::entry_count> colours{};
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = {uint8_t(i), uint8_t(i * 7), uint8_t(i * 13), 0};
    FramePlanner planner(width, height, transparent, opaque);
    GifEncoder gif(width, height, colours, transparent, 10);
    ApngEncoder apng(PngWriter(colours, 253), 5);
    std::vector<uint8_t> canvas(size_t(width) * size_t(height), transparent);
    for (int i = 0; i < count; ++i)
        if (const std::optional<PlannedFrame> frame = planner.add(pictures[size_t(i)])) {
            show(*frame, pictures[size_t(i - 1)], width, height, transparent, opaque, canvas);
            gif.add(*frame);
            apng.add(*frame);
        }
    const PlannedFrame last = planner.finish();
    show(last, pictures.back(), width, height, transparent, opaque, canvas);
    gif.add(last);
    apng.add(last);
    if (gif.finish().empty() || apng.finish().empty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    Choices in(data, size);
    check_plan(in);
    try {
        check_frames(in);
    } catch (const Exception&) {
        std::abort(); // small pictures of one size are always written
    }
    return 0;
}
