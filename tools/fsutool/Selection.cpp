/*
 * Turns what the user typed about items, folders and the palette into indices and paths, or ends
 * the command with an error. Item names are resolved through Archive::find. The checks report by
 * throwing through usage_error and data_error, so a caller goes on only when they pass.
 */
#include "Selection.h"

#include "ArchiveExport.h"
#include "CommandLine.h"
#include "Exception.h"
#include "ExportNames.h"
#include "ItemNames.h"
#include "Session.h"
#include "Tool.h"

#include <algorithm>
#include <sys/stat.h>

std::vector<int32_t> chosen_items(const Archive& archive, const std::vector<std::string>& items,
                                  bool all) {
    std::vector<int32_t> chosen;
    if (all) {
        for (int32_t i = 0; i < archive.count(); ++i)
            chosen.push_back(i);
        return chosen;
    }
    for (const std::string& item : items) {
        const int32_t index = archive.find(item);
        // Duplicates are found by index, so a name and the #INDEX of the same item count once.
        if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) chosen.push_back(index);
    }
    return chosen;
}

std::string item_label_name(const Archive& archive, int32_t index) {
    return item_label_name(archive.count(), index, archive.name(index));
}

std::string as_folder(const std::string& dir) {
    return !dir.empty() && dir.back() == '/' ? dir : dir + "/";
}

void load_common(Archive& archive, const std::string& common_path) {
    try {
        archive.session().load_palette(common_path);
    } catch (const Exception& error) {
        // The archive's own messages name the file; the palette's say only what is missing.
        const std::string message = one_line(error.Message());
        // data_error throws, so the line after it is reached just when the message lacks the path.
        if (message.find(common_path) != std::string::npos) data_error(message);
        data_error("--common \"" + printable(common_path) + "\" is no COMMON.FS: " + message);
    }
}

void require_folder_or_nothing(const std::string& out) {
    struct stat info;
    // stat follows links, so a link to a folder passes. A failing stat is taken as nothing there.
    if (::stat(out.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        data_error("--out \"" + printable(out) + "\" is a file, not a folder");
}

void refuse_existing(const std::vector<std::string>& found) {
    // One file is named alone; three give the first name "and 2 more files".
    if (found.size() == 1)
        data_error("\"" + printable(found[0]) + "\" already exists; --force replaces it");
    if (found.size() > 1)
        data_error("\"" + printable(found[0]) + "\" and " +
                   counted(int64_t(found.size() - 1), "more file") +
                   " already exist; --force replaces them");
}

void require_common_out_items(const Subcommand& command, const std::vector<std::string>& items,
                              bool all) {
    if (!command.given("--common")) usage_error("missing --common COMMON.FS" + command.hint());
    if (!command.given("--out")) usage_error("missing --out DIR" + command.hint());
    // True when no item is named and --all is absent, or when both are given.
    if (items.empty() == !all) usage_error("give either --item ITEM... or --all" + command.hint());
}
