// ArchivePatch: making a patch from the merge's pairing and rules, and applying one item by
// item. What an item draws decides whether it is still as in BASE (DrawnArchive).
#include "ArchivePatch.h"

#include "DrawnArchive.h"
#include "ItemNames.h"
#include "ItemPairing.h"

#include <map>
#include <memory>

namespace {

using Item = FSUwriter::Item;

// The patch's changed and added items as an archive of their own, read only when an item of
// the archive the patch is applied to must be compared with one of them.
class PatchItems {
public:
    // Numbers the non-keep steps in patch order, with -1 for a keep: keep, change, keep, add gives
    // -1, 0, -1, 1. drawn() collects the items in the same order, so these numbers index its
    // archive.
    PatchItems(const Patch& patch, const std::string& name) : patch_(patch), name_(name) {
        int32_t next = 0;
        for (const PatchStep& s : patch.steps)
            at_.push_back(s.kind == PatchStep::keep ? -1 : next++);
    }

    // The index of `step` (one of the patch's changed or added items) among them.
    int32_t index(const PatchStep& step) const { return at_[size_t(&step - patch_.steps.data())]; }

    // Packs and reads the items on the first call and hands out the same archive afterwards, so a
    // patch whose items all apply by hash alone never pays for it.
    DrawnArchive& drawn() {
        if (!drawn_) {
            FSUwriter::Archive items;
            for (const PatchStep& s : patch_.steps)
                if (s.kind != PatchStep::keep) items.items.push_back(s.item);
            drawn_ = std::make_unique<DrawnArchive>(FSUwriter::archive_bytes(items), "patch",
                                                    "Cannot apply the patch's items to \"" + name_ +
                                                        "\"");
        }
        return *drawn_;
    }

private:
    // Both are references: the patch and the name must outlive this object, and index() takes only
    // a step that lies inside this very patch, as it works from the step's address.
    const Patch& patch_;
    const std::string& name_;
    std::vector<int32_t> at_;
    std::unique_ptr<DrawnArchive> drawn_;
};

} // namespace

// Walks BASE once for the keys and removals, then MOD once for the steps, so the steps stand in
// MOD's order and the removals in BASE's.
Patch make_patch(const std::string& base_path, const std::string& mod_path) {
    DrawnArchive base(base_path, "Cannot make a patch of \"" + base_path + "\"");
    DrawnArchive mod(mod_path, "Cannot make a patch of \"" + mod_path + "\"");
    const ItemPairing pairing = pair_items(base.packed, mod.packed);
    Patch patch;
    patch.first_word = mod.packed.first_word();
    // The pairing turned round, from MOD's index to BASE's: partner[2] == 0 becomes base_of[0] ==
    // 2. What stays -1 has no partner and is an added item.
    std::vector<int32_t> base_of(mod.packed.size(), -1);
    for (size_t i = 0; i < base.packed.size(); ++i) {
        // Every BASE item leaves its key, removed ones too, because steps and removals name items
        // by their index in this list and apply_patch pairs an archive with it.
        patch.base.push_back(pairing_key(base.packed, i));
        const int32_t j = pairing.partner[i];
        if (j >= 0)
            base_of[size_t(j)] = int32_t(i);
        else
            patch.removals.push_back({uint32_t(i), item_drawing_hash(base, int32_t(i))});
    }
    for (size_t j = 0; j < mod.packed.size(); ++j) {
        const int32_t i = base_of[j];
        PatchStep step;
        if (i < 0) {
            step.kind = PatchStep::add;
            step.item = mod.item(int32_t(j));
        } else if (same_drawn_item(base, i, mod, int32_t(j))) {
            // Lengthens the last keep run when this item follows on in BASE: items 4, 5, 6 in a
            // row become one step with base 4 and count 3. If 8 comes next, 4 + 3 is not 8 and a
            // new run starts. The kind is not set here, so a new PatchStep has to start out as
            // keep.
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
            // The hash stands in for BASE's item, which the patch does not carry; apply_patch
            // compares the archive's item with it to see whether it is still as in BASE.
            step.base_hash = item_drawing_hash(base, i);
            step.item = keeping_base(mod, int32_t(j), base, i);
        }
        patch.steps.push_back(std::move(step));
    }
    return patch;
}

// Pairs the archive with the patch's BASE keys, builds the new item list step by step, judges the
// removals, then puts in the archive's own added items. Conflicts are gathered all the way through
// rather than stopping at the first, so the caller can show them together.
PatchResult apply_patch(std::span<const uint8_t> bytes, const std::string& name, const Patch& patch,
                        bool force_items) {
    DrawnArchive drawn(bytes, name, "Cannot apply the patch to \"" + name + "\"");
    const PackedArchive& archive = drawn.packed;
    PatchItems theirs(patch, name);
    const ItemPairing pairing = pair_items(patch.base, archive);
    // Indexed by BASE item and giving the archive's index, or -1 where the archive no longer has
    // it; `paired` is indexed by the archive's items instead.
    const std::vector<int32_t>& partner = pairing.partner;
    const std::vector<bool>& paired = pairing.paired_b;
    const auto who = [&](uint32_t base) {
        return "#" + std::to_string(base + 1) + " " + shown_item_text(patch.base[base].name);
    };
    // Whether item `a` of the archive is the same as `step`'s.
    const auto same_as = [&](int32_t a, const PatchStep& step) {
        return same_drawn_item(drawn, a, theirs.drawn(), theirs.index(step));
    };

    PatchResult result;
    // The prefix is ten characters long, and the forced branch at the end cuts off exactly that
    // many; change both together.
    const auto conflict = [&](const std::string& text) {
        result.conflicts.push_back("conflict: " + text);
    };
    // The archive's own added items, by the k-th of each name, as the patch's are matched.
    std::map<std::string, std::vector<int32_t>> own_added;
    for (size_t a = 0; a < archive.size(); ++a)
        if (!paired[a]) own_added[std::string(archive.name(a))].push_back(int32_t(a));
    // Marks the archive's added items that a step has already dealt with, so that they are not put
    // in a second time with the rest of its own.
    std::vector<bool> consumed(archive.size(), false);
    std::map<std::string, size_t> added_seen;

    std::vector<Item> out;
    size_t own_at = 0; // where the archive's own added items go: after the last of BASE's
    for (const PatchStep& step : patch.steps) {
        switch (step.kind) {
        case PatchStep::keep:
            // An item the patch leaves alone but the archive removed stays removed, without a
            // conflict.
            for (uint32_t i = step.base; i < step.base + step.count; ++i)
                if (partner[i] >= 0) out.push_back(archive.item(size_t(partner[i])));
            // Only keep and change steps move this place. After three kept items and one added by
            // the patch it is still 3, so the archive's own items land before the patch's trailing
            // ones.
            own_at = out.size();
            break;
        case PatchStep::change: {
            const int32_t a = partner[step.base];
            const std::string what = who(step.base);
            if (a < 0) {
                // Renamed as the patch renames it: an item the archive added holds it already.
                const auto own = own_added.find(step.item.name);
                // Looks through the archive's added items of the patch's new name for one that
                // draws the same; if several do, the last is used.
                int32_t already = -1;
                if (own != own_added.end())
                    for (int32_t o : own->second)
                        if (!consumed[size_t(o)] && same_as(o, step)) already = o;
                if (already >= 0) {
                    consumed[size_t(already)] = true;
                    result.taken.push_back(what + ": already as the patch makes it");
                    out.push_back(step.item);
                } else {
                    conflict(what + " changed by the patch, removed in the archive");
                    // Without force the item is left out, but then the conflict keeps the list
                    // from being written at all.
                    if (force_items) out.push_back(step.item);
                }
            } else if (item_drawing_hash(drawn, a) == step.base_hash) {
                // The archive's item still draws as BASE's did, so the change is taken. This test
                // comes before same_as because it does not need the patch's items drawn.
                result.taken.push_back(what + ": changed by the patch");
                out.push_back(step.item);
            } else if (same_as(a, step)) {
                result.taken.push_back(what + ": already as the patch makes it");
                out.push_back(step.item);
            } else {
                conflict(what + " changed by the patch and otherwise in the archive");
                out.push_back(force_items ? step.item : archive.item(size_t(a)));
            }
            own_at = out.size();
            break;
        }
        case PatchStep::add: {
            // Counts the patch's additions per name, so that its second item of one name is
            // compared with the archive's second added item of that name, not with the first
            // again.
            const size_t k = added_seen[step.item.name]++;
            const auto own = own_added.find(step.item.name);
            const std::string what = shown_item_text(step.item.name);
            if (own != own_added.end() && k < own->second.size()) {
                const int32_t a = own->second[k];
                consumed[size_t(a)] = true;
                if (same_as(a, step)) {
                    result.taken.push_back(what + ": already added as the patch adds it");
                } else {
                    conflict(what + " added by the patch and differently in the archive");
                }
                // Where both sides draw the same, the archive's own item stays with its packing,
                // unless the patch's items are forced.
                out.push_back(force_items ? step.item : archive.item(size_t(a)));
            } else {
                result.taken.push_back(what + ": added by the patch");
                out.push_back(step.item);
            }
            break;
        }
        }
    }
    // Nothing is taken out of the list here: no step names a removed item, so it was never put in.
    // This loop only reports, and under force a changed item is gone as well.
    for (const PatchRemoval& removal : patch.removals) {
        const int32_t a = partner[removal.base];
        const std::string what = who(removal.base);
        if (a < 0)
            result.taken.push_back(what + ": already removed");
        else if (item_drawing_hash(drawn, a) == removal.base_hash)
            result.taken.push_back(what + ": removed by the patch");
        else
            conflict(what + " removed by the patch, changed in the archive");
    }
    std::vector<Item> own;
    for (size_t a = 0; a < archive.size(); ++a)
        if (!paired[a] && !consumed[a]) own.push_back(archive.item(a));
    // Inserted in one piece and in archive order. With five items in the list and a place of 3,
    // two own items become the fourth and fifth.
    out.insert(out.begin() + ptrdiff_t(own_at), own.begin(), own.end());

    // Leaves `bytes` empty, which tells the caller that there is no archive to write; the lines
    // already taken stay in the result.
    if (!result.conflicts.empty() && !force_items) return result;
    if (force_items)
        for (std::string& line : result.conflicts)
            result.taken.push_back(line.substr(10) + " (the patch's item taken: --force-item)");
    // Cleared once the lines have moved to `taken`, so a forced result does not look like a
    // refused one.
    if (force_items) result.conflicts.clear();
    // The first word comes from the patch, and so from MOD, whatever the archive had.
    result.bytes = FSUwriter::archive_bytes({patch.first_word, out, {}});
    return result;
}

std::string conflicts_message(const PatchResult& result) {
    std::string text = "The mod does not apply to this archive; nothing was written.\n";
    for (size_t i = 0; i < result.conflicts.size() && i < 10; ++i)
        text += "\n" + result.conflicts[i];
    // Twelve conflicts give ten lines and "... and 2 more"; exactly ten give no such line.
    if (result.conflicts.size() > 10)
        text += "\n... and " + std::to_string(result.conflicts.size() - 10) + " more";
    return text;
}
