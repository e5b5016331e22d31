// fsutool patch and apply: a mod shared as a small patch file (the session's ArchivePatch and
// PatchFile), and a patch applied to an archive three-way, item by item. Conflicts are listed
// and nothing is written (exit 2) unless --force-item; every file is written through the safe
// write, nothing existing replaced without --force, --in-place keeping ARCHIVE.bak.
#include "ArchivePatch.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Exception.h"
#include "FileOpen.h"
#include "PatchSide.h"
#include "PictureFiles.h"
#include "PositionedFile.h"
#include "SafeFile.h"
#include "Tool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The version of the JSON below; raised when a field changes meaning or goes away.
constexpr int apply_json_version = 1;

// args[0] is BASE and args[1] is MOD. run_patch indexes them without a check because the command
// is registered with exactly two positionals.
struct PatchRequest {
    std::vector<std::string> args;
    std::string out;
    bool force = false;
};

// args[0] is the archive and args[1] the patch. The two force flags are independent: force allows
// an existing file to be replaced, force_item lets the patch win conflicts.
struct ApplyRequest {
    std::vector<std::string> args;
    std::string out;
    bool in_place = false, force = false, force_item = false, json = false;
};

// The whole file at `path`, up to `limit` bytes; a data error naming it otherwise.
std::vector<uint8_t> read_whole(const std::string& path, uint64_t limit) {
    const std::string named = "\"" + printable(path) + "\"";
    try {
        // The callback only words the fault; the text comes back as an Exception and is turned
        // into a data error below. An empty reason is told as not being a regular file.
        return read_whole_file(path, limit, [&](const ReadFault& fault) {
            if (fault.kind == ReadFault::too_large)
                return named + " is larger than any file of its kind";
            if (fault.kind == ReadFault::cannot_read) return "Cannot read " + named;
            return "Cannot read " + named + ": " +
                   (fault.reason.empty() ? "It is not a regular file" : fault.reason);
        });
    } catch (const Exception& error) {
        data_error(error.Message());
    }
}

// Builds the whole patch in memory and writes it only once make_patch and patch_file_bytes have
// both succeeded. An existing output is refused first, before the work of comparing two archives.
int run_patch(const PatchRequest& request, const Subcommand& command) {
    if (!command.given("--out")) usage_error("missing --out MOD.fsupatch" + command.hint());
    if (!request.force) refuse_existing(request.out);
    std::vector<uint8_t> bytes;
    Patch patch;
    core_step([&] {
        patch = make_patch(request.args[0], request.args[1]);
        bytes = patch_file_bytes(patch);
    });
    write_archive_file(request.out, bytes, request.force);
    // Each comparison adds 0 or 1. Removals are kept apart from the steps, so two change steps,
    // one add step and one entry in removals are told as 2 changed, 1 added and 1 removed.
    size_t changed = 0, added = 0;
    for (const PatchStep& step : patch.steps) {
        changed += step.kind == PatchStep::change;
        added += step.kind == PatchStep::add;
    }
    write_out(counted(int64_t(changed), "item") + " changed, " + std::to_string(added) +
              " added, " + std::to_string(patch.removals.size()) + " removed; " +
              counted(int64_t(bytes.size()), "byte") + " written to " + printable(request.out) +
              "\n");
    return exit_ok;
}

// Reads patch and archive whole, merges them in memory and writes only when no conflicts are left.
// The report is made in both cases, and its result is the exit status.
int run_apply(const ApplyRequest& request, const Subcommand& command) {
    const std::string hint = command.hint();
    // in_place is true exactly when the flag was given, so equal values mean both ways of naming
    // the output or neither.
    if (command.given("--out") == request.in_place)
        usage_error("give either --out OUT.FSU or --in-place" + hint);
    const std::string& source = request.args[0];
    // In place, ARCHIVE itself is meant to exist, so the file that must not be there yet is the
    // backup: for mod.fsu that is mod.fsu.bak, beside the resolved target.
    const std::string target = archive_target(source, request.in_place, request.out, hint);
    if (!request.force) refuse_existing(request.in_place ? target + ".bak" : target);

    // The patch is read and parsed before the archive, so a bad patch ends the command before a
    // much larger file is loaded.
    const std::vector<uint8_t> patch_bytes = read_whole(request.args[1], max_patch_file);
    Patch patch;
    core_step([&] { patch = read_patch_file(patch_bytes, request.args[1]); });
    // The limit is 4294967296 bytes, 4 GiB. The cast is needed because shifting a 32-bit int by 32
    // is undefined.
    const std::vector<uint8_t> archive = read_whole(source, uint64_t(1) << 32);
    PatchResult applied;
    core_step([&] { applied = apply_patch(archive, source, patch, request.force_item); });
    const bool written = applied.conflicts.empty();
    if (written) {
        // The backup is written from the bytes read above, so it holds exactly what the patch was
        // applied to, with no second read of the file. Here force only concerns replacing an older
        // backup.
        if (request.in_place)
            write_keeping_backup(target, target + ".bak", archive.data(), archive.size(),
                                 applied.bytes, request.force);
        else
            write_archive_file(request.out, applied.bytes, request.force);
    }
    return report_three_way(apply_json_version, applied.taken, applied.conflicts, request.json,
                            "--force-item lets the patch's items win them");
}

} // namespace

// Each command gets its own shared request, which its callback keeps alive until the command runs.
void add_patch_commands(CommandLine& cli) {
    auto patch = std::make_shared<PatchRequest>();
    Subcommand& p = cli.add(
        "patch",
        "a mod as a small patch file\n"
        "Writes MOD.fsupatch: only what MOD draws differently from BASE, items paired as diff\n"
        "and merge pair them: each changed item whole as merge takes it (the images MOD draws\n"
        "as BASE does keep BASE's packed bytes) with a hash of what BASE's item draws, the\n"
        "items added and removed, and MOD's order. fsutool apply applies it to BASE or to\n"
        "another mod of BASE; fsutool diff ARCHIVE MOD.fsupatch shows what it changes.\n"
        "Nothing existing is replaced without --force.",
        [patch](const Subcommand& given) { return run_patch(*patch, given); });
    p.positionals("BASE MOD", patch->args, 2, 2, "the original archive and the modded one");
    p.value("-o,--out", "MOD.fsupatch", patch->out, "the patch file to write");
    p.flag("-f,--force", patch->force, "replace an existing patch file");

    auto apply = std::make_shared<ApplyRequest>();
    Subcommand& a = cli.add(
        "apply",
        "a patch applied to an archive\n"
        "Three-way, item by item: an item the patch changes is taken where ARCHIVE's item still\n"
        "draws as the one the patch was made against (packed anew or not); where ARCHIVE\n"
        "changed it otherwise, removed an item the patch changes, changed one it removes, or\n"
        "added one of the same name differently, that is a conflict: all are listed and\n"
        "nothing is written (exit 2), unless --force-item lets the patch's items win. Items\n"
        "the patch does not touch stay as ARCHIVE has them, so a patch applies over other mods\n"
        "of other items. Writes OUT.FSU, or with --in-place ARCHIVE itself keeping the original\n"
        "as ARCHIVE.bak. Nothing existing is replaced without --force.",
        [apply](const Subcommand& given) { return run_apply(*apply, given); });
    a.positionals("ARCHIVE MOD.fsupatch", apply->args, 2, 2, "the archive and the patch");
    a.value("-o,--out", "OUT.FSU", apply->out, "the patched archive to write");
    a.flag("--in-place", apply->in_place, "replace ARCHIVE itself and keep ARCHIVE.bak");
    a.flag("--force-item", apply->force_item, "the patch's items win the conflicts");
    a.flag("--json", apply->json, "a JSON object: version, taken, conflicts, written");
    a.flag("-f,--force", apply->force, "replace an existing OUT.FSU (or ARCHIVE.bak)");
}

// Looks at no more than the first eight bytes, so true does not mean that the rest can be read as
// a patch; the constructor finds that out.
bool PatchSide::is_patch(const std::string& path) {
    // Opened as every reader opens, so that a FIFO given as a side is refused, not waited on.
    const PositionedFile file(path);
    uint8_t head[8] = {};
    return file.read(0, sizeof head, head) && looks_like_patch(head);
}

// Applies the patch in memory first and creates the temporary file only when that has worked. The
// patch is parsed before the archive is loaded.
PatchSide::PatchSide(const std::string& archive, const std::string& patch_path) {
    const std::vector<uint8_t> patch_bytes = read_whole(patch_path, max_patch_file);
    Patch patch;
    core_step([&] { patch = read_patch_file(patch_bytes, patch_path); });
    const std::vector<uint8_t> bytes = read_whole(archive, uint64_t(1) << 32);
    PatchResult applied;
    // Called without the force argument that run_apply passes, and conflicts end the command
    // below: a comparison against a half-applied patch would mislead.
    core_step([&] { applied = apply_patch(bytes, archive, patch); });
    if (!applied.conflicts.empty())
        data_error("\"" + printable(patch_path) + "\" does not apply to \"" + printable(archive) +
                   "\": " + counted(int64_t(applied.conflicts.size()), "conflict") +
                   " (see fsutool apply)");
    // mkstemp overwrites the six X characters in place, so the name has to be a writable string.
    // It creates the file anew under a name not in use, readable and writable by its owner only.
    std::string name = (fs::temp_directory_path() / "fsutool-patched-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) data_error(std::string("Cannot create a temporary file: ") + std::strerror(errno));
    path_ = name;
    // The result is kept rather than acted on at once, so that the descriptor is closed whether or
    // not the write worked.
    const bool ok = write_all(fd, applied.bytes.data(), applied.bytes.size());
    ::close(fd);
    if (!ok) data_error("Cannot write the temporary file \"" + printable(path_) + "\"");
}

// The file is removed by name, so path() must not be used after the object is gone. Copying is
// deleted in the class, so two objects cannot own and unlink the same file.
PatchSide::~PatchSide() {
    if (!path_.empty()) ::unlink(path_.c_str());
}
