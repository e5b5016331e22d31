// ArchiveExport: the export of many items of the open archive into one folder, the one home of
// the layout that fsutool's export --all / sheet --all and the window's "Export all items..."
// write: BMP or PNG files of each item in its own folder DIR/INDEX-NAME (or DIR itself for a
// single item named alone), or each item's sprite sheet DIR/INDEX-NAME.png with its .json (or
// NAME.png). Items without images get no folder and no sheet; an item whose bounding box is
// empty gets no PNG files and no sheet either, and is named in the result. Every target is checked
// before the first is written; files go through OutputFolder, so no link is followed and, without
// `replace`, nothing is replaced; each file is written whole or not at all.
// Core code: standard C++, the session and src/platform (POSIX); the person only through
// callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Session;

enum class ArchiveExportKind { bmp, png, sheets };

struct ArchiveExportJob {
    ArchiveExportKind kind = ArchiveExportKind::bmp;
    std::string folder;             // DIR as the file system's bytes; made when missing
    std::vector<int32_t> items;     // in the order written
    std::vector<std::string> names; // the displayed name of every item of the archive (UTF-8)
    // Each item's files named by INDEX-NAME (its folder, or its sheet's name); without it, the
    // images go into DIR itself and a sheet is named NAME.png after the item.
    bool labelled = true;
    int32_t padding = 0;       // sheets only
    bool with_palette = false; // sheets only
    // Loads item `index` into the session, raising on failure; without it the session's own
    // load, raising "Loading unit failed! (item #N "NAME")".
    std::function<void(int32_t index)> load;
};

struct ArchiveExportCalls {
    // Before item `k` of the job (archive index `item`) is drawn and written.
    std::function<void(size_t k, int32_t item)> item;
    // Before file `file` of the item's `files` is drawn: false stops the export there, after
    // the files before it. The files the stopped item had written that were not there before
    // are taken away again (and its folder, when it was made and is empty then).
    std::function<bool(int32_t file, int32_t files)> go_on;
};

// An item passed over: it has images but an empty bounding box, whose 0 x 0 drawings a PNG or
// a sheet cannot hold (a BMP can, and is written as ever).
struct PassedOver {
    int32_t index;
    int32_t images;
    std::string image_names; // ", " between them, as their bytes
};

struct ArchiveExportResult {
    bool stopped = false; // go_on said no
    int32_t items = 0;    // items written whole
    int64_t files = 0;    // files of those items
    std::vector<PassedOver> passed_over;
    int32_t refused = -1; // the item whose image the renderer refused, which ends the export
    std::string message;  // then the text to show (export_failed_message)
};

// item_label_name, the "INDEX-NAME" of an item written beside others, is ItemNames.h's.

// Every target of the job that exists already, in order, as paths (a link where an item folder
// goes counts as one, since nothing is written through it). Loads each item of an image export
// in turn and calls `checked(k)` with it loaded (a sheet's targets need no item loaded).
std::vector<std::string> existing_targets(Session& session, const ArchiveExportJob& job,
                                          const std::function<void(size_t k)>& checked = {});

// Writes the job. Raises Exception when a file or folder cannot be written (the item's folder
// made for it goes again when it is empty); what was written before stays.
ArchiveExportResult run_archive_export(Session& session, const ArchiveExportJob& job, bool replace,
                                       const ArchiveExportCalls& calls = {});
