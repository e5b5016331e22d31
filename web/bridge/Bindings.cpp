// The module's one class, FsuSession, over WebSession, and applyPatch (embind). fsu.js is its
// only user.
#include "PatchBridge.h"
#include "WebSession.h"

#include <emscripten/bind.h>

EMSCRIPTEN_BINDINGS(fsu_core) {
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
        .function("changedImages", &WebSession::changed_images);
    emscripten::function("applyPatch", &apply_patch_files);
}
