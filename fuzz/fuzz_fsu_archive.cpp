// Fuzz target: FSUarchive loading an arbitrary file, fill_list into a recording list box,
// load_item of every item, and render of every image of each loaded item at both zooms into an
// empty bitmap and into a small fixed-size one. The file's first bytes, which the reader never
// looks at, pick the background and shadow indices (byte 0) and make one of the first
// allocations fail (byte 1 from 0xE0 on).
#include "Exception.h"
#include "FSUarchive.h"
#include "Heap.h"
#include "ScratchFile.h"
#include "TBitmap.h"
#include "TListBox.h"
#include "Text.h"

#include <algorithm>
#include <cstdlib>

namespace {

class Lines : public TStrings, public TListBox {
public:
    void Clear() override { count = 0; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Add(const std::wstring& line) override {
        if (line.size() > 5) std::abort();
        ++count;
    }
    TStrings* Items() override { return this; }
    int32_t count = -1;
};

// An empty bitmap grows to the item's box; larger boxes are drawn only into the small bitmap, to
// keep each execution fast (the bitmap's own size limit is tested elsewhere).
constexpr int64_t max_box = 1 << 16;

// The row spans of every image lie back to back, `rows` of them each, exactly filling its size;
// an image whose entry names a packed range named before shares that image's spans instead.
bool spans_sound(const FSUarchive& a) {
    int64_t at = 0;
    for (int32_t i = 0; i < a.image_count; ++i) {
        const FSUimage& image = a.images[i];
        const int64_t end = int64_t(image.offset) + image.size;
        if (image.offset != at) {
            bool shared = false;
            for (int32_t k = 0; k < i && !shared; ++k) {
                const FSUimage& b = a.images[k];
                shared = b.offset == image.offset && b.size == image.size &&
                         b.rows == image.rows && b.y == image.y && b.left == image.left &&
                         b.right == image.right;
            }
            if (!shared) return false;
            continue;
        }
        if (image.size < 0) return false;
        for (int32_t r = 0; r < image.rows; ++r, at += 2 + a.spans[at + 1])
            if (end - at < 2) return false;
        if (at != end) return false;
    }
    return at == a.spans_len && a.spans_len <= a.spans_cap;
}

int32_t extent(int32_t low, int32_t high, int32_t zoom) {
    return int32_t(std::max<int64_t>(0, (int64_t(high) - low) * (zoom + 1)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile file("fsu");
    static const std::wstring path = widen(file.path());
    if (size > 16384) return 0;
    file.write(data, size);
    const long failing = size > 1 && data[1] >= 0xE0 ? data[1] - 0xDF : 0;
    heap_fail_nth(failing);
    try {
        FSUarchive archive(path.c_str());
        Lines list;
        const int32_t items = archive.item_count;
        if (archive.fill_list(&list) != items || list.count != std::max(items, 0)) std::abort();
        const uint8_t background = data[0], shadow = background ^ 0x55;
        for (int32_t item = 0; item < items; ++item) {
            const int32_t result = archive.load_item(item);
            if (result < 0 || result > 4 || (result != 0 && archive.data != nullptr)) std::abort();
            if (result != 0) break;
            if (!spans_sound(archive)) std::abort();
            const int64_t box =
                (int64_t(archive.x_max) - archive.x_min) * (int64_t(archive.y_max) - archive.y_min);
            for (int32_t i = 0; i < archive.image_count; ++i) {
                for (int32_t zoom = 0; zoom <= 1; ++zoom) {
                    TBitmap small;
                    small.SetWidth(37);
                    small.SetHeight(23);
                    if (archive.render(i, &small, zoom, background, shadow) != 0 ||
                        small.Width() != 37 || small.Height() != 23)
                        std::abort();
                    if (box > max_box) continue;
                    TBitmap empty;
                    if (archive.render(i, &empty, zoom, background, shadow) != 0 ||
                        empty.Width() != extent(archive.x_min, archive.x_max, zoom) ||
                        empty.Height() != extent(archive.y_min, archive.y_max, zoom))
                        std::abort();
                }
            }
        }
    } catch (const Exception& e) {
        // A bitmap fails only for want of memory here: every box drawn into one is small.
        if (e.Message().rfind("Can't load Quillmarsh FSU archive!", 0) != 0 &&
            !(failing && e.Message().rfind("Can't create a bitmap", 0) == 0))
            std::abort();
    }
    heap_fail_nth(0);
    return 0;
}
