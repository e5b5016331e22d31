// ViewState: what is shown, in one place, for every window and the web page: the open archive
// and item, the group and the two bar positions with the image they give, the display settings,
// the view settings with playback, the comparison partner and the status texts. It is changed
// only through its methods, which apply the session's browsing rules (BarMapping, the ranges of
// DisplaySettings and ViewSettings) and then tell the observers once, naming the parts that
// changed; a status text belongs to the part it describes and goes when that part changes.
// Core code: standard C++ and the session; drawing and controls are the observers'.
//
// How the classic window's handlers map onto it (each handler's controls are then set from the
// state by the window as an observer; the window keeps its error boxes and dialogs):
//   MMopenClick  the window's dialog and existence test, then open_archive(path): the old archive
//                goes, the new one opens and its first item is selected (LBfsuClick's step);
//                false: failure() holds the message for the error box.
//   LBfsuClick   select_item(row); false after a failed decode: failure() is "Loading unit
//                failed!" and the state is that of no archive.
//   CBgrpChange  set_group(selection): ranges of the group, both bars 0.
//   TBlev1Change set_lev1(value); TBlev2Change set_lev2(value): held to the bars' ranges.
//   TBgmaChange  set_gamma_position(position); CBzoomClick set_zoom(checked).
//   FormResize   no change of state: the picture draws image() again at its new size.
//   FormShow     set_colours, load_palette, set_gamma_position, set_zoom, set_view as read.
//   FormClose    close_archive().
//   MMexpClick   exporting_image(i) per image, export_done(part::item) at the end; the sheet
//                and animation exports export_done(part::item), "Export all items"
//                export_done(part::archive); Copy image image_copied().
//   View menu    set_scale, set_centre, set_checkerboard, set_speed, play / stop / toggle_play;
//                the playback timer calls step(). All images: show_image(index). Compare with:
//                set_comparison / end_comparison / set_mark_changed. Palette hover:
//                set_palette_line, a click on a colour set_highlight; the pixel tooltip
//                set_pixel_line.
// The page's main.js the same way: open_archive and item_chosen → open_archive, select_item;
// the bars' group and input events → set_group, set_lev1, set_lev2; the grid's click →
// show_image; the gamma, zoom, scale, centre, checker and speed controls → their setters;
// export_item and the worker's progress → exporting_image, exporting_item, export_done; the
// inspector → set_pixel_line. Its modules then read what they show from the state.
// Where the classic window leaves a text as it was, so does the state: image_text() keeps the
// last image's name through an item without images. What belonged to an archive that is gone
// is gone with it: after a failed open or decode the state is that of no archive (the window's
// start), the comparison ends, playback stops.
#pragma once

#include "BarMapping.h"
#include "DisplaySettings.h"
#include "ViewSettings.h"

#include <cstdint>
#include <string>
#include <vector>

class Session;
class ViewState;

// The parts of what is shown that a change may touch, as bits of one Parts value. An open or
// close of an archive, and every decode, names the item and the image as well.
using Parts = uint32_t;
namespace part {
inline constexpr Parts archive = 1u << 0;    // the archive open, its path and items
inline constexpr Parts item = 1u << 1;       // the item loaded (also decoded anew) and its roles
inline constexpr Parts image = 1u << 2;      // the group, the bars, their ranges, the image
inline constexpr Parts display = 1u << 3;    // gamma, Zoom, colours, the palette
inline constexpr Parts view = 1u << 4;       // scale, centre, checkerboard, speed, playing
inline constexpr Parts comparison = 1u << 5; // the partner and its marks
inline constexpr Parts status = 1u << 6;     // any status text
inline constexpr Parts all = (1u << 7) - 1;
} // namespace part

// Told once per change of the state, after it is complete.
class ViewObserver {
public:
    virtual ~ViewObserver() = default;
    virtual void changed(const ViewState& state, Parts parts) = 0;
};

class ViewState {
public:
    // The bars' ranges without an item loaded: those the classic window's bars are made with.
    static constexpr BarRanges idle_ranges = {10, 10};

    // What the view settings hold of the picture and playback (ViewSettings keeps them in
    // config.ini with the windows' places).
    struct View {
        int32_t scale = ViewSettings::min_scale;
        bool centre = false;
        bool checkerboard = false;
        int32_t speed = ViewSettings::default_speed;
        bool playing = false;
        // The palette index whose pixels the picture marks (the palette window's choice), -1
        // for none.
        int32_t highlight = -1;
        bool operator==(const View&) const = default;
    };

    // The archive compared with the open one ("File > Compare with..."), none while path is
    // empty.
    struct Comparison {
        std::string path; // the file system's bytes
        std::string name; // as shown, its file name
        bool mark_changed = false;
        bool operator==(const Comparison&) const = default;
    };

    // Over `session`, whose palette, archive and settings it changes from now on; the session's
    // archive is closed.
    explicit ViewState(Session& session);
    ViewState(const ViewState&) = delete;
    ViewState& operator=(const ViewState&) = delete;

    // Observers are told in the order added. One added while they are told hears from the next
    // change on; one removed is not told again. A change an observer makes is told, once, after
    // every observer has heard of the current one.
    void add_observer(ViewObserver& observer);
    void remove_observer(ViewObserver& observer);

    const Session& session() const { return session_; }

    // --- Archive and item.
    // Closes the archive held, then opens the one at `path` and selects its first item (as
    // select_item does). False when it cannot be read: failure() says why, nothing is open.
    bool open_archive(const std::string& path);
    // The same without selecting an item: item() is -1 until select_item (a caller that lists
    // the items first, as the web module's openArchive, whose decode of each item is asked
    // for alone).
    bool open_archive_unselected(const std::string& path);
    void close_archive();
    // The session dropped its archive behind the state's back (a decode of its own that failed,
    // as an export of every item makes): the state of no archive, failure() `reason`.
    void archive_lost(const std::string& reason);
    // Decodes item `index` of the open archive (again when it is the one loaded) and sets the
    // group box and bars for it: the item's group, both bars 0. False, with nothing changed,
    // without an archive or for an index outside it; false after a failed decode, which drops
    // the archive: failure() is "Loading unit failed!".
    bool select_item(int32_t index);
    bool has_archive() const;
    const std::string& archive_path() const { return archive_path_; }
    int32_t item_count() const;
    // The item loaded, -1 for none.
    int32_t item() const { return item_; }
    int32_t image_count() const;

    // --- Group, bars and image.
    // The group box's selection (group_moving or group_standing). Without an item it is only
    // kept; with one it counts only for an item whose group box is enabled, and sets the bars'
    // ranges for the group with both bars at 0, also for the group already chosen.
    void set_group(int32_t group);
    int32_t group() const { return group_; }
    bool group_enabled() const;
    Lev2Role lev2_role() const;
    BarRanges ranges() const { return ranges_; }
    // The bars, held to their ranges.
    void set_lev1(int32_t position);
    void set_lev2(int32_t position);
    int32_t lev1() const { return lev1_; }
    int32_t lev2() const { return lev2_; }
    // Shows image `index` of the item: through the group and bars when a position shows it
    // (also when the bars are there already), else as chosen alone until the group or a bar
    // changes. Nothing for an index outside the item.
    void show_image(int32_t index);
    // The image shown, -1 for none (no item, or one without images).
    int32_t image() const;
    // Whether image() is one no bar position shows, chosen by show_image.
    bool image_chosen_alone() const { return chosen_ >= 0 && image() == chosen_; }

    // --- Display.
    // Builds the palette from the COMMON.FS archive at `common_path` (Session::load_palette).
    // False when it cannot: failure() says why; the palette in use (if any) stays.
    bool load_palette(const std::string& common_path);
    bool has_palette() const;
    // Held to 0 to DisplaySettings::gamma_position_max; the palette's gamma follows.
    void set_gamma_position(int32_t position);
    void set_zoom(bool zoom);
    void set_colours(uint8_t background, uint8_t shadow);
    const DisplaySettings& display() const;

    // --- View and playback.
    const View& view() const { return view_; }
    // Everything as `view` holds it, each held to its range (a highlight outside 0 to 255 is
    // none); a playing of `view` counts as play().
    void set_view(const View& view);
    void set_scale(int32_t scale);
    void set_centre(bool centre);
    // Also the picture's background (DisplaySettings::picture_background).
    void set_checkerboard(bool checkerboard);
    void set_speed(int32_t images_per_second);
    void set_highlight(int32_t index);
    // Plays when there is something to play: an item with images and a second bar of more than
    // one position. Playing stops by itself as soon as that is no longer so.
    bool can_play() const;
    void play();
    void stop();
    void toggle_play();
    // One step of playback: the second bar's next position, from its last back to 0.
    void step();

    // --- Comparison.
    // Compares the open archive with the one at `path` (the window has read both): none
    // without an archive; a new comparison starts with its marks off. It ends when the open
    // archive changes.
    void set_comparison(const std::string& path, const std::string& name);
    void end_comparison();
    void set_mark_changed(bool mark);
    const Comparison& comparison() const { return comparison_; }
    bool comparing() const { return !comparison_.path.empty(); }

    // --- Status texts.
    // The status bar's panels 0, 1, 3 and 4: "N items" ("0 items" without an archive), "#N"
    // of the item loaded ("#0" for none), "N images" ("0 images"), the name of the image last
    // shown (its bytes; kept through an item without images, empty after the archive changed).
    std::string items_text() const;
    std::string item_text() const;
    std::string images_text() const;
    const std::string& image_text() const { return image_text_; }
    // Panel 2: what was last done, empty once the part it tells of changes (see the setters).
    const std::string& message() const { return message_.text; }
    // The palette window's line: the colour under the pointer, empty once the display changes.
    const std::string& palette_line() const { return palette_line_.text; }
    // The picture's pixel report (the tooltip, the page's inspector): the pixel under the
    // pointer, empty once the image, the display or the view changes under it.
    const std::string& pixel_line() const { return pixel_line_.text; }
    // Why the last open of an archive or palette, or the last decode, failed; empty once the
    // archive (or the palette) changes again.
    const std::string& failure() const { return failure_.text; }

    // " Exporting image #N" for image `index`, about the item; " Exporting item #N" for item
    // `index` of an export of every item, about the archive.
    void exporting_image(int32_t index);
    void exporting_item(int32_t index);
    // " Export done!", about `about` (part::item for the item's images, sheet or animation,
    // part::archive for every item).
    void export_done(Parts about);
    // " Image copied", about the image and the display it was drawn with.
    void image_copied();
    // Any other text in panel 2, gone once a part of `about` changes.
    void set_message(const std::string& text, Parts about);
    void set_palette_line(const std::string& text);
    void set_pixel_line(const std::string& text);

private:
    // A status text and the parts whose change takes it away.
    struct Owned {
        std::string text;
        Parts about = 0;
        uint32_t set_in = 0; // the change that set it
    };
    struct Snapshot;
    // Starts a change: what is shown before it.
    Snapshot begin();
    // Tells the observers what differs from `before`, with `also` (a decode anew changes the
    // item even when every value stays), after the owned texts of changed parts are cleared.
    void finish(const Snapshot& before, Parts also = 0);
    void notify(Parts parts);

    // The state without an item: idle bars, nothing chosen.
    void reset_item();
    // The bars' ranges for the group chosen, both bars 0.
    void reset_bars();
    void drop_archive();
    // Drops the archive held and opens the one at `path`, without an item; false (failure()
    // saying why) when it cannot be read.
    bool open_file(const std::string& path);
    void set_owned(Owned& owned, const std::string& text, Parts about);

    Session& session_;
    std::string archive_path_;
    int32_t item_ = -1;
    int32_t group_ = group_moving;
    BarRanges ranges_ = idle_ranges;
    int32_t lev1_ = 0;
    int32_t lev2_ = 0;
    int32_t chosen_ = -1;
    View view_;
    Comparison comparison_;
    std::string image_text_;
    Owned message_;
    Owned palette_line_;
    Owned pixel_line_;
    Owned failure_;
    // Counts every palette built or failed, so that a new one shows as a change of the display.
    uint32_t palette_serial_ = 0;
    // Counts changes: a text set during a change is not taken away by that change.
    uint32_t change_ = 0;

    std::vector<ViewObserver*> observers_;
    bool notifying_ = false;
    Parts pending_ = 0;
};
