// SafeFile: the primitives of a save that never leaves a half-written file under its final name
// and never writes through a symbolic link planted where a folder or file should be. Every file
// is written under a temporary name of ours beside its final name and renamed into place; the
// temporary is removed on every failure, and one left by a killed process is cleaned up later.
// POSIX (Linux) only; no Qt. Functions return 0 or an errno value; OutputFolder wraps them in
// Exceptions for the export.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

// Our temporary names: NAME.tmpPID-N, in the folder of NAME. A NAME too long for the file
// system's 255 bytes with the suffix is cut to its first `temporary_prefix_max` bytes. NAME may
// be a path (with AT_FDCWD as the folder below): its folders stay, its last part is cut.
constexpr size_t temporary_prefix_max = 200;
std::string temporary_name(std::string_view name, pid_t pid, unsigned serial);

// The PID in `entry` when it is a temporary name of ours for `name`, or for any name when `name`
// is empty; nothing otherwise.
std::optional<pid_t> temporary_owner(std::string_view entry, std::string_view name = {});

// Creates a new file of our temporary pattern for `name` in the folder `dirfd` (O_EXCL, never
// following a link), mode 0666 less the umask. The descriptor, or -1 with errno set.
int create_temporary(int dirfd, std::string_view name, std::string& temporary);

// Removes the temporaries of our pattern for `name` (any name when empty) in the folder `dirfd`
// that a process no longer running left behind: regular files owned by us whose PID is not
// alive. A live PID (another running copy, or this process) keeps its file. Returns how many
// were removed; a folder that cannot be listed removes none.
int clean_stale_temporaries(int dirfd, std::string_view name = {});
// The same for the file at `path` (its folder, its name): what a killed save of it left.
int clean_stale_temporaries_of(const std::string& path);

// Writes every byte, resuming after short writes and EINTR. False with errno set (ENOSPC, EFBIG
// once SIGXFSZ is ignored, EIO...).
bool write_all(int fd, const void* data, size_t size);
bool write_all(int fd, iovec* parts, int count); // `parts` is used up

// Moves `temporary` to `name`, both in `dirfd`. With `replace` a file of that name is replaced in
// one step (renameat); without it nothing there is ever replaced: EEXIST when anything (a file,
// folder or link) holds the name, even one that appeared a moment ago (renameat2 with
// RENAME_NOREPLACE, or link_into_place where the file system lacks it).
int move_into_place(int dirfd, const std::string& temporary, const std::string& name, bool replace);
// The no-replace move for file systems without RENAME_NOREPLACE: a hard link under `name`, which
// fails when the name is taken, then the temporary name removed.
int link_into_place(int dirfd, const std::string& temporary, const std::string& name);

// Writes a file `name` into the folder `dirfd` (or a path, with AT_FDCWD) so that no short file
// ever stands under `name`: `writer` fills a new unnamed file (O_TMPFILE), returning false with
// errno set when it fails, which is then linked under `name` (a link never replaces: EEXIST when
// the name is taken); with `replace` a taken name is replaced by a rename from a temporary name.
// A process killed mid-write leaves nothing behind. Where the file system has no unnamed files,
// the file is written to a temporary of our pattern and moved with move_into_place; `writer` may
// then be called a second time, on a new file, so it must write the whole content each time.
// With `sync` the data reaches the disk before the file gets its name. On any failure nothing
// under `name` has changed and no temporary is left. 0 or the errno of the failure.
using FileWriter = std::function<bool(int fd)>;
int write_file_at(int dirfd, const std::string& name, const FileWriter& writer, bool replace,
                  bool sync = false);
// write_file_at's way where unnamed files are missing: a temporary of our pattern beside `name`,
// moved into place. A process killed mid-write leaves the temporary (clean_stale_temporaries).
int write_named_file_at(int dirfd, const std::string& name, const FileWriter& writer, bool replace,
                        bool sync = false);

// What a file written in the place of another could not take over from it.
struct TakenOver {
    bool owner = true;       // the new file has the old one's owner
    bool group = true;       // and its group
    nlink_t other_names = 0; // names (hard links) of the old file that go on naming the old one
};

// Gives the open file `fd` the owner, group and permission bits of `like` (what stat found for
// the file it takes the place of): the owner and group where permitted (root gives any; a user
// may give a file of theirs a group they belong to), then the mode in any case (a change of
// owner clears the set-id bits). False with errno set when the mode cannot be set; `taken` says
// what of the owner and group could not be given.
bool take_over_owner(int fd, const struct stat& like, TakenOver& taken);

// Replaces the regular file `path` (a resolved path: a link there would itself be replaced) by
// what `writer`, after taking away the temporaries a killed run left for either name,
// writes, keeping what it held at `backup` first (written by `old_writer`): each written as
// write_file_at writes, given the original's owner, group and mode before it gets its name. The
// backup replaces a file of its name only with `replace_backup`. When writing `path` fails, the
// backup this call made is taken away again, so that a retry needs no --force and the original
// stands as it was. 0 or the errno of the failure, `failed` the path that could not be written;
// `taken` as take_over_owner says it, with the original's other names.
int replace_keeping_backup(const std::string& path, const std::string& backup,
                           const FileWriter& old_writer, const FileWriter& writer,
                           bool replace_backup, TakenOver& taken, std::string& failed);

// Opens the folder `path` (relative to `dirfd`, or absolute) for the *at calls above. With
// `follow` false a symbolic link in its place is refused (ELOOP), as is anything not a folder
// (ENOTDIR). -1 with errno set.
int open_folder(int dirfd, const char* path, bool follow);
// Creates the folder `name` in `dirfd` when nothing has that name, then opens it without
// following a link: an existing folder is taken, a symbolic link is refused (ELOOP), a file is
// refused (ENOTDIR). `created` tells whether this call made it. -1 with errno set.
int make_folder(int dirfd, const char* name, bool& created);

// Ignores SIGXFSZ for the whole process, so a write past the file size limit (ulimit -f) fails
// with EFBIG like any other write error instead of killing the program. Call once at start-up.
void ignore_file_size_signal();
