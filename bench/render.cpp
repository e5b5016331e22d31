// One redraw as the window does it: render_to_image of a 64 x 64 sprite into a 293 x 320
// picture at zoom 0 and 1, beside filling the same bitmap with one memset and row by row.
#include "FSUarchive.h"
#include "FSUwriter.h"
#include "TImage.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

class Picture : public TImage {
public:
    int32_t Width() const override { return 293; }
    int32_t Height() const override { return 320; }
};

// A unit-like sprite: a round body of varied colours, a shadow to its lower right, transparent
// around both.
std::vector<uint8_t> sprite_pixels() {
    std::vector<uint8_t> pixels(64 * 64, 254);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            const int bx = c - 28, by = r - 28, sx = c - 36, sy = r - 38;
            if (bx * bx + by * by < 26 * 26)
                pixels[r * 64 + c] = uint8_t(128 + (r * 3 + c) % 96);
            else if (sx * sx + sy * sy < 26 * 26)
                pixels[r * 64 + c] = 253;
        }
    return pixels;
}

std::unique_ptr<FSUarchive> sprite_archive() {
    FSUwriter::Item unit;
    unit.name = "UNIT1";
    unit.images = {FSUwriter::image("A01", FSUwriter::sprite(10, 20, 64, 64, sprite_pixels()))};
    FSUwriter::Archive file;
    file.items.push_back(unit);
    const auto path = std::filesystem::temp_directory_path() /
                      ("bench-render-" + std::to_string(getpid()) + ".fsu");
    write_file(path.string(), FSUwriter::archive_bytes(file));
    auto archive = std::make_unique<FSUarchive>(path.wstring().c_str());
    std::filesystem::remove(path);
    if (archive->load_item(0) != 0) std::abort();
    return archive;
}

void BM_RenderToImage(benchmark::State& state) {
    auto archive = sprite_archive();
    Picture picture;
    const int32_t zoom = int32_t(state.range(0));
    for (auto _ : state) {
        archive->render_to_image(0, &picture, zoom, 144, 136);
        benchmark::DoNotOptimize(picture.Bitmap().ScanLine(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderToImage)->Arg(0)->Arg(1);

// The floor: one memset over the bitmap's whole pixel block (rows lie bottom-up in one block,
// so the bottom row's pointer is its start).
void BM_MemsetBitmap(benchmark::State& state) {
    Picture picture;
    TBitmap& bitmap = picture.Bitmap();
    bitmap.SetWidth(picture.Width());
    bitmap.SetHeight(picture.Height());
    const size_t bytes = size_t((bitmap.Width() + 3) / 4 * 4) * size_t(bitmap.Height());
    for (auto _ : state) {
        std::memset(bitmap.ScanLine(bitmap.Height() - 1), 144, bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetBitmap);

void BM_FillRowByRow(benchmark::State& state) {
    Picture picture;
    TBitmap& bitmap = picture.Bitmap();
    bitmap.SetWidth(picture.Width());
    bitmap.SetHeight(picture.Height());
    for (auto _ : state) {
        for (int32_t r = 0; r < bitmap.Height(); ++r)
            std::memset(bitmap.ScanLine(r), 144, size_t(bitmap.Width()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillRowByRow);

} // namespace
