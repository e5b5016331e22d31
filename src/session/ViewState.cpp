// ViewState: every method changes the fields, then finish() compares what is shown with what was
// shown before the change, takes away the texts of the parts that changed, stops playback that
// has nothing left to play, and tells the observers once.
#include "ViewState.h"

#include "Captions.h"
#include "Exception.h"
#include "FSUarchive.h"
#include "Session.h"

#include <algorithm>
#include <cstring>

namespace {

// A bit of its own for the palette, below the parts' bits: a text about the palette goes with a
// new palette, not with every change of the display. Observers hear of it as part::display.
constexpr Parts palette_bit = 1u << 8;

// `view` with one field set: what each View menu setter hands to set_view.
template <class T, class U>
ViewState::View with(ViewState::View view, T ViewState::View::*field, U value) {
    // `view` is a copy, so the caller's view_ stays as it was until set_view has held the value to
    // its range.
    view.*field = value;
    return view;
}

} // namespace

// What finish() compares against. `fsu` serves only to tell one archive from another and must not
// be followed, as the archive may be closed by then. A new archive could also get the old address,
// so the methods that open one name part::archive to finish() themselves.
struct ViewState::Snapshot {
    const FSUarchive* fsu;
    std::string archive_path;
    int32_t item_count;
    int32_t item;
    int32_t group;
    BarRanges ranges;
    int32_t lev1, lev2, image, chosen;
    DisplaySettings display;
    bool has_palette;
    uint32_t palette_serial;
    View view;
    Comparison comparison;
    // In the same order as the array finish() builds; a text added to one must be added to the
    // other at the same place.
    std::string texts[8];
};

// Any archive the session still holds is closed, so that it agrees with a state that has no item
// yet. The checkerboard is kept both in view_ and in the session's settings; set_view() keeps the
// two equal from here on.
ViewState::ViewState(Session& session) : session_(session) {
    session_.close_archive();
    session_.settings.checkerboard = view_.checkerboard;
}

// Only the pointer is kept, so an observer must be removed before it is destroyed. One added while
// the others are being told hears first of the next round.
void ViewState::add_observer(ViewObserver& observer) {
    observers_.push_back(&observer);
}

void ViewState::remove_observer(ViewObserver& observer) {
    // Left as a gap while the observers are told, so that the loop telling them stays valid.
    std::replace(observers_.begin(), observers_.end(), &observer, static_cast<ViewObserver*>(nullptr));
    if (!notifying_) std::erase(observers_, nullptr);
}

// Must run before any field is changed, with a finish() on the same snapshot to follow. The raised
// change_ number marks the texts set during this change, which finish() uses to spare them.
ViewState::Snapshot ViewState::begin() {
    ++change_;
    const FSUarchive* fsu = session_.archive();
    return Snapshot{fsu,
                    archive_path_,
                    item_count(),
                    item_,
                    group_,
                    ranges_,
                    lev1_,
                    lev2_,
                    image(),
                    chosen_,
                    session_.settings,
                    has_palette(),
                    palette_serial_,
                    view_,
                    comparison_,
                    {items_text(), item_text(), images_text(), image_text_, message_.text,
                     palette_line_.text, pixel_line_.text, failure_.text}};
}

// `also` names parts to be told as changed even when the comparison finds them equal, such as the
// same archive opened again. A setter that changed nothing and passes no parts ends without
// telling anyone.
void ViewState::finish(const Snapshot& before, Parts also) {
    // What is shown is settled first: the name of the image shown, playback that can go on.
    if ((also & part::archive) != 0 || session_.archive() != before.fsu) image_text_.clear();
    // At most one byte less than the name's field is read, so a record without a closing zero
    // cannot lead past it.
    const int32_t shown = image();
    if (shown >= 0) {
        const FSUimage& record = session_.archive()->images[shown];
        image_text_.assign(record.name, strnlen(record.name, sizeof record.name - 1));
    }
    // Done before the comparison below, so that the stop is told as part::view in the same round
    // as the change that caused it.
    if (view_.playing && !can_play()) view_.playing = false;

    Parts changed = also;
    if (session_.archive() != before.fsu || archive_path_ != before.archive_path ||
        item_count() != before.item_count)
        changed |= part::archive;
    if (item_ != before.item) changed |= part::item;
    if (group_ != before.group || ranges_.lev1_max != before.ranges.lev1_max ||
        ranges_.lev2_max != before.ranges.lev2_max || lev1_ != before.lev1 ||
        lev2_ != before.lev2 || shown != before.image || chosen_ != before.chosen)
        changed |= part::image;
    // The checkerboard is not compared here although the settings hold it: it also lies in view_,
    // so its change is told as part::view.
    const DisplaySettings& d = session_.settings;
    const DisplaySettings& b = before.display;
    if (d.gamma_position != b.gamma_position || d.zoom != b.zoom ||
        d.background != b.background || d.shadow != b.shadow)
        changed |= part::display;
    if (has_palette() != before.has_palette || palette_serial_ != before.palette_serial)
        changed |= part::display | palette_bit;
    if (!(view_ == before.view)) changed |= part::view;
    if (!(comparison_ == before.comparison)) changed |= part::comparison;

    // A text goes when a part it is about has changed, unless it was set in this very change. A
    // failed open sets failure_ about part::archive and passes part::archive as well: the text
    // survives this finish() and goes with the next archive change.
    for (Owned* owned : {&message_, &palette_line_, &pixel_line_, &failure_})
        if (owned->set_in != change_ && (owned->about & changed) != 0) *owned = Owned{};
    // Taken after the clearing above, so that a text just removed also counts as a status change.
    const std::string texts[8] = {items_text(),   item_text(),        images_text(),
                                  image_text_,    message_.text,      palette_line_.text,
                                  pixel_line_.text, failure_.text};
    if (!std::equal(std::begin(texts), std::end(texts), std::begin(before.texts)))
        changed |= part::status;
    notify(changed & part::all);
}

// An observer may call a setter from changed(). That setter's finish() arrives here while
// notifying_ is set, so its parts are only gathered in pending_ and it returns; the loop below
// tells them to everyone in a further round. Observers are thus never entered recursively, but one
// that makes a real change on every call would keep the loop going for ever.
void ViewState::notify(Parts parts) {
    if (parts == 0) return;
    if (notifying_) {
        pending_ |= parts;
        return;
    }
    notifying_ = true;
    while (parts != 0) {
        // Only those there when the change was told; a gap is one removed meanwhile.
        const size_t count = observers_.size();
        // Walked by index, because an observer added during the call may move the vector's
        // storage.
        for (size_t i = 0; i < count; ++i)
            if (observers_[i]) observers_[i]->changed(*this, parts);
        parts = pending_;
        pending_ = 0;
    }
    notifying_ = false;
    std::erase(observers_, nullptr);
}

// Call it between begin() and finish(): the text is stamped with the current change_, without
// which finish() could take it away at once.
void ViewState::set_owned(Owned& owned, const std::string& text, Parts about) {
    owned = Owned{text, about, change_};
}

// --- Archive and item.

bool ViewState::has_archive() const {
    return session_.archive() != nullptr;
}

int32_t ViewState::item_count() const {
    return session_.archive() ? session_.archive()->item_count : 0;
}

// Counts as 0 until an item is selected, even with an archive open. image() then gives -1 and
// can_play() false, so neither asks the session about an item that is not loaded.
int32_t ViewState::image_count() const {
    return item_ >= 0 && session_.archive() ? session_.archive()->image_count : 0;
}

// item_ and group_ must be set first, as the ranges are taken from them. Without an item the
// session is not asked.
void ViewState::reset_bars() {
    ranges_ = item_ >= 0 ? session_.bar_ranges(group_) : idle_ranges;
    lev1_ = 0;
    lev2_ = 0;
    chosen_ = -1;
}

void ViewState::reset_item() {
    item_ = -1;
    group_ = group_moving;
    reset_bars();
}

// Leaves the display and view settings alone and tells nobody: the caller wraps it in begin() and
// finish().
void ViewState::drop_archive() {
    session_.close_archive();
    archive_path_.clear();
    reset_item();
    comparison_ = {};
}

// The archive open before is given up even when the new one fails. The first item is selected at
// once; an archive without items stays open with none selected and still gives true. When the
// first item cannot be loaded the archive is dropped again and the result is false.
bool ViewState::open_archive(const std::string& path) {
    const Snapshot before = begin();
    if (open_file(path) && item_count() > 0) {
        if (session_.load_item(0) == 0) {
            item_ = 0;
            group_ = session_.item_roles().group;
            reset_bars();
        } else {
            drop_archive();
            set_owned(failure_, load_item_failed, part::archive);
        }
    }
    finish(before, part::archive | part::item | part::image);
    return has_archive();
}

bool ViewState::open_file(const std::string& path) {
    drop_archive();
    try {
        session_.open_archive(path);
    } catch (const Exception& error) {
        // Clears whatever the failed open may have left in the session, so that has_archive()
        // below gives false.
        session_.close_archive();
        set_owned(failure_, error.Message(), part::archive);
    }
    if (has_archive()) archive_path_ = path;
    return has_archive();
}

void ViewState::close_archive() {
    if (!has_archive()) return;
    const Snapshot before = begin();
    drop_archive();
    finish(before, part::archive | part::item | part::image);
}

// An index out of range changes nothing, but an item that fails to load costs the whole archive,
// with the reason left in failure_. Selecting the current item again loads it anew and puts its
// bars back to 0.
bool ViewState::select_item(int32_t index) {
    if (!has_archive() || index < 0 || index >= item_count()) return false;
    const Snapshot before = begin();
    if (session_.load_item(index) != 0) {
        drop_archive();
        set_owned(failure_, load_item_failed, part::archive);
        finish(before, part::archive | part::item | part::image);
        return false;
    }
    // Only after the load has succeeded, as the roles and ranges are asked of the session's loaded
    // item.
    item_ = index;
    group_ = session_.item_roles().group;
    reset_bars();
    finish(before, part::item | part::image);
    return true;
}

// --- Group, bars and image.

bool ViewState::group_enabled() const {
    return item_ < 0 || session_.item_roles().group_enabled;
}

Lev2Role ViewState::lev2_role() const {
    return item_ < 0 ? Lev2Role::frame : session_.item_roles().lev2;
}

void ViewState::set_group(int32_t group) {
    // Any value other than group_moving counts as standing.
    group = group == group_moving ? group_moving : group_standing;
    if (!group_enabled()) return;
    const Snapshot before = begin();
    group_ = group;
    if (item_ >= 0) reset_bars();
    finish(before);
}

// The position is clamped before it is compared: with lev1_max 3, a request for 9 becomes 3 and
// does nothing if the bar is already there. A real move drops chosen_, which would otherwise keep
// hiding what the bars select.
void ViewState::set_lev1(int32_t position) {
    position = std::clamp(position, 0, ranges_.lev1_max);
    if (position == lev1_) return;
    const Snapshot before = begin();
    lev1_ = position;
    chosen_ = -1;
    finish(before);
}

void ViewState::set_lev2(int32_t position) {
    position = std::clamp(position, 0, ranges_.lev2_max);
    if (position == lev2_) return;
    const Snapshot before = begin();
    lev2_ = position;
    chosen_ = -1;
    finish(before);
}

// An image the bars can reach is shown by moving them to it. For any other, the bars stay where
// they are and chosen_ overrides them until one is moved or reset.
void ViewState::show_image(int32_t index) {
    if (index < 0 || index >= image_count()) return;
    const Snapshot before = begin();
    const std::optional<BarPosition> at = session_.bar_position(index);
    if (at) {
        if (group_ != at->group) {
            // The group goes first: reset_bars() fetches its ranges and sets both bars to 0, which
            // would undo positions set earlier.
            group_ = at->group;
            reset_bars();
        }
        lev1_ = at->lev1;
        lev2_ = at->lev2;
        chosen_ = -1;
    } else {
        chosen_ = index;
    }
    finish(before);
}

// chosen_ goes before the bars; -1 means that no image is shown.
int32_t ViewState::image() const {
    if (image_count() <= 0) return -1;
    if (chosen_ >= 0) return chosen_;
    return session_.image_index(group_, lev1_, lev2_);
}

// --- Display.

bool ViewState::load_palette(const std::string& common_path) {
    const Snapshot before = begin();
    // Raised after the snapshot and before the attempt, so a failed load counts as a palette
    // change too. An older palette failure then goes, while the one set below stays, being of this
    // change.
    ++palette_serial_;
    bool built = true;
    try {
        session_.load_palette(common_path);
    } catch (const Exception& error) {
        built = false;
        set_owned(failure_, error.Message(), palette_bit);
    }
    finish(before);
    return built;
}

bool ViewState::has_palette() const {
    return session_.palette() != nullptr;
}

void ViewState::set_gamma_position(int32_t position) {
    position = std::clamp(position, 0, DisplaySettings::gamma_position_max);
    if (position == session_.settings.gamma_position) return;
    const Snapshot before = begin();
    session_.set_gamma_position(position);
    finish(before);
}

// Needs no early return for an equal value, since finish() then finds no difference. Storing just
// 1 or 0 keeps that comparison exact.
void ViewState::set_zoom(bool zoom) {
    const Snapshot before = begin();
    session_.settings.zoom = zoom ? 1 : 0;
    finish(before);
}

void ViewState::set_colours(uint8_t background, uint8_t shadow) {
    const Snapshot before = begin();
    session_.settings.background = background;
    session_.settings.shadow = shadow;
    finish(before);
}

const DisplaySettings& ViewState::display() const {
    return session_.settings;
}

// --- View and playback.

void ViewState::set_view(const View& view) {
    const Snapshot before = begin();
    view_.scale = ViewSettings::held_scale(view.scale);
    view_.centre = view.centre;
    view_.checkerboard = view.checkerboard;
    session_.settings.checkerboard = view.checkerboard;
    view_.speed = ViewSettings::held_speed(view.speed);
    view_.playing = view.playing && can_play();
    view_.highlight = view.highlight >= 0 && view.highlight <= 255 ? view.highlight : -1;
    finish(before);
}

void ViewState::set_scale(int32_t scale) {
    set_view(with(view_, &View::scale, scale));
}

void ViewState::set_centre(bool centre) {
    set_view(with(view_, &View::centre, centre));
}

void ViewState::set_checkerboard(bool checkerboard) {
    set_view(with(view_, &View::checkerboard, checkerboard));
}

void ViewState::set_speed(int32_t images_per_second) {
    set_view(with(view_, &View::speed, images_per_second));
}

void ViewState::set_highlight(int32_t index) {
    set_view(with(view_, &View::highlight, index));
}

// lev2_max is the bar's last position, so 0 means a single position and nothing to step through.
bool ViewState::can_play() const {
    return image_count() > 0 && ranges_.lev2_max > 0;
}

void ViewState::play() {
    set_view(with(view_, &View::playing, true));
}

void ViewState::stop() {
    set_view(with(view_, &View::playing, false));
}

void ViewState::toggle_play() {
    if (view_.playing)
        stop();
    else
        play();
}

// Goes through set_lev2(), so observers hear of each step as of a move by hand. It does not look
// at view_.playing; the caller decides when to step.
void ViewState::step() {
    set_lev2(ViewSettings::next_position(lev2_, ranges_.lev2_max));
}

// --- Comparison.

void ViewState::set_comparison(const std::string& path, const std::string& name) {
    if (!has_archive() || path.empty()) return;
    const Snapshot before = begin();
    comparison_ = Comparison{path, name, false};
    finish(before, part::comparison); // a comparison anew, also of the same file
}

void ViewState::end_comparison() {
    if (!comparing()) return;
    const Snapshot before = begin();
    comparison_ = {};
    finish(before);
}

void ViewState::set_mark_changed(bool mark) {
    if (!comparing()) return;
    const Snapshot before = begin();
    comparison_.mark_changed = mark;
    finish(before);
}

// --- Status texts.

std::string ViewState::items_text() const {
    return std::to_string(item_count()) + " items";
}

std::string ViewState::item_text() const {
    // Counted from 1 for the reader: item_ 0 gives "#1", and no item, -1, gives "#0".
    return "#" + std::to_string(item_ + 1);
}

std::string ViewState::images_text() const {
    return std::to_string(image_count()) + " images";
}

// `about` is not passed to finish(), as setting a text does not change those parts; it only
// decides which later change takes the text away.
void ViewState::set_message(const std::string& text, Parts about) {
    const Snapshot before = begin();
    set_owned(message_, text, about);
    finish(before);
}

void ViewState::exporting_image(int32_t index) {
    // Added in 64 bits, so the highest int32_t index cannot overflow. Being about part::item, the
    // text outlasts a move of the bars but not the selection of another item.
    set_message(" Exporting image #" + std::to_string(int64_t(index) + 1), part::item);
}

void ViewState::exporting_item(int32_t index) {
    // Being about part::archive alone, this text stays while other items are selected.
    set_message(" Exporting item #" + std::to_string(int64_t(index) + 1), part::archive);
}

void ViewState::export_done(Parts about) {
    set_message(" Export done!", about);
}

void ViewState::image_copied() {
    set_message(" Image copied", part::image | part::display);
}

void ViewState::set_palette_line(const std::string& text) {
    const Snapshot before = begin();
    set_owned(palette_line_, text, part::display);
    finish(before);
}

void ViewState::set_pixel_line(const std::string& text) {
    const Snapshot before = begin();
    // Bound to the image, the display and the view, so a playback step or a new scale removes it
    // until it is set again.
    set_owned(pixel_line_, text, part::image | part::display | part::view);
    finish(before);
}

// Leaves item_ at -1 even when the open succeeds; select_item() must follow before there are bars
// or images.
bool ViewState::open_archive_unselected(const std::string& path) {
    const Snapshot before = begin();
    open_file(path);
    finish(before, part::archive | part::item | part::image);
    return has_archive();
}

// For an open archive that can no longer be used. The reason is set after the drop and stays in
// failure_ until the next change of the archive.
void ViewState::archive_lost(const std::string& reason) {
    const Snapshot before = begin();
    drop_archive();
    set_owned(failure_, reason, part::archive);
    finish(before, part::archive | part::item | part::image);
}
