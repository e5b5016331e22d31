// What replace and pack share: the options that say how edited pictures are read (the palette's
// gamma, the shadow, --nearest) turned into the core's PictureRules, warnings on stderr, the
// core's messages as fsutool's data errors, and the new archive written safely.
// May touch: the core (archives, imaging, session, platform); no Qt.
#pragma once

#include "FSUwriter.h"
#include "PictureReading.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Session;
class Subcommand;

// The options of the commands that read edited pictures, as given.
struct PictureOptions {
    std::string gamma, shadow, shadow_alpha;
    bool nearest = false;
};

// Adds --gamma, --shadow-alpha and --nearest to `command` (each command adds --shadow itself,
// since replace's also names the BMP's shadow index).
void add_picture_options(Subcommand& command, PictureOptions& options);

// The rules for `session`'s palette, loaded from `common` at the given gamma (a data error when
// it cannot be), with the given shadow index and alpha (usage errors for bad values).
PictureRules picture_rules(Session& session, const std::string& common, const Subcommand& command,
                           const PictureOptions& options);

// Runs `body`; an Exception of the core becomes a data error with its message, made printable.
void core_step(const std::function<void()>& body);

// "fsutool: warning: TEXT" on stderr, TEXT made printable.
void warn(const std::string& text);

// Writes `bytes` to `path` through a temporary file renamed into place, so no short file ever
// stands under the name; without `replace` nothing existing there is replaced. A data error
// naming the file when that fails. With `mode` (not -1) the file gets those permission bits, as
// the file it takes the place of had them.
void write_archive_file(const std::string& path, const std::vector<uint8_t>& bytes, bool replace,
                        int mode = -1);
// The same for `archive` written as it is laid out, a piece at a time (FSUwriter::write_archive),
// so its bytes are never held whole; the writer's fault (a file past the format's offsets) is a
// data error with its message, and nothing is left under `path`.
void write_archive_file(const std::string& path, const FSUwriter::Archive& archive, bool replace);
void write_archive_file(const std::string& path, const FSUwriter::MadeArchive& archive,
                        bool replace);

// The file an archive command writes: with `in_place` the file `source` leads to (a link is
// followed, so its .bak goes beside the real file), else `out`; a usage error (ending in `hint`)
// when `out` names `source` itself.
std::string archive_target(const std::string& source, bool in_place, const std::string& out,
                           const std::string& hint);

// --in-place: `target` replaced by `bytes` through a temporary file and a rename, its former
// content `old_bytes` kept at `backup` first (replaced only with `replace_backup`), both given
// the original's owner, group and mode where permitted; a data error naming the file that could
// not be written, warnings for what of the owner could not be kept and for other names (hard
// links) that keep the old archive.
void write_keeping_backup(const std::string& target, const std::string& backup,
                          const uint8_t* old_bytes, size_t old_size,
                          const std::vector<uint8_t>& bytes, bool replace_backup);

// Data error "\"PATH\" already exists; --force replaces it" when anything holds `path`.
void refuse_existing(const std::string& path);
