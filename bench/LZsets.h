// The image sets of the LZ decoder's benchmarks, each image kept as it is and packed by
// lz_encode, and the decode as a unit load drives it. Only for bench/.
#pragma once

#include "Heap.h"
#include "LZWdct.h"
#include "LZencoder.h"
#include "LZreference.h"
#include "SampleUnits.h"

#include <cstdint>
#include <random>
#include <vector>

namespace lz_bench {

using Bytes = std::vector<uint8_t>;

struct ImageSet {
    std::vector<Bytes> images; // what a decode must give back
    std::vector<Bytes> packed; // the same, packed by lz_encode
    int64_t total = 0;         // bytes of all images
    int64_t packed_total = 0;

    void add(Bytes image) {
        packed.push_back(lz_encode(image));
        total += static_cast<int64_t>(image.size());
        packed_total += static_cast<int64_t>(packed.back().size());
        images.push_back(std::move(image));
    }
    double ratio() const { return static_cast<double>(total) / static_cast<double>(packed_total); }
};

// Four made-up units of 8 azimuths x 8 frames + 8 standing images, sprites of 56 to 68 pixels
// square: 288 images. `rows` holds what the archive stores, the unpacked images of row records
// built by the FSU writer; `rasters` the very same pictures as plain rasters.
struct UnitSets {
    ImageSet rows;
    ImageSet rasters;
};

inline const UnitSets& unit_sets() {
    static const UnitSets sets = [] {
        UnitSets s;
        std::mt19937 random(2024);
        for (int u = 0; u < 4; ++u) {
            SampleUnits::Unit unit = SampleUnits::unit(u, 8, 8, random);
            for (size_t i = 0; i < unit.unpacked.size(); ++i) {
                s.rows.add(std::move(unit.unpacked[i]));
                s.rasters.add(std::move(unit.pictures[i]));
            }
        }
        return s;
    }();
    return sets;
}

// lz_decode over a set as FSUarchive::load_item calls it: the options it sets, one output
// block reused from image to image with the length set to 0, the dictionary kept between images
// and freed after the last. False when a decode fails or gives other bytes than its image (the
// check runs only when asked, outside the timed loops). With `reference`, the decoder as it
// stood before it read its strings from the output (fuzz/reference), for the ratio to it.
class LZrunner {
public:
    explicit LZrunner(bool reference = false) : reference_(reference) {}
    ~LZrunner() { heap_free(out_); }
    bool decode(const ImageSet& set, bool check = false) {
        if (reference_)
            lz_reference::lz_setup(3, 0x10000, 0x10000, 0x10000);
        else
            lz_setup(3, 0x10000, 0x10000, 0x10000);
        bool good = true;
        for (size_t i = 0; i < set.packed.size() && good; ++i) {
            const Bytes& block = set.packed[i];
            int32_t len = 0;
            const uint8_t* end = block.data() + block.size();
            good = (reference_ ? lz_reference::lz_decode(block.data(), end, &out_, &cap_, &len)
                               : lz_decode(block.data(), end, &out_, &cap_, &len)) == 0;
            if (good && check) good = Bytes(out_, out_ + len) == set.images[i];
        }
        if (reference_)
            lz_reference::lz_free_dictionary();
        else
            lz_free_dictionary();
        return good;
    }
    const uint8_t* out() const { return out_; }

private:
    bool reference_;
    uint8_t* out_ = nullptr;
    int32_t cap_ = 0;
};

} // namespace lz_bench
