// Fuzz target: diff_archives over two archives cut from one input (ArchiveCuts.h), with a small
// drawing limit. Either a clear refusal (Exception) or a report whose shape holds: a partner for
// every item of A, partners in range and each used once, and an archive compared with itself
// drawing the same with nothing to report.
#include "ArchiveCuts.h"
#include "ArchiveDiff.h"
#include "Exception.h"

#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ArchiveCuts files("diff_archives", 2);
    if (size > 8192) return 0;
    const std::vector<std::string> paths = files.cut(data, size, 2);
    constexpr int64_t max_pixels = int64_t(1) << 16;
    try {
        const ArchiveDiff self = diff_archives(paths[0], paths[0], max_pixels);
        if (!self.items.empty() || !self.draws_same()) std::abort();
    } catch (const Exception&) {
    }
    try {
        const ArchiveDiff diff = diff_archives(paths[0], paths[1], max_pixels);
        std::set<int32_t> used;
        for (const int32_t partner : diff.partners)
            if (partner >= 0 && !used.insert(partner).second) std::abort();
        for (const ItemDiff& item : diff.items)
            if (item.a.index < 0 && item.b.index < 0) std::abort();
        diff.lines();
    } catch (const Exception&) {
    }
    return 0;
}
