/*
 * Merges by voting: each mod whose version of an item differs from the base's casts a vote, and
 * equal votes are grouped, so one distinct version is a plain change and several are a conflict
 * unless the preferred mod is among them. Base items are walked first, whole or split into name
 * and images, then the items the mods added. Both walks append to a plan of small references
 * instead of copying archives. When no conflict is left, the plan moves into shared storage from
 * which the result makes each item on demand.
 */
#include "ArchiveMerge.h"

#include "DrawnArchive.h"
#include "FSUwriter.h"
#include "ItemNames.h"
#include "ItemPairing.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace {

using Item = FSUwriter::Item;
using Image = FSUwriter::Image;

// An item as one archive holds it: sources[source].item(index); index -1 for removed.
struct Version {
    // 0 is the base and m + 1 the mod at position m of the path list, so a mod's source equals its
    // number in the messages.
    size_t source = 0;
    int32_t index = -1;
};

class Sources {
public:
    std::vector<std::unique_ptr<DrawnArchive>> all; // the base first, then the mods

    // The name and image count lookups below need an index of 0 or more: -1 for a removed item
    // would turn into a huge size_t.
    const PackedArchive& table(const Version& v) const { return all[v.source]->packed; }
    std::string_view name(const Version& v) const { return table(v).name(size_t(v.index)); }
    size_t image_count(const Version& v) const { return table(v).image_count(size_t(v.index)); }

    bool same_image(const Version& a, const Version& b, size_t k) {
        return same_drawn_image(*all[a.source], a.index, *all[b.source], b.index, k);
    }

    // Both removed, or the same item as same_drawn_item tells.
    bool same_item(const Version& a, const Version& b) {
        // Removal is settled before any drawing is compared, so an index of -1 never reaches
        // same_drawn_item.
        if ((a.index < 0) != (b.index < 0)) return false;
        if (a.index < 0) return true;
        return same_drawn_item(*all[a.source], a.index, *all[b.source], b.index);
    }
};

std::string shown(std::string_view stored, size_t width) {
    return width == 5 ? shown_item_text(stored) : shown_image_text(stored);
}

// For example {1} gives "mod 1", {1, 2} gives "mods 1 and 2" and {1, 2, 3} gives "mods 1, 2 and
// 3".
std::string mods_text(const std::vector<int>& mods) {
    std::string out = mods.size() == 1 ? "mod " : "mods ";
    for (size_t k = 0; k < mods.size(); ++k)
        out += (k == 0 ? "" : k + 1 == mods.size() ? " and " : ", ") + std::to_string(mods[k]);
    return out;
}

// What the mods did to one thing (an item, an image, a name): each changer's version, grouped
// into the distinct versions in the order of the mods.
template <class V> struct Votes {
    std::vector<std::pair<V, std::vector<int>>> versions;

    // A vote is compared with the first version of each group, and that first version is the one
    // later taken for the whole group. If mods 1 and 3 agree and mod 2 does not, the groups are
    // {1, 3} and {2}.
    template <class Equal> void add(const V& v, int mod, Equal equal) {
        for (auto& [version, mods] : versions)
            if (equal(version, v)) {
                mods.push_back(mod);
                return;
            }
        versions.push_back({v, {mod}});
    }
    std::vector<int> all_mods() const {
        std::vector<int> out;
        for (const auto& [version, mods] : versions)
            out.insert(out.end(), mods.begin(), mods.end());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The version taken: the only one, or the preferred mod's; none while in conflict.
    const V* winner(int prefer) const {
        // A single version wins whatever `prefer` says. With several, prefer 0 matches none, since
        // mods count from 1, and a preferred mod that cast no vote here settles nothing. The
        // pointer refers into `versions`, so it holds only until the next add.
        if (versions.size() == 1) return &versions[0].first;
        for (const auto& [version, mods] : versions)
            if (std::find(mods.begin(), mods.end(), prefer) != mods.end()) return &version;
        return nullptr;
    }
};

} // namespace

MergeResult merge_archives(const std::string& base_path, const std::vector<std::string>& mod_paths,
                           int prefer) {
    Sources s;
    const auto open = [](const std::string& path) {
        return std::make_unique<DrawnArchive>(path, "Cannot merge \"" + path + "\"");
    };
    s.all.push_back(open(base_path));
    std::vector<ItemPairing> pairings;
    // The base goes first into pair_items, so `partner` is indexed by base item and `paired_b` by
    // mod item; pairings[m] belongs to source m + 1.
    for (const std::string& path : mod_paths) {
        s.all.push_back(open(path));
        pairings.push_back(pair_items(s.all[0]->packed, s.all.back()->packed));
    }
    const auto same = [&s](const Version& a, const Version& b) { return s.same_item(a, b); };
    const size_t mods = mod_paths.size();

    MergeResult result;
    // The merged items, in order: each an input's item as it stands, or one made here.
    struct Taken {
        size_t source = 0;
        int32_t index = -1; // the input's item, or in `made` when source is none
    };
    constexpr size_t none = size_t(-1);
    std::vector<Taken> plan;
    std::vector<Item> made;
    // The plan entry is pushed first because made.size() is then still the index the new item will
    // get.
    const auto make = [&](Item item) {
        plan.push_back({none, int32_t(made.size())});
        made.push_back(std::move(item));
    };
    const PackedArchive& base = s.all[0]->packed;
    for (size_t i = 0; i < base.size(); ++i) {
        const Version original{0, int32_t(i)};
        const std::string who = "#" + std::to_string(i + 1) + " " + shown(base.name(i), 5);
        Votes<Version> votes;
        for (size_t m = 0; m < mods; ++m) {
            // An item without a partner in the mod becomes a version with index -1, so a removal
            // votes like any other change.
            const Version version{m + 1, pairings[m].partner[i]};
            if (s.same_item(version, original)) continue;
            votes.add(version, int(m + 1), same);
        }
        if (votes.versions.empty()) {
            plan.push_back({0, int32_t(i)});
            continue;
        }
        // Every changer keeps the item with the base's image count: merged image by image.
        bool by_image = true;
        for (const auto& [version, ms] : votes.versions)
            by_image =
                by_image && version.index >= 0 && s.image_count(version) == base.image_count(i);
        // Two differing items need not clash: if mod 1 changed only image #1 and mod 2 only image
        // #2, each image has one version and both are taken.
        if (by_image && votes.versions.size() > 1) {
            Item merged = base.item(i);
            bool conflict = false;
            // Settles one name or image. A conflict does not end the loop, so the item's remaining
            // conflicts are reported too, but the merged item is then dropped.
            const auto take = [&](const std::string& what, const auto& choice, auto apply) {
                if (choice.versions.empty()) return;
                const auto* won = choice.winner(prefer);
                if (choice.versions.size() > 1)
                    (won ? result.taken : result.conflicts)
                        .push_back(won ? what + " from mod " + std::to_string(prefer) +
                                             " (preferred; also changed by " +
                                             mods_text(choice.all_mods()) + ")"
                                       : "conflict: " + what + " changed by " +
                                             mods_text(choice.all_mods()));
                else
                    result.taken.push_back(what + " from " + mods_text(choice.versions[0].second));
                if (won)
                    apply(*won);
                else
                    conflict = true;
            };
            Votes<std::string> names;
            // The mods of one group hold equal items, so one comparison serves them all and each
            // is then counted by number.
            for (const auto& [version, ms] : votes.versions)
                if (s.name(version) != base.name(i))
                    for (int mod : ms)
                        names.add(
                            std::string(s.name(version)), mod,
                            [](const std::string& a, const std::string& b) { return a == b; });
            take(who + " stored name", names, [&](const std::string& name) { merged.name = name; });
            for (size_t k = 0; k < base.image_count(i); ++k) {
                Votes<Version> images;
                for (const auto& [version, ms] : votes.versions)
                    if (!s.same_image(version, original, k))
                        for (int mod : ms)
                            images.add(version, mod, [&s, k](const Version& a, const Version& b) {
                                return s.same_image(a, b, k);
                            });
                take(who + " image #" + std::to_string(k + 1) + " " +
                         shown(base.image_name(i, k), 3),
                     images, [&](const Version& v) {
                         // Index k exists on both sides, because by_image required every version
                         // to have the base's image count.
                         merged.images[k] = s.table(v).image(size_t(v.index), k);
                     });
            }
            if (!conflict) make(std::move(merged));
            continue;
        }
        // Here the item is taken whole: either one distinct version exists, or a removal or
        // differing image count rules out merging by image.
        const Version* won = votes.winner(prefer);
        const std::vector<int> changers = votes.all_mods();
        if (!won) {
            result.conflicts.push_back("conflict: " + who + " changed differently by " +
                                       mods_text(changers) +
                                       (by_image ? "" : " (removed, or other image counts)"));
            continue;
        }
        const std::string how =
            votes.versions.size() > 1
                ? "mod " + std::to_string(prefer) + " (preferred; also " + mods_text(changers) + ")"
                : mods_text(changers);
        // A removed item gets no plan entry, which is what leaves it out of the merged archive.
        if (won->index < 0) {
            result.taken.push_back(who + ": removed by " + how);
            continue;
        }
        result.taken.push_back(who + ": changed by " + how);
        make(keeping_base(*s.all[won->source], won->index, *s.all[0], int32_t(i)));
    }

    // Added items, in the mods' order; the k-th added item of one stored name in several mods
    // is one item.
    std::vector<Votes<Version>> added;
    // Per stored name, the added items of that name: the first, the second... of each mod.
    std::unordered_map<std::string_view, std::vector<size_t>> added_at;
    for (size_t m = 0; m < mods; ++m) {
        std::unordered_map<std::string_view, size_t> seen; // added items of a name in this mod
        const PackedArchive& mod = s.all[m + 1]->packed;
        for (size_t j = 0; j < mod.size(); ++j) {
            if (pairings[m].paired_b[j]) continue;
            const std::string_view name = mod.name(j);
            const size_t k = seen[name]++;
            std::vector<size_t>& at = added_at[name];
            // k grows by one per item of this name within a mod, so it never exceeds at.size() and
            // one new slot is enough. If mod 1 adds two items of a name and mod 2 one, mod 2's
            // joins the first slot.
            if (k == at.size()) {
                at.push_back(added.size());
                added.emplace_back();
            }
            added[at[k]].add(Version{m + 1, int32_t(j)}, int(m + 1), same);
        }
    }
    for (const Votes<Version>& votes : added) {
        // Each slot received a vote as it was made, and its votes share one stored name, so the
        // first version can name it.
        const std::string who = shown(s.name(votes.versions[0].first), 5);
        const Version* won = votes.winner(prefer);
        if (!won) {
            result.conflicts.push_back("conflict: " + who + " added differently by " +
                                       mods_text(votes.all_mods()));
            continue;
        }
        result.taken.push_back(who + ": added by " +
                               (votes.versions.size() > 1
                                    ? "mod " + std::to_string(prefer) + " (preferred; also " +
                                          mods_text(votes.all_mods()) + ")"
                                    : mods_text(votes.all_mods())));
        // An added item has no base item to keep bytes from, so it is referenced in place.
        plan.push_back({won->source, won->index});
    }
    if (!result.conflicts.empty()) return result;
    // What the writer asks for: the inputs' tables (their files shared, not copied) and the plan;
    // the readers and their decoded items go with `s`.
    struct Made {
        std::vector<PackedArchive> tables;
        std::vector<Taken> plan;
        std::vector<Item> made;
    };
    auto kept = std::make_shared<Made>();
    // The tables keep the order of the sources, so Taken::source indexes them unchanged.
    for (const auto& archive : s.all)
        kept->tables.push_back(archive->packed);
    kept->plan = std::move(plan);
    kept->made = std::move(made);
    result.merged.first_word = base.first_word();
    result.merged.count = kept->plan.size();
    // The function owns a share of `kept`, so it works after this call returns. Made items are
    // copied out, not moved, so the same n can be asked for again; n must be below the count.
    result.merged.item = [kept](size_t n) {
        const Taken& t = kept->plan[n];
        return t.source == none ? kept->made[size_t(t.index)]
                                : kept->tables[t.source].item(size_t(t.index));
    };
    return result;
}

std::vector<uint8_t> MergeResult::bytes() const {
    return conflicts.empty() ? FSUwriter::made_archive_bytes(merged) : std::vector<uint8_t>();
}
