// The items a command works on and where their files go: --item ITEM... or --all resolved to
// indices, the INDEX-NAME form that --all and several items give each item, and the palette
// loaded into the archive's session. May touch: the session and the core; no Qt.
#pragma once

#include "ItemNames.h"

#include <cstdint>
#include <string>
#include <vector>

class Archive;
class Subcommand;

// The indices of `items` (each once, in the order first named), or of every item with `all`.
std::vector<int32_t> chosen_items(const Archive& archive, const std::vector<std::string>& items,
                                  bool all);

// "INDEX-NAME" for item `index`: the index counted from 1 and padded to the width of the largest,
// so the names sort in the archive's order, and the item's safe name.
std::string item_label_name(const Archive& archive, int32_t index);

// The default cap of one image's bitmap (--max-image-bytes): far above any unit's sprites, far
// below what a damaged archive's bounds can ask for (up to the bitmap's own limit of 1 GiB each).
inline constexpr int64_t default_max_image_bytes = int64_t(256) << 20;
// (item_label_name(count, index, name) for an item of any list is the session's,
// ItemNames.h.)

// `dir` with one '/' at its end.
std::string as_folder(const std::string& dir);

// Builds the session's palette from the COMMON.FS archive at `common_path`; a failure is a data
// error naming the file, with the session's message.
void load_common(Archive& archive, const std::string& common_path);

// --out DIR: a folder, or nothing yet (it is made); an existing file there is a data error.
void require_folder_or_nothing(const std::string& out);

// Without --force: a data error naming the first of `found` (the targets that exist already) and
// how many more there are; nothing when none does.
void refuse_existing(const std::vector<std::string>& found);

// The usage errors of the commands that draw chosen items (export, sheet), in this order:
// --common missing, --out missing, neither or both of --item and --all.
void require_common_out_items(const Subcommand& command, const std::vector<std::string>& items,
                              bool all);
