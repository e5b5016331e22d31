// ArchivePatch: making a patch from the diff's pairing, and applying one item by item.
#include "ArchivePatch.h"

#include "ArchiveDiff.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "FSUbuilder.h"
#include "Text.h"

#include <algorithm>
#include <map>

namespace {

using Item = FSUwriter::Item;

FSUwriter::Archive read(const std::string& path) {
    const FSUarchive fsu(path); // its messages name the file
    return FSUbuilder::read_packed({fsu.data, fsu.data_size},
                                   "Cannot make a patch of \"" + path + "\"");
}

bool same_item(const Item& a, const Item& b) {
    if (a.name != b.name || a.images.size() != b.images.size()) return false;
    for (size_t k = 0; k < a.images.size(); ++k)
        if (a.images[k].packed != b.images[k].packed || a.images[k].name != b.images[k].name)
            return false;
    return true;
}

std::string shown(const std::string& stored) {
    const size_t end = std::min({stored.find('\0'), stored.find('_'), stored.size()});
    return narrow(widen(stored.substr(0, end)));
}

// For each of `names` the index of its partner among `items` (the k-th of a stored name with the
// k-th), or -1; the stored 5 bytes decide, as the diff pairs items.
std::vector<int32_t> pair_by_name(const std::vector<std::string>& names,
                                  const std::vector<Item>& items, std::vector<bool>& paired) {
    std::map<std::string, std::vector<int32_t>> by_name;
    for (size_t j = 0; j < items.size(); ++j)
        by_name[items[j].name].push_back(int32_t(j));
    std::map<std::string, size_t> taken;
    std::vector<int32_t> partner(names.size(), -1);
    paired.assign(items.size(), false);
    for (size_t i = 0; i < names.size(); ++i) {
        const auto found = by_name.find(names[i]);
        size_t& next = taken[names[i]];
        if (found == by_name.end() || next >= found->second.size()) continue;
        partner[i] = found->second[next++];
        paired[size_t(partner[i])] = true;
    }
    return partner;
}

} // namespace

Patch make_patch(const std::string& base_path, const std::string& mod_path) {
    const ArchiveDiff diff = diff_archives(base_path, mod_path);
    const FSUwriter::Archive base = read(base_path), mod = read(mod_path);
    Patch patch;
    patch.first_word = mod.first_word;
    std::vector<int32_t> base_of(mod.items.size(), -1);
    for (size_t i = 0; i < base.items.size(); ++i) {
        patch.base_names.push_back(base.items[i].name);
        const int32_t j = i < diff.partners.size() ? diff.partners[i] : -1;
        if (j >= 0 && size_t(j) < mod.items.size())
            base_of[size_t(j)] = int32_t(i);
        else
            patch.removals.push_back({uint32_t(i), patch_item_hash(base.items[i])});
    }
    for (size_t j = 0; j < mod.items.size(); ++j) {
        const int32_t i = base_of[j];
        PatchStep step;
        if (i < 0) {
            step.kind = PatchStep::add;
            step.item = mod.items[j];
        } else if (same_item(base.items[size_t(i)], mod.items[j])) {
            PatchStep* last = patch.steps.empty() ? nullptr : &patch.steps.back();
            if (last != nullptr && last->kind == PatchStep::keep &&
                last->base + last->count == uint32_t(i)) {
                ++last->count;
                continue;
            }
            step.base = uint32_t(i);
            step.count = 1;
        } else {
            step.kind = PatchStep::change;
            step.base = uint32_t(i);
            step.base_hash = patch_item_hash(base.items[size_t(i)]);
            step.item = mod.items[j];
        }
        patch.steps.push_back(std::move(step));
    }
    return patch;
}

PatchResult apply_patch(std::span<const uint8_t> bytes, const std::string& name, const Patch& patch,
                        bool force_items) {
    const FSUwriter::Archive archive =
        FSUbuilder::read_packed(bytes, "Cannot apply the patch to \"" + name + "\"");
    std::vector<bool> paired;
    const std::vector<int32_t> partner = pair_by_name(patch.base_names, archive.items, paired);
    const auto who = [&](uint32_t base) {
        return "#" + std::to_string(base + 1) + " " + shown(patch.base_names[base]);
    };

    PatchResult result;
    const auto conflict = [&](const std::string& text) {
        result.conflicts.push_back("conflict: " + text);
    };
    // The archive's own added items, by the k-th of each name, as the patch's are matched.
    std::map<std::string, std::vector<int32_t>> own_added;
    for (size_t a = 0; a < archive.items.size(); ++a)
        if (!paired[a]) own_added[archive.items[a].name].push_back(int32_t(a));
    std::vector<bool> consumed(archive.items.size(), false);
    std::map<std::string, size_t> added_seen;

    std::vector<Item> out;
    size_t own_at = 0; // where the archive's own added items go: after the last of BASE's
    for (const PatchStep& step : patch.steps) {
        switch (step.kind) {
        case PatchStep::keep:
            for (uint32_t i = step.base; i < step.base + step.count; ++i)
                if (partner[i] >= 0) out.push_back(archive.items[size_t(partner[i])]);
            own_at = out.size();
            break;
        case PatchStep::change: {
            const int32_t a = partner[step.base];
            const std::string what = who(step.base);
            if (a < 0) {
                // Renamed as the patch renames it: an item the archive added holds it already.
                const auto own = own_added.find(step.item.name);
                int32_t already = -1;
                if (own != own_added.end())
                    for (int32_t o : own->second)
                        if (!consumed[size_t(o)] && same_item(archive.items[size_t(o)], step.item))
                            already = o;
                if (already >= 0) {
                    consumed[size_t(already)] = true;
                    result.taken.push_back(what + ": already as the patch makes it");
                    out.push_back(step.item);
                } else {
                    conflict(what + " changed by the patch, removed in the archive");
                    if (force_items) out.push_back(step.item);
                }
            } else if (same_item(archive.items[size_t(a)], step.item)) {
                result.taken.push_back(what + ": already as the patch makes it");
                out.push_back(step.item);
            } else if (patch_item_hash(archive.items[size_t(a)]) == step.base_hash) {
                result.taken.push_back(what + ": changed by the patch");
                out.push_back(step.item);
            } else {
                conflict(what + " changed by the patch and otherwise in the archive");
                out.push_back(force_items ? step.item : archive.items[size_t(a)]);
            }
            own_at = out.size();
            break;
        }
        case PatchStep::add: {
            const size_t k = added_seen[step.item.name]++;
            const auto own = own_added.find(step.item.name);
            const std::string what = shown(step.item.name);
            if (own != own_added.end() && k < own->second.size()) {
                const int32_t a = own->second[k];
                consumed[size_t(a)] = true;
                if (same_item(archive.items[size_t(a)], step.item)) {
                    result.taken.push_back(what + ": already added as the patch adds it");
                } else {
                    conflict(what + " added by the patch and differently in the archive");
                }
                out.push_back(force_items ? step.item : archive.items[size_t(a)]);
            } else {
                result.taken.push_back(what + ": added by the patch");
                out.push_back(step.item);
            }
            break;
        }
        }
    }
    for (const PatchRemoval& removal : patch.removals) {
        const int32_t a = partner[removal.base];
        const std::string what = who(removal.base);
        if (a < 0)
            result.taken.push_back(what + ": already removed");
        else if (patch_item_hash(archive.items[size_t(a)]) == removal.base_hash)
            result.taken.push_back(what + ": removed by the patch");
        else
            conflict(what + " removed by the patch, changed in the archive");
    }
    std::vector<Item> own;
    for (size_t a = 0; a < archive.items.size(); ++a)
        if (!paired[a] && !consumed[a]) own.push_back(archive.items[a]);
    out.insert(out.begin() + ptrdiff_t(own_at), own.begin(), own.end());

    if (!result.conflicts.empty() && !force_items) return result;
    if (force_items)
        for (std::string& line : result.conflicts)
            result.taken.push_back(line.substr(10) + " (the patch's item taken: --force-item)");
    if (force_items) result.conflicts.clear();
    result.bytes = FSUwriter::archive_bytes({patch.first_word, out, {}});
    return result;
}

std::string conflicts_message(const PatchResult& result) {
    std::string text = "The mod does not apply to this archive; nothing was written.\n";
    for (size_t i = 0; i < result.conflicts.size() && i < 10; ++i)
        text += "\n" + result.conflicts[i];
    if (result.conflicts.size() > 10)
        text += "\n... and " + std::to_string(result.conflicts.size() - 10) + " more";
    return text;
}
