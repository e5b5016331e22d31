// The module's one class, FsuSession, over WebSession and its view state, and applyPatch
// (embind). fsu.js is its only user.
#include "PatchBridge.h"
#include "WebSession.h"

#include <emscripten/bind.h>

namespace {

// A method of the session's view state as a function of the module's class.
template <auto method> struct OnView;
// Matching on the pointer's type recovers the return type and parameter list, so a binding names
// the method and nothing else: for a method void(int32_t), R is void and Args is int32_t. The
// pattern covers plain non-const methods. A const or noexcept one falls back to the undefined
// template above and stops the build, and needs a specialisation of its own.
template <class R, class... Args, R (ViewState::*method)(Args...)> struct OnView<method> {
    // embind takes a free function whose first parameter is a reference to the bound class as an
    // instance method, so script passes just the remaining arguments. The view state is fetched
    // from the session at each call, so no reference to it is held between calls. The arguments
    // are passed on as lvalues: a by-value parameter is copied once more, and a method taking an
    // rvalue reference would not compile.
    static R call(WebSession& session, Args... args) { return (session.view().*method)(args...); }
};

} // namespace

// The block runs while the module starts up, before script can construct a session. Its label has
// to be unique among the binding blocks linked together and is not a name script sees.
EMSCRIPTEN_BINDINGS(fsu_core) {
    // The quoted names are the contract with the script: renaming a C++ method is harmless while
    // its string stays, but a changed string fails there at run time, not in this build. Entries
    // made with class_function need no session and are called on FsuSession itself; the others
    // need an instance. An instance made with new lives on the module's heap until script calls
    // delete() on it.
    emscripten::class_<WebSession>("FsuSession")
        .constructor<>()
        .function("openCommon", &WebSession::open_common)
        .function("openArchive", &WebSession::open_archive)
        .class_function("isCommon", &WebSession::is_common)
        .function("findItems", &WebSession::find_items)
        .function("items", &WebSession::items)
        .function("loadItem", &WebSession::load_item)
        .function("itemInfo", &WebSession::item_info)
        .function("groups", &WebSession::groups)
        .function("bars", &WebSession::bars)
        .function("imageIndex", &WebSession::image_index)
        .function("barPosition", &WebSession::bar_position)
        .function("unreachable", &WebSession::unreachable)
        .function("setSettings", &WebSession::set_settings)
        .function("draw", &WebSession::draw)
        .function("picture", &WebSession::picture)
        .function("pixelReport", &WebSession::pixel_report)
        .function("exportImages", &WebSession::export_images)
        .function("exportSheet", &WebSession::export_sheet)
        .function("exportAll", &WebSession::export_all)
        .function("gridRows", &WebSession::grid_rows)
        .class_function("defaults", &WebSession::defaults)
        .class_function("viewDefaults", &WebSession::view_defaults)
        .class_function("nextPosition", &WebSession::next_position)
        .class_function("offeredSpeed", &WebSession::offered_speed)
        .class_function("gammaLabel", &WebSession::gamma_label)
        .function("exportAnimation", &WebSession::export_animation)
        .function("imagePng", &WebSession::image_png)
        .function("paletteColours", &WebSession::palette_colours)
        .function("setHighlight", &WebSession::set_highlight)
        .function("compareWith", &WebSession::compare_with)
        .function("closeComparison", &WebSession::close_comparison)
        .function("comparison", &WebSession::comparison)
        .function("changedImages", &WebSession::changed_images)
        .function("onChange", &WebSession::on_change)
        .function("snapshot", &WebSession::snapshot)
        .class_function("partBits", &WebSession::part_bits)
        .function("viewOpen", &WebSession::view_open)
        .function("setColours", &WebSession::set_colours)
        // The view state's own methods, handed over as they are.
        .function("closeArchive", &OnView<&ViewState::close_archive>::call)
        .function("selectItem", &OnView<&ViewState::select_item>::call)
        .function("setGroup", &OnView<&ViewState::set_group>::call)
        .function("setLev1", &OnView<&ViewState::set_lev1>::call)
        .function("setLev2", &OnView<&ViewState::set_lev2>::call)
        .function("showImage", &OnView<&ViewState::show_image>::call)
        .function("setGammaPosition", &OnView<&ViewState::set_gamma_position>::call)
        .function("setZoom", &OnView<&ViewState::set_zoom>::call)
        .function("setScale", &OnView<&ViewState::set_scale>::call)
        .function("setCentre", &OnView<&ViewState::set_centre>::call)
        .function("setCheckerboard", &OnView<&ViewState::set_checkerboard>::call)
        .function("setSpeed", &OnView<&ViewState::set_speed>::call)
        .function("play", &OnView<&ViewState::play>::call)
        .function("stop", &OnView<&ViewState::stop>::call)
        .function("togglePlay", &OnView<&ViewState::toggle_play>::call)
        .function("step", &OnView<&ViewState::step>::call)
        .function("setMarkChanged", &OnView<&ViewState::set_mark_changed>::call)
        .function("exportingImage", &OnView<&ViewState::exporting_image>::call)
        .function("exportingItem", &OnView<&ViewState::exporting_item>::call)
        .function("exportDone", &OnView<&ViewState::export_done>::call)
        .function("imageCopied", &OnView<&ViewState::image_copied>::call)
        .function("setMessage", &OnView<&ViewState::set_message>::call)
        .function("setPaletteLine", &OnView<&ViewState::set_palette_line>::call)
        .function("setPixelLine", &OnView<&ViewState::set_pixel_line>::call)
        .function("exportSettings", &WebSession::export_settings);
    // Bound on the module, not the class: it takes three paths (archive, patch, output) and no
    // session, so it can be called before any FsuSession exists.
    emscripten::function("applyPatch", &apply_patch_files);
}
