// fsutool diff: what changed between two archives, from the session's ArchiveDiff, as one line
// per change or as JSON (the session's DiffJson), each item printed as it is found; with --out,
// the session's DiffPicture of every changed image, the report then gathered first. Exit status
// 0 when they draw the same, 1 when they differ, 2 when either cannot be read or a picture cannot
// be written.
#include "ArchiveDiff.h"
#include "CommandLine.h"
#include "Commands.h"
#include "DiffJson.h"
#include "DiffPicture.h"
#include "Exception.h"
#include "ExportNames.h"
#include "PatchSide.h"
#include "Selection.h"
#include "Session.h"
#include "Tool.h"

#include <memory>

namespace {

// Filled through references bound in add_diff_command. args holds exactly two paths by the time
// run_diff reads it, because parse enforces the count.
struct DiffRequest {
    std::vector<std::string> args;
    std::string common, out;
    bool json = false, force = false;
};

// The pictures of the changed images into DIR: every target checked before the first is
// written, nothing replaced without --force.
void write_pictures(const DiffRequest& request, const ArchiveDiff& diff, const std::string& path_a,
                    const std::string& path_b) {
    Archive a(path_a), b(path_b);
    load_common(a, request.common);
    load_common(b, request.common);
    std::vector<std::string> names;
    for (int32_t i = 0; i < a.count(); ++i)
        names.push_back(a.name(i));
    require_folder_or_nothing(request.out);
    const std::string dir = as_folder(request.out);
    try {
        const std::vector<DiffPictureTarget> targets = plan_diff_pictures(diff, a.session(), names);
        std::vector<std::string> paths;
        for (const DiffPictureTarget& target : targets)
            paths.push_back(dir + target.path());
        if (!request.force) refuse_existing(existing_paths(paths));
        write_diff_pictures(targets, a.session(), b.session(), dir, request.force);
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    }
}

// The standard output in blocks rather than item by item.
struct Output {
    std::string pending;
    void put(const std::string& text) {
        pending += text;
        if (pending.size() >= (size_t(1) << 16)) flush();
    }
    void flush() {
        write_out(pending);
        pending.clear();
    }
};

// draws_same comes before the items. The items before the first difference draw the same and
// are held, as text, until it or the end is found; past `held_most` bytes they are let go and
// the scan is made again once draws_same is known, so memory stays bounded either way.
bool stream_json(const DiffRequest& request, const std::string& path_a, const std::string& path_b,
                 Output& out) {
    constexpr size_t held_most = size_t(4) << 20;
    bool first = true, found = false, overflowed = false;
    std::string held;
    const auto item_text = [&](const ItemDiff& item) {
        std::string text = diff_json_item(item, first);
        first = false;
        return text;
    };
    const auto head = [&](bool same) {
        out.put(diff_json_head(request.args[0], request.args[1], same));
    };
    diff_archives(path_a, path_b, [&](const ItemDiff& item) {
        if (!found && item.draws_same()) {
            if (!overflowed) held += item_text(item);
            if (held.size() > held_most) {
                overflowed = true;
                held = {};
            }
            return true;
        }
        if (!found) {
            found = true;
            if (overflowed) return false;
            head(false);
            out.put(held);
            held = {};
        }
        out.put(item_text(item));
        return true;
    });
    if (overflowed) {
        first = true;
        head(!found);
        diff_archives(path_a, path_b, [&](const ItemDiff& item) {
            out.put(item_text(item));
            return true;
        });
    } else if (!found) {
        head(true);
        out.put(held);
    }
    out.put(diff_json_tail(first));
    return !found;
}

// Without pictures, each item is written as it is found, so memory holds the two files and
// about one item whatever the size of the report.
int stream_report(const DiffRequest& request, const std::string& path_a,
                  const std::string& path_b) {
    Output out;
    bool same = true;
    try {
        if (request.json) {
            same = stream_json(request, path_a, path_b, out);
        } else {
            diff_archives(path_a, path_b, [&](const ItemDiff& item) {
                same = same && item.draws_same();
                out.put(diff_text(item));
                return true;
            });
        }
    } catch (const Exception& error) {
        out.flush();
        data_error(one_line(error.Message()));
    }
    out.flush();
    return same ? exit_ok : 1;
}

int run_diff(const DiffRequest& request, const Subcommand& command) {
    if (command.given("--out") && !command.given("--common"))
        usage_error("--out needs --common COMMON.FS" + command.hint());
    // A patch as either side stands for the other side with the patch applied.
    const bool patch_a = PatchSide::is_patch(request.args[0]);
    const bool patch_b = PatchSide::is_patch(request.args[1]);
    if (patch_a && patch_b) usage_error("at most one of A and B can be a patch" + command.hint());
    std::unique_ptr<PatchSide> patched;
    if (patch_a) patched = std::make_unique<PatchSide>(request.args[1], request.args[0]);
    if (patch_b) patched = std::make_unique<PatchSide>(request.args[0], request.args[1]);
    const std::string path_a = patch_a ? patched->path() : request.args[0];
    const std::string path_b = patch_b ? patched->path() : request.args[1];
    if (command.given("--out")) {
        // The pictures are all planned before the first is written: the report is gathered.
        ArchiveDiff diff;
        try {
            diff = diff_archives(path_a, path_b);
        } catch (const Exception& error) {
            data_error(one_line(error.Message()));
        }
        write_pictures(request, diff, path_a, path_b);
        write_out(request.json ? diff_json(diff, request.args[0], request.args[1])
                               : diff_text(diff));
        return diff.draws_same() ? exit_ok : 1;
    }
    return stream_report(request, path_a, path_b);
}

} // namespace

void add_diff_command(CommandLine& cli) {
    auto request = std::make_shared<DiffRequest>();
    Subcommand& d = cli.add(
        "diff",
        "what changed between two archives\n"
        "Matches the items of A and B by stored name (then by the name shown) and reports,\n"
        "one line each, a stored name changed and the items added,\n"
        "removed, renamed (all images equal under another name) or moved, and for a changed\n"
        "item its image count, bounds and grouping, and per image whether it was repacked\n"
        "(drawn the same) or changed, with the changed pixels and their rectangle. Exit\n"
        "status 0 when A and B draw the same, 1 when they differ, 2 on a file error.\n"
        "With --out, one PNG per changed image shows A, B and the changed pixels side by side.\n"
        "A patch file (fsutool patch) as A or B stands for the other side with it applied.",
        [request](const Subcommand& given) { return run_diff(*request, given); });
    d.usage_status(exit_data); // 1 is "they differ"
    d.positionals("A B", request->args, 2, 2, "the two FSU archives");
    d.flag("--json", request->json,
           "a JSON object: version, a, b, draws_same and per changed item its status, moved, "
           "stored_changed, a and b (index from 1, name, stored, bounds, grouping) and images");
    d.value("-c,--common", "COMMON.FS", request->common,
            "the game's archive holding UNITS.PAL and SYSTEM.PAL (needed by --out)");
    d.value("-o,--out", "DIR", request->out,
            "one PNG per changed image, A | B | changed pixels, in DIR/INDEX-NAME/ as export "
            "--all names A's images; made when missing");
    d.flag("-f,--force", request->force, "replace existing files");
}
