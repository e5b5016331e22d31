/*
 * Merges by votes: the base and each mod are read into packed items, each mod's items are paired
 * with the base's by stored name, and every version that differs from the base is collected with
 * the numbers of the mods that hold it. One distinct version is taken as it is, several need the
 * preferred mod or become a conflict. Base items are settled first, image by image where the
 * counts allow it, and unpaired mod items are appended after them. Both passes fill the same
 * result and output archive, which is turned into bytes only at the end.
 */
#include "ArchiveMerge.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "FSUbuilder.h"
#include "FSUwriter.h"
#include "Text.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

using Item = FSUwriter::Item;

FSUwriter::Archive read(const std::string& path) {
    const FSUarchive fsu(path); // its messages name the file
    return FSUbuilder::read_packed({fsu.data, fsu.data_size}, "Cannot merge \"" + path + "\"");
}

std::string shown(const std::string& stored, size_t width) {
    // The text ends at the first NUL, at the width or, for item names (width 5), at the first
    // underscore, whichever comes first; npos is the largest value, so a character not found never
    // wins. "TANK_" at width 5 gives "TANK", while an underscore in an image name (width 3) stays.
    const size_t end =
        std::min({stored.find('\0'), width == 5 ? stored.find('_') : stored.npos, width});
    return narrow(widen(stored.substr(0, end)));
}

// Images are compared by position, so the same images in another order count as a change.
bool same_images(const Item& a, const Item& b) {
    if (a.images.size() != b.images.size()) return false;
    for (size_t k = 0; k < a.images.size(); ++k)
        if (a.images[k].packed != b.images[k].packed || a.images[k].name != b.images[k].name)
            return false;
    return true;
}

// For every item of `base`, the index of its partner in `other` (the k-th of a stored name with
// the k-th), or -1; and which items of `other` have none.
struct Matching {
    std::vector<int32_t> partner;
    std::vector<bool> matched;
};

// Pairing goes by stored name alone, so an item that a mod renamed has no partner here: the merge
// sees the old name removed and the new one added.
Matching match(const FSUwriter::Archive& base, const FSUwriter::Archive& other) {
    std::map<std::string, std::vector<int32_t>> by_name;
    for (size_t j = 0; j < other.items.size(); ++j)
        by_name[other.items[j].name].push_back(int32_t(j));
    std::map<std::string, size_t> taken;
    Matching m{std::vector<int32_t>(base.items.size(), -1),
               std::vector<bool>(other.items.size(), false)};
    for (size_t i = 0; i < base.items.size(); ++i) {
        const auto found = by_name.find(base.items[i].name);
        // Counts how many items of this name in `other` are already paired. With three base items
        // of one name and two in `other`, the first two pair up in order and the third keeps -1.
        size_t& next = taken[base.items[i].name];
        if (found == by_name.end() || next >= found->second.size()) continue;
        m.partner[i] = found->second[next++];
        m.matched[size_t(m.partner[i])] = true;
    }
    return m;
}

std::string mods_text(const std::vector<int>& mods) {
    // Gives "mod 2" for one number and "mods 1, 2 and 3" for three.
    std::string out = mods.size() == 1 ? "mod " : "mods ";
    for (size_t k = 0; k < mods.size(); ++k)
        out += (k == 0 ? "" : k + 1 == mods.size() ? " and " : ", ") + std::to_string(mods[k]);
    return out;
}

// What the mods did to one thing (an item or an image): each changer's version, grouped into
// the distinct versions in the order of the mods.
template <class Version> struct Votes {
    std::vector<std::pair<Version, std::vector<int>>> versions;

    void add(const Version& v, int mod, bool (*equal)(const Version&, const Version&)) {
        // Equal versions share one entry, so the number of entries, not of mods, tells whether the
        // mods disagree.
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
        // Grouping by version can break the numeric order: versions held by mods {1, 3} and {2}
        // are joined as 1, 3, 2 and sorted to 1, 2, 3.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The version taken: the only one, or the preferred mod's; none while in conflict.
    const Version* winner(int prefer) const {
        if (versions.size() == 1) return &versions[0].first;
        for (const auto& [version, mods] : versions)
            if (std::find(mods.begin(), mods.end(), prefer) != mods.end()) return &version;
        return nullptr;
    }
};

using ItemVersion = std::optional<Item>; // none: removed

bool same_item_version(const ItemVersion& a, const ItemVersion& b) {
    // Two removals are equal. The has_value test comes first, so *b is read only when both sides
    // hold an item.
    return a.has_value() == b.has_value() && (!a || same_images(*a, *b));
}

bool same_image(const FSUwriter::Image& a, const FSUwriter::Image& b) {
    return a.packed == b.packed && a.name == b.name;
}

} // namespace

MergeResult merge_archives(const std::string& base_path, const std::vector<std::string>& mod_paths,
                           int prefer) {
    const FSUwriter::Archive base = read(base_path);
    std::vector<FSUwriter::Archive> mods;
    std::vector<Matching> matchings;
    for (const std::string& path : mod_paths) {
        mods.push_back(read(path));
        // Matchings run parallel to `mods`; the number shown to the user is this position plus
        // one.
        matchings.push_back(match(base, mods.back()));
    }

    MergeResult result;
    FSUwriter::Archive out;
    // The first word is the base's, whatever the mods hold there.
    out.first_word = base.first_word;
    for (size_t i = 0; i < base.items.size(); ++i) {
        const Item& original = base.items[i];
        const std::string who = "#" + std::to_string(i + 1) + " " + shown(original.name, 5);
        Votes<ItemVersion> votes;
        for (size_t m = 0; m < mods.size(); ++m) {
            const int32_t j = matchings[m].partner[i];
            const ItemVersion version =
                j < 0 ? ItemVersion() : ItemVersion(mods[m].items[size_t(j)]);
            // An unchanged item casts no vote, but a missing one does: the empty version stands
            // for a removal and competes with the changes of other mods.
            if (version && same_images(*version, original)) continue;
            votes.add(version, int(m + 1), same_item_version);
        }
        if (votes.versions.empty()) {
            out.items.push_back(original);
            continue;
        }
        // Every changer keeps the item with the base's image count: merged image by image.
        bool by_image = true;
        // A removal or another image count in any version rules out merging by image, because
        // image k would then have no sure counterpart in each version.
        for (const auto& [version, ms] : votes.versions)
            by_image = by_image && version && version->images.size() == original.images.size();
        if (by_image && votes.versions.size() > 1) {
            // Starting from the base's item keeps its images wherever no mod changed them. If mod
            // 1 changes only image #3 and mod 2 only image #5, the item gets both changes without
            // a conflict, though the two whole items differ.
            Item merged = original;
            bool conflict = false;
            for (size_t k = 0; k < original.images.size(); ++k) {
                Votes<FSUwriter::Image> image_votes;
                for (const auto& [version, ms] : votes.versions)
                    if (!same_image(version->images[k], original.images[k]))
                        for (int mod : ms)
                            image_votes.add(version->images[k], mod, same_image);
                if (image_votes.versions.empty()) continue;
                const std::string what = who + " image #" + std::to_string(k + 1) + " " +
                                         shown(original.images[k].name, 3);
                const FSUwriter::Image* won = image_votes.winner(prefer);
                if (image_votes.versions.size() > 1)
                    (won ? result.taken : result.conflicts)
                        .push_back(won ? what + " from mod " + std::to_string(prefer) +
                                             " (preferred; also changed by " +
                                             mods_text(image_votes.all_mods()) + ")"
                                       : "conflict: " + what + " changed by " +
                                             mods_text(image_votes.all_mods()));
                else
                    result.taken.push_back(what + " from " +
                                           mods_text(image_votes.versions[0].second));
                if (won)
                    merged.images[k] = *won;
                else
                    conflict = true;
            }
            // An item in conflict is left out of `out`, which does no harm since no bytes are made
            // while a conflict remains. The loop over its images still runs to the end, so every
            // conflict gets its line.
            if (!conflict) out.items.push_back(merged);
            continue;
        }
        // Reached with one version, or with several that cannot be merged image by image; here the
        // item is taken or dropped whole.
        const ItemVersion* won = votes.winner(prefer);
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
        // `won` points to an optional: a null pointer was a conflict, while an empty optional is a
        // removal that won, so nothing is appended.
        if (!*won) {
            result.taken.push_back(who + ": removed by " + how);
            continue;
        }
        result.taken.push_back(who + ": changed by " + how);
        out.items.push_back(**won);
    }

    // Added items, in the mods' order; one name added by several mods is one item.
    std::vector<std::pair<std::string, Votes<ItemVersion>>> added;
    for (size_t m = 0; m < mods.size(); ++m) {
        std::map<std::string, size_t> seen; // the k-th added item of a name in this mod
        for (size_t j = 0; j < mods[m].items.size(); ++j) {
            if (matchings[m].matched[j]) continue;
            const Item& item = mods[m].items[j];
            // The running number keeps several added items of one name in a mod apart: the first
            // gets key "name#0", the second "name#1", and each competes only with the same key of
            // other mods.
            const std::string key = item.name + "#" + std::to_string(seen[item.name]++);
            auto at = std::find_if(added.begin(), added.end(),
                                   [&](const auto& entry) { return entry.first == key; });
            if (at == added.end()) {
                added.push_back({key, {}});
                // push_back may move the elements, so the iterator is taken anew.
                at = added.end() - 1;
            }
            at->second.add(ItemVersion(item), int(m + 1), same_item_version);
        }
    }
    for (const auto& [key, votes] : added) {
        // Each entry was made with a vote that holds an item, so the first version exists and is
        // never a removal.
        const std::string who = shown(votes.versions[0].first->name, 5);
        const ItemVersion* won = votes.winner(prefer);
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
        out.items.push_back(**won);
    }
    // One conflict anywhere, in a base item or an added one, leaves `bytes` empty.
    if (result.conflicts.empty()) result.bytes = FSUwriter::archive_bytes(out);
    return result;
}
