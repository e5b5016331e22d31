// The view state on random sequences of changes on random archives, against a plain model of
// the browsing rules written here; the notifications counted and their parts compared.
#include "ViewState.h"

#include "Captions.h"
#include "Exception.h"
#include "ViewStateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// What the model knows of an archive's items: as a decode gives them.
struct ItemFacts {
    // False when loading the item returned an error; the grouping and the names are then empty and
    // decode() reads neither.
    bool decodes;
    Grouping g;
    std::vector<std::string> names;
};

// Loads every item of the file in turn in a session of its own, so the facts come from the decoder
// without touching the session or view state under test.
std::vector<ItemFacts> facts_of(const std::string& path) {
    Session probe;
    probe.open_archive(path);
    std::vector<ItemFacts> facts;
    for (int32_t i = 0; i < probe.archive()->item_count; ++i) {
        if (probe.load_item(i) != 0) {
            facts.push_back({false, {}, {}});
            // A failed load drops the archive from the session, so it is opened again before the
            // loop condition reads its item count and the next item is loaded.
            probe.open_archive(path);
            continue;
        }
        // The names are copied out here because the next load puts another item's images in their
        // place.
        std::vector<std::string> names;
        for (int32_t k = 0; k < probe.archive()->image_count; ++k)
            names.emplace_back(probe.archive()->images[k].name);
        facts.push_back({true, probe.grouping(), names});
    }
    return facts;
}

// The browsing rules as the classic window's handlers state them, with the view state's own:
// what an archive that is gone took with it, texts that go with what they tell of.
struct Model {
    // A status text with the parts whose change takes it away. With about at 0 no change does,
    // which is also the state of an empty text.
    struct Text {
        std::string text;
        Parts about = 0;
    };
    // Archives by path: their items, or none for a file that does not open, and then why.
    std::function<std::optional<std::vector<ItemFacts>>(const std::string&)> archives;
    // Asked only for a path that archives() answered with nothing, and gives the text that failure
    // must then show.
    std::function<std::string(const std::string&)> refusal;

    std::string path;
    bool open = false;
    std::vector<ItemFacts> items;
    // An item of -1 means none is loaded, and a chosen of -1 means the bars decide the image. The
    // maxima of 10 are the ranges of bars without an item, the same that set_ranges() gives back
    // after a drop.
    int32_t item = -1, group = 0, lev1 = 0, lev2 = 0, lev1_max = 10, lev2_max = 10, chosen = -1;
    int32_t gamma = DisplaySettings::default_gamma_position, zoom = 0, background = 144,
            shadow = 136;
    // Counts loads rather than naming a palette, so loading the same file twice still differs from
    // the copy taken before the step and is told as a change.
    int palette = 0; // palettes built or failed
    bool has_palette = true;
    ViewState::View view;
    ViewState::Comparison comparison;
    std::string image_text;
    Text message, line, pixel, failure;
    // Which of message, line, pixel and failure the change set: it does not take them away.
    bool fresh[4] = {};

    // The pointer goes into items, so it holds only until items is cleared or replaced. Any item
    // that is not -1 must be a valid index there.
    const ItemFacts* loaded() const { return item >= 0 ? &items[size_t(item)] : nullptr; }
    int32_t count() const { return loaded() ? int32_t(loaded()->names.size()) : 0; }
    bool has_stand() const { return loaded() && loaded()->g.has_stand; }
    // True when standing images are all the item has: no frames and no azimuths. decode() then
    // starts in group 1 and the group box is disabled.
    bool only_standing() const {
        return has_stand() && loaded()->g.frame_count == 0 && loaded()->g.azimuth_count == 0;
    }
    // Without an item the box takes a choice; with one it does so only if there are both standing
    // and other images to choose between.
    bool group_enabled() const { return !loaded() || (has_stand() && !only_standing()); }
    bool standing() const { return has_stand() && group != 0; }
    // Puts both bars back to 0, forgets an image shown alone and derives the maxima from item and
    // group, so both must be set before the call. With 3 azimuths, 2 frames and 2 standing images,
    // group 0 gives maxima 2 and 1, group 1 gives 1 and 0.
    void set_ranges() {
        lev1 = lev2 = 0;
        chosen = -1;
        if (!loaded()) {
            lev1_max = lev2_max = 10;
            return;
        }
        const Grouping& g = loaded()->g;
        if (standing()) {
            lev1_max = std::max(g.stand_count - 1, 0);
            lev2_max = 0;
        } else {
            lev1_max = std::max(g.azimuth_count - 1, 0);
            // The second bar runs over slopes only when the item has neither standing images nor
            // frames. Counts of 0 give a maximum of 0, not -1, so clamping to the range stays
            // valid.
            const int32_t second = g.has_stand || g.frame_count ? g.frame_count : g.slope_count;
            lev2_max = std::max(second - 1, 0);
        }
    }
    // The image at the bars' positions, or -1 if the item has none there; an item must be loaded.
    // With 3 azimuths, lev1 at 2 and lev2 at 1 give 1 * 3 + 2 = 5. In the standing group the count
    // starts at stand_first instead. The sum is made in 64 bits so that it cannot overflow before
    // it is checked.
    int32_t bars_image() const {
        const Grouping& g = loaded()->g;
        const int64_t index = standing() ? g.stand_first + int64_t(lev2) * g.stand_count + lev1
                                         : int64_t(lev2) * g.azimuth_count + lev1;
        return index >= 0 && index < count() ? int32_t(index) : -1;
    }
    // An image shown alone comes before the bars. The count is tested first because bars_image()
    // needs a loaded item.
    int32_t image() const {
        if (count() == 0) return -1;
        return chosen >= 0 ? chosen : bars_image();
    }
    bool can_play() const { return count() > 0 && lev2_max > 0; }

    // Forgets the archive with all that hangs on it, comparison included, but leaves display, view
    // and texts to settle(). The item must be -1 before set_ranges(), which would otherwise look
    // into the list just cleared.
    void drop() {
        open = false;
        path.clear();
        items.clear();
        item = -1;
        group = 0;
        set_ranges();
        comparison = {};
    }
    // Parts forced by the change beyond what differs.
    Parts forced = 0;
    // Loads an item whose index the caller has checked. A failure loses the whole archive, not
    // just the item, and marks its reason fresh, since the archive part changes in the same step
    // and would take the text away. On success the item is set before the group, because
    // only_standing() asks the loaded item.
    bool decode(int32_t index) {
        if (!items[size_t(index)].decodes) {
            drop();
            failure = {load_item_failed, part::archive};
            fresh[3] = true;
            return false;
        }
        item = index;
        group = only_standing() ? 1 : 0;
        set_ranges();
        return true;
    }
    void open_archive(const std::string& p) {
        // Forced because opening the archive already open can leave all fields equal, and it is
        // still told as a change.
        forced = part::archive | part::item | part::image;
        // The old archive goes before the new one is tried, so a refused file leaves nothing open.
        drop();
        const auto found = archives(p);
        if (!found) {
            failure = {refusal(p), part::archive};
            fresh[3] = true;
            return;
        }
        open = true;
        path = p;
        items = *found;
        // An archive of no items stays open with no item loaded.
        if (!items.empty()) decode(0);
    }
    void close_archive() {
        if (!open) return;
        forced = part::archive | part::item | part::image;
        drop();
    }
    // An index out of range changes nothing. A valid one names item and image even if it is the
    // item already shown. After a failed decode the archive part is forced too, which is what
    // makes settle() clear the image text.
    void select_item(int32_t index) {
        if (!open || index < 0 || index >= int32_t(items.size())) return;
        forced = part::item | part::image;
        if (!decode(index)) forced |= part::archive;
    }
    // Any value but 0 counts as the standing group. Choosing the same group again still puts the
    // bars back to 0; without an item only the choice is kept.
    void set_group(int32_t g) {
        if (!group_enabled()) return;
        group = g == 0 ? 0 : 1;
        if (loaded()) set_ranges();
    }
    // The position is clamped before it is compared, so 11 on a bar standing at its maximum of 1
    // is no change, and an image shown alone then stays. A real move gives the image back to the
    // bars.
    void set_bar(int32_t& bar, int32_t max, int32_t position) {
        position = std::clamp(position, 0, max);
        if (position == bar) return;
        bar = position;
        chosen = -1;
    }
    // The first position, walking every group the box offers and every position of its bars.
    void show_image(int32_t index) {
        if (index < 0 || index >= count()) return;
        const Grouping& g = loaded()->g;
        std::vector<int32_t> groups = {0};
        if (has_stand()) groups = only_standing() ? std::vector<int32_t>{1} : std::vector{0, 1};
        // The group is changed while searching, because standing() and bars_image() read it. It is
        // put back if no position is found.
        const int32_t was = group;
        for (int32_t choice : groups) {
            group = choice;
            const int32_t az_max = standing() ? std::max(g.stand_count - 1, 0)
                                              : std::max(g.azimuth_count - 1, 0);
            const int32_t second = g.has_stand || g.frame_count ? g.frame_count : g.slope_count;
            const int32_t l2_max = standing() ? 0 : std::max(second - 1, 0);
            for (int32_t l2 = 0; l2 <= l2_max; ++l2)
                for (int32_t l1 = 0; l1 <= az_max; ++l1) {
                    // Lends the loop's counters to the bars for one call of bars_image(), then
                    // swaps them back, so that the bars are unchanged until a position is found.
                    std::swap(lev1, l1);
                    std::swap(lev2, l2);
                    const int32_t reached = bars_image();
                    std::swap(lev1, l1);
                    std::swap(lev2, l2);
                    if (reached != index) continue;
                    // A new group needs its own maxima, and set_ranges() zeroes the bars, so it
                    // has to come before the positions are stored.
                    if (choice != was) set_ranges();
                    lev1 = l1;
                    lev2 = l2;
                    chosen = -1;
                    return;
                }
        }
        group = was;
        // No position reaches the image: the bars stay where they were and it is shown alone. Of 5
        // images in 2 azimuths the bars reach 0 to 3, so image 4 ends here.
        chosen = index;
    }
    void set_message(const std::string& text, Parts about) { message = {text, about}; }
};

struct ModelView {
    const Model& m;
    const ViewState& s;
    // Compares all that the state shows with the model after settle() has run on it. The checks
    // are EXPECT, so one step reports all its differences together.
    void expect_same() const {
        EXPECT_EQ(s.has_archive(), m.open);
        EXPECT_EQ(s.archive_path(), m.path);
        EXPECT_EQ(s.item_count(), int32_t(m.items.size()));
        EXPECT_EQ(s.item(), m.item);
        EXPECT_EQ(s.image_count(), m.count());
        EXPECT_EQ(s.group(), m.group);
        EXPECT_EQ(s.group_enabled(), m.group_enabled());
        if (m.loaded()) {
            const Grouping& g = m.loaded()->g;
            // The role is compared only with an item loaded, as it follows from the item's
            // grouping.
            const bool slope = !g.has_stand && g.frame_count == 0;
            EXPECT_EQ(s.lev2_role(), slope ? Lev2Role::slope : Lev2Role::frame);
        }
        EXPECT_EQ(s.ranges().lev1_max, m.lev1_max);
        EXPECT_EQ(s.ranges().lev2_max, m.lev2_max);
        EXPECT_EQ(s.lev1(), m.lev1);
        EXPECT_EQ(s.lev2(), m.lev2);
        EXPECT_EQ(s.image(), m.image());
        EXPECT_EQ(s.display().gamma_position, m.gamma);
        EXPECT_EQ(s.display().zoom, m.zoom);
        EXPECT_EQ(s.display().background, m.background);
        EXPECT_EQ(s.display().shadow, m.shadow);
        EXPECT_EQ(s.display().checkerboard, m.view.checkerboard);
        EXPECT_EQ(s.has_palette(), m.has_palette);
        EXPECT_TRUE(s.view() == m.view);
        EXPECT_TRUE(s.comparison() == m.comparison);
        EXPECT_EQ(s.items_text(), std::to_string(m.items.size()) + " items");
        EXPECT_EQ(s.item_text(), "#" + std::to_string(m.item + 1));
        EXPECT_EQ(s.images_text(), std::to_string(m.count()) + " images");
        EXPECT_EQ(s.image_text(), m.image_text);
        EXPECT_EQ(s.message(), m.message.text);
        EXPECT_EQ(s.palette_line(), m.line.text);
        EXPECT_EQ(s.pixel_line(), m.pixel.text);
        EXPECT_EQ(s.failure(), m.failure.text);
    }
};

// The model's parts: what differs, with what the change names anyway; the texts of the parts
// changed go (all but those the change set), then the settled state.
Parts settle(Model& m, const Model& before) {
    // Stands for the palette itself, beside the display part that a load also changes. The text of
    // a refused palette hangs on this bit alone, so a gamma change leaves it and the next load
    // takes it away.
    constexpr Parts palette_bit = 1u << 8;
    const Parts forced = m.forced;
    m.forced = 0;
    // Cleared first, then set from the image shown if there is one. An item without images thus
    // keeps the last name within its archive, while an archive that is opened or lost does not
    // pass the name on.
    if ((forced & part::archive) != 0) m.image_text.clear();
    if (m.image() >= 0) m.image_text = m.loaded()->names[size_t(m.image())];
    // Done before the views are compared, so playback that stops by itself adds the view part to
    // the same notification.
    if (m.view.playing && !m.can_play()) m.view.playing = false;
    Parts changed = forced;
    if (m.open != before.open || m.path != before.path || m.items.size() != before.items.size())
        changed |= part::archive;
    if (m.item != before.item) changed |= part::item;
    // The image is compared as well as the bars, since the same positions can show another image
    // or none.
    if (m.group != before.group || m.lev1 != before.lev1 || m.lev2 != before.lev2 ||
        m.lev1_max != before.lev1_max || m.lev2_max != before.lev2_max ||
        m.chosen != before.chosen || m.image() != before.image())
        changed |= part::image;
    if (m.gamma != before.gamma || m.zoom != before.zoom || m.background != before.background ||
        m.shadow != before.shadow)
        changed |= part::display;
    if (m.palette != before.palette) changed |= part::display | palette_bit;
    if (!(m.view == before.view)) changed |= part::view;
    if (!(m.comparison == before.comparison)) changed |= part::comparison;
    Model::Text* texts[4] = {&m.message, &m.line, &m.pixel, &m.failure};
    // Texts go by the parts gathered so far, and only then is the status worked out, so a text
    // that disappears counts as a change of status.
    for (int i = 0; i < 4; ++i)
        if (!m.fresh[i] && (texts[i]->about & changed) != 0) *texts[i] = {};
    // Compares what the status texts are made of. Loading the same item again can therefore name
    // item and image without status.
    if (m.items.size() != before.items.size() || m.item != before.item ||
        m.count() != before.count() || m.image_text != before.image_text ||
        m.message.text != before.message.text || m.line.text != before.line.text ||
        m.pixel.text != before.pixel.text || m.failure.text != before.failure.text)
        changed |= part::status;
    return changed & part::all;
}

// Up to 13 names from a few letters and digits, so repeats, gaps and an empty list all come up.
// Half of the lists have the names in F moved to the end in their old order, the place
// with_standing() gives them.
std::vector<std::string> random_names(std::mt19937& random) {
    std::vector<std::string> names;
    const int n = int(random() % 14);
    for (int i = 0; i < n; ++i)
        names.push_back({"AF0B"[random() % 4], "0012"[random() % 4], 'a'});
    if (random() % 2)
        std::stable_sort(names.begin(), names.end(),
                         [](auto& a, auto& b) { return (a[0] == 'F') < (b[0] == 'F'); });
    return names;
}

TEST(ViewState, RandomChangesFollowAPlainModelOfTheBrowsingRules) {
    // The seed is fixed, so a build goes through the same sequences on each run and a failure can
    // be found again by its round and step.
    std::mt19937 random(37);
    const TempFile common(common_bytes());
    const TempFile bad_common(std::vector<uint8_t>{1, 2});
    const TempFile bad(std::vector<uint8_t>{1, 2, 3});
    std::string palette_refusal;
    // The text the state must show for a refused palette is taken from a session directly. It must
    // not be empty, or a missing failure text would pass for the right one.
    try {
        Session probe;
        probe.load_palette(bad_common.path());
    } catch (const Exception& error) {
        palette_refusal = error.Message();
    }
    ASSERT_FALSE(palette_refusal.empty());
    // What the sequences went through, so that none of it is left out by chance.
    int failed_decodes = 0, shown_alone = 0, standing = 0, stopped_by_itself = 0, cleared = 0;
    for (int round = 0; round < 100; ++round) {
        std::vector<std::unique_ptr<TempFile>> files;
        for (int a = 0; a < 2; ++a) {
            std::vector<FSUwriter::Item> items;
            const int n = int(random() % 6);
            for (int i = 0; i < n; ++i) {
                std::vector<std::string> names = random_names(random);
                // One item in three is regular instead: 1 to 3 frames of 0 to 3 azimuths with 0 to
                // 2 standing images. With 0 azimuths only the standing images are left, or
                // nothing.
                if (random() % 3 == 0) names = with_standing(moving(1 + random() % 3, random() % 4), random() % 3);
                // Only items of two or more images are broken, because item_named() spoils the
                // second image and would leave a shorter item whole.
                items.push_back(item_named("ITEM" + std::to_string(i), names,
                                           names.size() > 1 && random() % 6 == 0));
            }
            files.push_back(std::make_unique<TempFile>(archive_of(items)));
        }
        // The facts are read before the sequence starts, by sessions other than the one under
        // test.
        std::vector<std::pair<std::string, std::vector<ItemFacts>>> known;
        for (const auto& file : files) known.emplace_back(file->path(), facts_of(file->path()));

        Session session;
        ViewState s(session);
        Recorder recorder;
        Model m;
        m.archives = [&](const std::string& p) -> std::optional<std::vector<ItemFacts>> {
            for (const auto& [path, facts] : known)
                if (path == p) return facts;
            return std::nullopt;
        };
        m.refusal = [](const std::string& p) {
            try {
                Session probe;
                probe.open_archive(p);
            } catch (const Exception& error) {
                return error.Message();
            }
            return std::string();
        };
        m.has_palette = false;
        s.add_observer(recorder);
        // Two archives that open, a file that is refused and a path where no file is.
        const std::string paths[] = {files[0]->path(), files[1]->path(), bad.path(),
                                     files[0]->path() + ".gone"};
        for (int step = 0; step < 150; ++step) {
            // A full copy, items included, as settle() asks it for its image and its count.
            const Model before = m;
            std::fill(std::begin(m.fresh), std::end(m.fresh), false);
            // From -2 to 11, so positions and indices fall below, inside and above the ranges.
            const int32_t n = int32_t(random() % 14) - 2;
            std::string what;
            Model::Text* mark = nullptr; // a text this change sets
            Model::Text value;
            // Changes with two cases come up twice as often. The value without a case, 25, changes
            // nothing and must bring no notification.
            switch (random() % 26) {
            case 0: {
                const std::string& p = paths[random() % 4];
                what = "open";
                s.open_archive(p);
                m.open_archive(p);
                break;
            }
            case 1:
                what = "close";
                s.close_archive();
                m.close_archive();
                break;
            case 2:
            case 3:
                what = "select " + std::to_string(n);
                s.select_item(n);
                m.select_item(n);
                break;
            case 4:
                what = "group " + std::to_string(n % 3);
                s.set_group(n % 3);
                m.set_group(n % 3);
                break;
            case 5:
            case 6:
                what = "lev1 " + std::to_string(n);
                s.set_lev1(n);
                m.set_bar(m.lev1, m.lev1_max, n);
                break;
            case 7:
            case 8:
                what = "lev2 " + std::to_string(n);
                s.set_lev2(n);
                m.set_bar(m.lev2, m.lev2_max, n);
                break;
            case 9:
            {
                // Any image of the item, or one just outside it.
                const int32_t index = int32_t(random() % uint32_t(m.count() + 2)) - 1;
                what = "show " + std::to_string(index);
                s.show_image(index);
                m.show_image(index);
                break;
            }
            case 10:
                what = "gamma";
                s.set_gamma_position(n * 2);
                m.gamma = std::clamp(n * 2, 0, DisplaySettings::gamma_position_max);
                break;
            case 11:
                what = "zoom";
                s.set_zoom(n % 2);
                m.zoom = n % 2 ? 1 : 0;
                break;
            case 12:
                what = "colours";
                s.set_colours(uint8_t(n), 136);
                m.background = uint8_t(n);
                m.shadow = 136;
                break;
            case 13: {
                what = "palette";
                const bool good = random() % 3 != 0;
                s.load_palette(good ? common.path() : bad_common.path());
                // Counted for a refused file too, since that is also told as a change of the
                // display.
                ++m.palette;
                m.has_palette = m.has_palette || good; // a refused file keeps the palette in use
                if (!good) {
                    mark = &m.failure;
                    value = {palette_refusal, 1u << 8};
                }
                break;
            }
            case 14:
                what = "scale, centre, checkerboard";
                s.set_scale(n);
                s.set_centre(n % 2);
                s.set_checkerboard(n % 3 == 0);
                // Three changes: the model takes them as one and is told of up to three.
                m.view.scale = std::clamp(n, 1, 8);
                m.view.centre = n % 2;
                m.view.checkerboard = n % 3 == 0;
                break;
            case 15:
                what = "speed";
                s.set_speed(n * 3);
                m.view.speed = std::clamp(n * 3, 2, 30);
                break;
            case 16:
            case 17:
                what = "play";
                s.toggle_play();
                m.view.playing = !m.view.playing && m.can_play();
                break;
            case 18:
                what = "step";
                s.step();
                // After the last position the bar returns to 0. With a maximum of 0 it stays where
                // it is and nothing is told.
                m.set_bar(m.lev2, m.lev2_max, m.lev2 >= m.lev2_max ? 0 : m.lev2 + 1);
                break;
            case 19:
                what = "compare";
                if (n % 3 == 0) {
                    s.end_comparison();
                    m.comparison = {};
                } else if (n % 3 == 1) {
                    s.set_comparison(paths[1], "B.FSU");
                    if (m.open) {
                        m.comparison = {paths[1], "B.FSU", false};
                        // Setting the comparison already shown leaves all fields equal but is told
                        // all the same.
                        m.forced = part::comparison;
                    }
                } else {
                    s.set_mark_changed(n % 2);
                    if (!m.comparison.path.empty()) m.comparison.mark_changed = n % 2;
                }
                break;
            case 20:
                what = "export";
                if (n % 2) {
                    s.exporting_image(n);
                    // The text counts images from 1 while the call counts from 0, so -1 reads as
                    // #0.
                    value = {" Exporting image #" + std::to_string(n + 1), part::item};
                } else {
                    s.export_done(n % 4 ? part::item : part::archive);
                    value = {" Export done!", n % 4 ? part::item : part::archive};
                }
                mark = &m.message;
                break;
            case 21:
                what = "copied";
                s.image_copied();
                mark = &m.message;
                value = {" Image copied", part::image | part::display};
                break;
            case 22:
                what = "hover";
                s.set_palette_line(std::to_string(n));
                mark = &m.line;
                value = {std::to_string(n), part::display};
                break;
            case 24:
                what = "highlight";
                s.set_highlight(n * 30);
                // The values go from -60 to 330; those outside 0 to 255 mean no highlight, which
                // is -1.
                m.view.highlight = n * 30 >= 0 && n * 30 <= 255 ? n * 30 : -1;
                break;
            case 23:
                what = "pixel";
                s.set_pixel_line("x " + std::to_string(n));
                mark = &m.pixel;
                value = {"x " + std::to_string(n), part::image | part::display | part::view};
                break;
            default:
                what = "nothing";
                break;
            }
            if (mark) {
                *mark = value;
                // The places follow the order of the texts in settle(). Without the mark a new
                // text would be taken away by its own change, as with a refused palette.
                m.fresh[mark == &m.message ? 0 : mark == &m.line ? 1 : mark == &m.pixel ? 2 : 3] =
                    true;
            }
            const Parts want = settle(m, before);
            // The fresh mark limits the count to the step of the failure, as the text itself stays
            // for later steps.
            failed_decodes += m.failure.text == load_item_failed && m.fresh[3];
            shown_alone += m.chosen >= 0 && m.image() == m.chosen;
            standing += m.standing();
            stopped_by_itself += before.view.playing && !m.view.playing && what != "play";
            cleared += !before.message.text.empty() && m.message.text.empty();
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) +
                         ": " + what);
            ModelView{m, s}.expect_same();
            Parts told = 0;
            for (const Recorder::Told& t : recorder.told)
                told |= t.parts;
            // The parts of all notifications of the step are joined, which also covers the step
            // that makes three changes.
            EXPECT_EQ(told, want);
            if (what.rfind("scale", 0) != 0) {
                // Elsewhere one change gives exactly one notification, or none if nothing differs.
                EXPECT_EQ(recorder.told.size(), want ? 1u : 0u);
            }
            recorder.told.clear();
        }
    }
    EXPECT_GT(failed_decodes, 0);
    EXPECT_GT(shown_alone, 0);
    EXPECT_GT(standing, 0);
    EXPECT_GT(stopped_by_itself, 0);
    EXPECT_GT(cleared, 0);
}


} // namespace
