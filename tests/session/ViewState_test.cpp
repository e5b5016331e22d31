// The view state: each change with the parts it names, the status texts that go with the state
// they tell of, observers told once per change; and random sequences of changes on random
// archives against a plain model of the browsing rules written here, the notifications counted.
#include "ViewState.h"

#include "Captions.h"
#include "Exception.h"
#include "SessionFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Every notification, with what the state showed when it came.
struct Recorder : ViewObserver {
    struct Told {
        Parts parts;
        int32_t image;
        std::string image_text, message;
    };
    std::vector<Told> told;
    std::function<void(const ViewState&, Parts)> also;
    void changed(const ViewState& state, Parts parts) override {
        told.push_back({parts, state.image(), state.image_text(), state.message()});
        if (also) also(state, parts);
    }
    // The parts of the one notification since the last call, 0 for none; fails on more than one.
    Parts take() {
        EXPECT_LE(told.size(), 1u);
        const Parts parts = told.empty() ? 0 : told.back().parts;
        told.clear();
        return parts;
    }
    void forget() { told.clear(); }
};

std::vector<std::string> moving(int frames, int azimuths) {
    std::vector<std::string> names;
    for (int f = 0; f < frames; ++f)
        for (int a = 0; a < azimuths; ++a)
            names.push_back({char('A' + a), char('0' + f), 'a'});
    return names;
}

std::vector<std::string> with_standing(std::vector<std::string> names, int count) {
    for (int s = 0; s < count; ++s)
        names.push_back({'F', char('0' + s), 'a'});
    return names;
}

// An item of `names`; a broken one has an image the decoder refuses.
FSUwriter::Item item_named(const std::string& name, const std::vector<std::string>& names,
                           bool broken = false) {
    FSUwriter::Item item = item_of(names);
    item.name = name;
    if (broken && item.images.size() > 1) item.images[1].packed_length = 0;
    return item;
}

std::vector<uint8_t> archive_of(const std::vector<FSUwriter::Item>& items) {
    return FSUwriter::archive_bytes({0, items});
}

// TANK: 3 azimuths, 2 frames, 2 standing; TOWER: standing only; HAWK: 2 x 3; BROKE; EMPTY;
// CART: slopes.
struct Fixture {
    enum { tank, tower, hawk, broken, empty, cart };
    TempFile common{common_bytes()};
    TempFile archive{archive_of({item_named("TANK_", with_standing(moving(2, 3), 2)),
                                 item_named("TOWER", with_standing({}, 3)),
                                 item_named("HAWK_", moving(3, 2)),
                                 item_named("BROKE", moving(1, 2), true),
                                 item_named("EMPTY", {}),
                                 item_named("CART_", {"A0a", "A0b", "B0a", "B0b"})})};
    TempFile other{archive_of({item_named("ONE__", moving(1, 1))})};
    TempFile bad{std::vector<uint8_t>{1, 2, 3}};
    Session session;
    ViewState state{session};
    Recorder recorder;
    Fixture() {
        state.load_palette(common.path());
        state.add_observer(recorder);
    }
};

TEST(ViewState, AnOpenSelectsTheFirstItemAndEachBrowsingChangeNamesItsParts) {
    Fixture f;
    ViewState& s = f.state;
    EXPECT_EQ(s.items_text(), "0 items");
    EXPECT_EQ(s.item_text(), "#0");
    EXPECT_EQ(s.images_text(), "0 images");
    EXPECT_EQ(s.ranges().lev1_max, 10);
    EXPECT_TRUE(s.group_enabled());
    ASSERT_TRUE(s.open_archive(f.archive.path()));
    EXPECT_EQ(f.recorder.take(), part::archive | part::item | part::image | part::status);
    EXPECT_EQ(s.items_text(), "6 items");
    EXPECT_EQ(s.item_text(), "#1");
    EXPECT_EQ(s.images_text(), "8 images");
    EXPECT_EQ(s.image(), 0);
    EXPECT_EQ(s.image_text(), "A0a");
    EXPECT_TRUE(s.group_enabled());
    EXPECT_EQ(s.ranges().lev1_max, 2);
    EXPECT_EQ(s.ranges().lev2_max, 1);

    s.set_lev1(2);
    EXPECT_EQ(f.recorder.take(), part::image | part::status);
    s.set_lev2(5); // held to the range
    EXPECT_EQ(f.recorder.take(), part::image | part::status);
    EXPECT_EQ(s.lev2(), 1);
    EXPECT_EQ(s.image(), 5);
    EXPECT_EQ(s.image_text(), "C1a");
    s.set_lev2(1);
    EXPECT_EQ(f.recorder.take(), 0u);
    s.set_group(group_standing);
    EXPECT_EQ(f.recorder.take(), part::image | part::status);
    EXPECT_EQ(s.image(), 6);
    EXPECT_EQ(s.ranges().lev1_max, 1);
    EXPECT_EQ(s.ranges().lev2_max, 0);
    s.set_lev1(1);
    f.recorder.forget();
    s.set_group(group_standing); // the same group again: the bars back at 0
    EXPECT_EQ(f.recorder.take(), part::image | part::status);
    EXPECT_EQ(s.lev1(), 0);
    s.set_group(group_standing);
    EXPECT_EQ(f.recorder.take(), 0u);

    ASSERT_TRUE(s.select_item(Fixture::tower));
    EXPECT_EQ(f.recorder.take(), part::item | part::image | part::status);
    EXPECT_FALSE(s.group_enabled());
    EXPECT_EQ(s.group(), group_standing);
    s.set_group(group_moving); // a disabled group box takes no choice
    EXPECT_EQ(f.recorder.take(), 0u);
    // Selecting the item shown decodes it anew.
    ASSERT_TRUE(s.select_item(Fixture::tower));
    EXPECT_EQ(f.recorder.take(), part::item | part::image);
    ASSERT_TRUE(s.select_item(Fixture::cart));
    f.recorder.forget();
    EXPECT_EQ(s.lev2_role(), Lev2Role::slope);
    EXPECT_FALSE(s.select_item(6));
    EXPECT_FALSE(s.select_item(-1));
    EXPECT_EQ(f.recorder.take(), 0u);

    s.set_gamma_position(30);
    EXPECT_EQ(f.recorder.take(), part::display);
    EXPECT_EQ(s.display().gamma_position, DisplaySettings::gamma_position_max);
    s.set_zoom(true);
    EXPECT_EQ(f.recorder.take(), part::display);
    s.set_zoom(true);
    EXPECT_EQ(f.recorder.take(), 0u);
    s.set_checkerboard(true);
    EXPECT_EQ(f.recorder.take(), part::view);
    EXPECT_EQ(s.display().picture_background(), DisplaySettings::checker_index);
}

TEST(ViewState, AnImageNoBarShowsIsShownAloneUntilTheGroupOrABarChanges) {
    Fixture f;
    ViewState& s = f.state;
    const TempFile odd(archive_of({item_named("ODD__", {"A0a", "B0a", "A1a", "B1a", "A2a"})}));
    s.open_archive(odd.path());
    s.set_lev1(1);
    f.recorder.forget();
    s.show_image(4); // after the last whole frame
    EXPECT_EQ(f.recorder.take(), part::image | part::status);
    EXPECT_EQ(s.image(), 4);
    EXPECT_TRUE(s.image_chosen_alone());
    EXPECT_EQ(s.image_text(), "A2a");
    EXPECT_EQ(s.lev1(), 1);
    s.set_gamma_position(10); // a redraw keeps it
    EXPECT_EQ(s.image(), 4);
    s.show_image(2); // a bar position: the bars go there
    EXPECT_FALSE(s.image_chosen_alone());
    EXPECT_EQ(s.lev1(), 0);
    EXPECT_EQ(s.lev2(), 1);
    s.show_image(4);
    s.set_lev1(0); // no change of the bar: still shown alone
    EXPECT_EQ(s.image(), 4);
    s.set_lev1(1);
    EXPECT_EQ(s.image(), 3);
    f.recorder.forget();
    s.show_image(5);
    s.show_image(-1);
    EXPECT_EQ(f.recorder.take(), 0u);
}

TEST(ViewState, AFailedDecodeOrOpenLeavesTheStateOfNoArchiveWithItsReason) {
    Fixture f;
    ViewState& s = f.state;
    s.open_archive(f.archive.path());
    s.set_comparison(f.other.path(), "OTHER.FSU");
    s.select_item(Fixture::hawk);
    s.set_lev1(1);
    s.play();
    s.export_done(part::archive);
    ASSERT_TRUE(s.view().playing);
    f.recorder.forget();

    EXPECT_FALSE(s.select_item(Fixture::broken));
    EXPECT_EQ(f.recorder.take(), part::archive | part::item | part::image | part::view |
                                     part::comparison | part::status);
    EXPECT_FALSE(s.has_archive());
    EXPECT_EQ(s.failure(), load_item_failed);
    EXPECT_EQ(s.message(), "");
    // Nothing tells of the archive gone.
    EXPECT_EQ(s.items_text(), "0 items");
    EXPECT_EQ(s.item_text(), "#0");
    EXPECT_EQ(s.images_text(), "0 images");
    EXPECT_EQ(s.image_text(), "");
    EXPECT_EQ(s.image(), -1);
    EXPECT_FALSE(s.comparing());
    EXPECT_FALSE(s.view().playing);
    EXPECT_EQ(s.ranges().lev1_max, ViewState::idle_ranges.lev1_max);
    EXPECT_EQ(s.lev1(), 0);
    // With no archive the browsing changes do nothing more than keep the group box's choice.
    s.select_item(0);
    s.show_image(0);
    s.set_comparison(f.other.path(), "OTHER.FSU");
    s.play();
    EXPECT_EQ(f.recorder.take(), 0u);

    ASSERT_TRUE(s.open_archive(f.archive.path()));
    EXPECT_EQ(s.failure(), "");
    std::string message;
    try {
        Session probe;
        probe.open_archive(f.bad.path());
    } catch (const Exception& error) {
        message = error.Message();
    }
    ASSERT_FALSE(message.empty());
    s.select_item(Fixture::hawk);
    f.recorder.forget();
    EXPECT_FALSE(s.open_archive(f.bad.path()));
    EXPECT_EQ(f.recorder.take(), part::archive | part::item | part::image | part::status);
    EXPECT_EQ(s.failure(), message);
    EXPECT_EQ(s.items_text(), "0 items");
    EXPECT_EQ(s.item_text(), "#0");
    EXPECT_EQ(s.image_text(), "");
    // An archive whose first item cannot be decoded does not stay open either.
    const TempFile first_broken(archive_of({item_named("BROKE", moving(1, 2), true)}));
    EXPECT_FALSE(s.open_archive(first_broken.path()));
    EXPECT_EQ(s.failure(), load_item_failed);
}

TEST(ViewState, AnItemWithoutImagesKeepsTheNameOfTheImageLastShown) {
    Fixture f;
    ViewState& s = f.state;
    s.open_archive(f.archive.path());
    s.select_item(Fixture::hawk);
    s.set_lev1(1);
    s.select_item(Fixture::empty);
    EXPECT_EQ(s.image(), -1);
    EXPECT_EQ(s.images_text(), "0 images");
    EXPECT_EQ(s.image_text(), "B0a");
    EXPECT_EQ(s.ranges().lev1_max, 0);
    EXPECT_EQ(s.ranges().lev2_max, 0);
    s.open_archive(f.other.path());
    EXPECT_EQ(s.image_text(), "A0a");
    const TempFile none(archive_of({}));
    s.open_archive(none.path());
    EXPECT_EQ(s.items_text(), "0 items");
    EXPECT_EQ(s.image_text(), "");
}

// Which change takes a status text away: the ones that change what it tells of.
TEST(ViewState, AStatusTextGoesWithTheChangeOfWhatItTellsOf) {
    using Change = std::function<void(Fixture&)>;
    struct Case {
        const char* what;
        Change set;
        const std::string& (ViewState::*text)() const;
        Change change;
        bool goes;
    };
    const Change bar = [](Fixture& f) { f.state.set_lev1(1); };
    const Change item = [](Fixture& f) { f.state.select_item(Fixture::hawk); };
    const Change open = [](Fixture& f) { f.state.open_archive(f.other.path()); };
    const Change gamma = [](Fixture& f) { f.state.set_gamma_position(12); };
    const Change colours = [](Fixture& f) { f.state.set_colours(3, 4); };
    const Change scale = [](Fixture& f) { f.state.set_scale(3); };
    const Change palette = [](Fixture& f) { f.state.load_palette(f.common.path()); };
    const Change item_done = [](Fixture& f) { f.state.export_done(part::item); };
    const Change all_done = [](Fixture& f) { f.state.export_done(part::archive); };
    const Change copied = [](Fixture& f) { f.state.image_copied(); };
    const Change exporting = [](Fixture& f) { f.state.exporting_image(0); };
    const Change hover = [](Fixture& f) { f.state.set_palette_line("144: RGB 1, 2, 3"); };
    const Change bad_common = [](Fixture& f) { f.state.load_palette(f.bad.path()); };
    const Change pointed = [](Fixture& f) { f.state.set_pixel_line("3, 4: index 144"); };
    const Change mark = [](Fixture& f) {
        f.state.set_comparison(f.other.path(), "OTHER.FSU");
        f.state.set_mark_changed(true);
    };
    const auto message = &ViewState::message;
    const auto line = &ViewState::palette_line;
    const auto failure = &ViewState::failure;
    const auto pixel = &ViewState::pixel_line;
    const Case cases[] = {
        {"export done, bar", item_done, message, bar, false},
        {"export done, gamma", item_done, message, gamma, false},
        {"export done, item", item_done, message, item, true},
        {"export done, open", item_done, message, open, true},
        {"progress, item", exporting, message, item, true},
        {"all exported, item", all_done, message, item, false},
        {"all exported, open", all_done, message, open, true},
        {"image copied, scale", copied, message, scale, false},
        {"image copied, bar", copied, message, bar, true},
        {"image copied, gamma", copied, message, gamma, true},
        {"image copied, item", copied, message, item, true},
        {"hover, bar", hover, line, bar, false},
        {"hover, gamma", hover, line, gamma, true},
        {"hover, colours", hover, line, colours, true},
        {"hover, palette", hover, line, palette, true},
        {"pixel, comparison", pointed, pixel, mark, false},
        {"pixel, bar", pointed, pixel, bar, true},
        {"pixel, zoom", pointed, pixel, [](Fixture& f) { f.state.set_zoom(true); }, true},
        {"pixel, scale", pointed, pixel, scale, true},
        {"palette failure, gamma", bad_common, failure, gamma, false},
        {"palette failure, open", bad_common, failure, open, false},
        {"palette failure, palette", bad_common, failure, palette, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.state.open_archive(f.archive.path());
        f.recorder.forget();
        c.set(f);
        ASSERT_FALSE((f.state.*c.text)().empty());
        EXPECT_EQ(f.recorder.take() & part::status, part::status);
        c.change(f);
        EXPECT_EQ((f.state.*c.text)().empty(), c.goes);
        if (c.goes) {
            EXPECT_NE(f.recorder.take() & part::status, 0u);
        }
    }
}

TEST(ViewState, ObserversHearOfAChangeOnceWhenItIsCompleteAndOfTheirOwnAfterIt) {
    Fixture f;
    ViewState& s = f.state;
    Recorder second;
    s.add_observer(second);
    // The first observer answers a new item with a move of the bar, as a window might.
    f.recorder.also = [&](const ViewState& state, Parts parts) {
        if ((parts & part::item) != 0 && state.has_archive()) s.set_lev1(1);
    };
    s.open_archive(f.archive.path());
    ASSERT_EQ(f.recorder.told.size(), 2u);
    ASSERT_EQ(second.told.size(), 2u);
    // Each heard of the open, complete (the first before it moved the bar), then of the bar.
    EXPECT_EQ(f.recorder.told[0].image, 0);
    EXPECT_EQ(f.recorder.told[0].image_text, "A0a");
    for (const Recorder* r : {&f.recorder, &second}) {
        EXPECT_EQ(r->told[0].parts, part::archive | part::item | part::image | part::status);
        EXPECT_EQ(r->told[1].parts, part::image | part::status);
        EXPECT_EQ(r->told[1].image, 1);
    }
    f.recorder.also = nullptr;

    // One removed while they are told hears nothing more; the others go on.
    Recorder third;
    s.add_observer(third);
    f.recorder.also = [&](const ViewState&, Parts) { s.remove_observer(second); };
    second.told.clear();
    third.told.clear();
    s.set_lev1(2);
    EXPECT_TRUE(second.told.empty());
    EXPECT_EQ(third.told.size(), 1u);
    f.recorder.also = nullptr;
    s.set_lev1(0);
    EXPECT_TRUE(second.told.empty());
    EXPECT_EQ(third.told.size(), 2u);
}

TEST(ViewState, PlaybackRunsWhileTheSecondBarHasPositionsAndStopsByItself) {
    Fixture f;
    ViewState& s = f.state;
    s.play();
    EXPECT_FALSE(s.view().playing); // nothing to play
    EXPECT_EQ(f.recorder.take(), 0u);
    s.open_archive(f.archive.path());
    s.set_lev1(2);
    f.recorder.forget();
    s.play();
    EXPECT_EQ(f.recorder.take(), part::view);
    s.step();
    EXPECT_EQ(s.image(), 5);
    s.step();
    EXPECT_EQ(s.image(), 2);
    s.select_item(Fixture::hawk); // frames: it goes on
    EXPECT_TRUE(s.view().playing);
    s.open_archive(f.other.path()); // one frame
    EXPECT_FALSE(s.view().playing);
    EXPECT_EQ(f.recorder.told.back().parts & part::view, part::view);
    s.set_speed(100);
    EXPECT_EQ(s.view().speed, ViewSettings::max_speed);
    s.set_scale(0);
    EXPECT_EQ(s.view().scale, ViewSettings::min_scale);
}

// --- Random sequences against a plain model.

// What the model knows of an archive's items: as a decode gives them.
struct ItemFacts {
    bool decodes;
    Grouping g;
    std::vector<std::string> names;
};

std::vector<ItemFacts> facts_of(const std::string& path) {
    Session probe;
    probe.open_archive(path);
    std::vector<ItemFacts> facts;
    for (int32_t i = 0; i < probe.archive()->item_count; ++i) {
        if (probe.load_item(i) != 0) {
            facts.push_back({false, {}, {}});
            probe.open_archive(path);
            continue;
        }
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
    struct Text {
        std::string text;
        Parts about = 0;
    };
    // Archives by path: their items, or none for a file that does not open, and then why.
    std::function<std::optional<std::vector<ItemFacts>>(const std::string&)> archives;
    std::function<std::string(const std::string&)> refusal;

    std::string path;
    bool open = false;
    std::vector<ItemFacts> items;
    int32_t item = -1, group = 0, lev1 = 0, lev2 = 0, lev1_max = 10, lev2_max = 10, chosen = -1;
    int32_t gamma = DisplaySettings::default_gamma_position, zoom = 0, background = 144,
            shadow = 136;
    int palette = 0; // palettes built or failed
    bool has_palette = true;
    ViewState::View view;
    ViewState::Comparison comparison;
    std::string image_text;
    Text message, line, pixel, failure;
    // Which of message, line, pixel and failure the change set: it does not take them away.
    bool fresh[4] = {};

    const ItemFacts* loaded() const { return item >= 0 ? &items[size_t(item)] : nullptr; }
    int32_t count() const { return loaded() ? int32_t(loaded()->names.size()) : 0; }
    bool has_stand() const { return loaded() && loaded()->g.has_stand; }
    bool only_standing() const {
        return has_stand() && loaded()->g.frame_count == 0 && loaded()->g.azimuth_count == 0;
    }
    bool group_enabled() const { return !loaded() || (has_stand() && !only_standing()); }
    bool standing() const { return has_stand() && group != 0; }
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
            const int32_t second = g.has_stand || g.frame_count ? g.frame_count : g.slope_count;
            lev2_max = std::max(second - 1, 0);
        }
    }
    int32_t bars_image() const {
        const Grouping& g = loaded()->g;
        const int64_t index = standing() ? g.stand_first + int64_t(lev2) * g.stand_count + lev1
                                         : int64_t(lev2) * g.azimuth_count + lev1;
        return index >= 0 && index < count() ? int32_t(index) : -1;
    }
    int32_t image() const {
        if (count() == 0) return -1;
        return chosen >= 0 ? chosen : bars_image();
    }
    bool can_play() const { return count() > 0 && lev2_max > 0; }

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
        forced = part::archive | part::item | part::image;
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
        if (!items.empty()) decode(0);
    }
    void close_archive() {
        if (!open) return;
        forced = part::archive | part::item | part::image;
        drop();
    }
    void select_item(int32_t index) {
        if (!open || index < 0 || index >= int32_t(items.size())) return;
        forced = part::item | part::image;
        if (!decode(index)) forced |= part::archive;
    }
    void set_group(int32_t g) {
        if (!group_enabled()) return;
        group = g == 0 ? 0 : 1;
        if (loaded()) set_ranges();
    }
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
        const int32_t was = group;
        for (int32_t choice : groups) {
            group = choice;
            const int32_t az_max = standing() ? std::max(g.stand_count - 1, 0)
                                              : std::max(g.azimuth_count - 1, 0);
            const int32_t second = g.has_stand || g.frame_count ? g.frame_count : g.slope_count;
            const int32_t l2_max = standing() ? 0 : std::max(second - 1, 0);
            for (int32_t l2 = 0; l2 <= l2_max; ++l2)
                for (int32_t l1 = 0; l1 <= az_max; ++l1) {
                    std::swap(lev1, l1);
                    std::swap(lev2, l2);
                    const int32_t reached = bars_image();
                    std::swap(lev1, l1);
                    std::swap(lev2, l2);
                    if (reached != index) continue;
                    if (choice != was) set_ranges();
                    lev1 = l1;
                    lev2 = l2;
                    chosen = -1;
                    return;
                }
        }
        group = was;
        chosen = index;
    }
    void set_message(const std::string& text, Parts about) { message = {text, about}; }
};

struct ModelView {
    const Model& m;
    const ViewState& s;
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
    constexpr Parts palette_bit = 1u << 8;
    const Parts forced = m.forced;
    m.forced = 0;
    if ((forced & part::archive) != 0) m.image_text.clear();
    if (m.image() >= 0) m.image_text = m.loaded()->names[size_t(m.image())];
    if (m.view.playing && !m.can_play()) m.view.playing = false;
    Parts changed = forced;
    if (m.open != before.open || m.path != before.path || m.items.size() != before.items.size())
        changed |= part::archive;
    if (m.item != before.item) changed |= part::item;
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
    for (int i = 0; i < 4; ++i)
        if (!m.fresh[i] && (texts[i]->about & changed) != 0) *texts[i] = {};
    if (m.items.size() != before.items.size() || m.item != before.item ||
        m.count() != before.count() || m.image_text != before.image_text ||
        m.message.text != before.message.text || m.line.text != before.line.text ||
        m.pixel.text != before.pixel.text || m.failure.text != before.failure.text)
        changed |= part::status;
    return changed & part::all;
}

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
    std::mt19937 random(37);
    const TempFile common(common_bytes());
    const TempFile bad_common(std::vector<uint8_t>{1, 2});
    const TempFile bad(std::vector<uint8_t>{1, 2, 3});
    std::string palette_refusal;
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
                if (random() % 3 == 0) names = with_standing(moving(1 + random() % 3, random() % 4), random() % 3);
                items.push_back(item_named("ITEM" + std::to_string(i), names,
                                           names.size() > 1 && random() % 6 == 0));
            }
            files.push_back(std::make_unique<TempFile>(archive_of(items)));
        }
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
        const std::string paths[] = {files[0]->path(), files[1]->path(), bad.path(),
                                     files[0]->path() + ".gone"};
        for (int step = 0; step < 150; ++step) {
            const Model before = m;
            std::fill(std::begin(m.fresh), std::end(m.fresh), false);
            const int32_t n = int32_t(random() % 14) - 2;
            std::string what;
            Model::Text* mark = nullptr; // a text this change sets
            Model::Text value;
            switch (random() % 25) {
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
                what = "show " + std::to_string(n);
                s.show_image(n);
                m.show_image(n);
                break;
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
                ++m.palette;
                m.has_palette = good;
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
                m.fresh[mark == &m.message ? 0 : mark == &m.line ? 1 : mark == &m.pixel ? 2 : 3] =
                    true;
            }
            const Parts want = settle(m, before);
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
            EXPECT_EQ(told, want);
            if (what.rfind("scale", 0) != 0) {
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
