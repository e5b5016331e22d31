// Fuzz target: merge_archives over a base and one or two mods cut from one input (ArchiveCuts.h;
// the first byte picks the mods and the preferred one). Either a clear refusal (Exception) or a
// result whose archive reads back whole; and a base merged with itself as its mod gives its own
// items, image for image, as the writer lays them out afresh.
#include "ArchiveCuts.h"
#include "ArchiveMerge.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "FSUbuilder.h"

#include <cstdlib>
#include <optional>

namespace {

// The items of `bytes`; a merged archive that does not read back is a finding.
FSUwriter::Archive read_back(const std::vector<uint8_t>& bytes) {
    try {
        FSUarchive whole(bytes.data(), bytes.size(), "merged");
        return FSUbuilder::read_packed(bytes, "merged");
    } catch (const Exception&) {
        std::abort();
    }
}

bool same_items(const FSUwriter::Archive& a, const FSUwriter::Archive& b) {
    if (a.items.size() != b.items.size() || a.first_word != b.first_word) return false;
    for (size_t i = 0; i < a.items.size(); ++i) {
        const auto& x = a.items[i].images;
        const auto& y = b.items[i].images;
        if (a.items[i].name != b.items[i].name || x.size() != y.size()) return false;
        for (size_t k = 0; k < x.size(); ++k)
            if (!(x[k].packed == y[k].packed) || x[k].name != y[k].name) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ArchiveCuts files("merge_archives", 3);
    if (size < 1 || size > 12288) return 0;
    const size_t mods = 1 + data[0] % 2;
    const int prefer = (data[0] >> 1) % 3; // 0 for none
    const std::vector<std::string> paths = files.cut(data + 1, size - 1, 1 + mods);

    std::optional<FSUwriter::Archive> base;
    std::optional<MergeResult> self;
    try {
        const FSUarchive whole(paths[0]);
        base = FSUbuilder::read_packed({whole.data, whole.data_size}, "base");
        self = merge_archives(paths[0], {paths[0]}, 0);
    } catch (const Exception&) {
        if (base) std::abort(); // a base that reads must merge with itself
        return 0;
    }
    if (!self->conflicts.empty() || !self->taken.empty()) std::abort();
    if (!same_items(read_back(self->bytes()), *base)) std::abort();

    std::optional<MergeResult> merged;
    try {
        merged = merge_archives(paths[0], {paths.begin() + 1, paths.end()},
                                prefer <= int(mods) ? prefer : 0);
    } catch (const Exception&) {
        return 0; // a mod is refused
    }
    if (merged->conflicts.empty())
        read_back(merged->bytes());
    else if (!merged->bytes().empty())
        std::abort();
    return 0;
}
