// fsutool merge: mods merged into their BASE by the session's ArchiveMerge, written as pack
// writes (a temporary file renamed into place, nothing replaced without --force), item by item
// as the writer lays it out rather than whole in memory. Conflicts are listed and nothing is
// written, unless --prefer names the mod that wins them.
#include "ArchiveMerge.h"
#include "Args.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Exception.h"
#include "PictureFiles.h"
#include "Tool.h"

#include <memory>

namespace {

// The version of the JSON below; raised when a field changes meaning or goes away.
constexpr int merge_json_version = 1;

// args[0] is BASE and the rest are the mods in the order given, which is the order --prefer counts
// them in.
struct MergeRequest {
    std::vector<std::string> args;
    std::string out, prefer;
    bool json = false, force = false;
};

int run_merge(const MergeRequest& request, const Subcommand& command) {
    if (!command.given("--out")) usage_error("missing --out OUT.FSU" + command.hint());
    const std::vector<std::string> mods(request.args.begin() + 1, request.args.end());
    const int prefer = command.given("--prefer")
                           ? parse_in_range("--prefer", request.prefer, 1, int32_t(mods.size()),
                                            "a mod's number", command.hint())
                           : 0;
    if (!request.force) refuse_existing(request.out);
    MergeResult merged;
    try {
        merged = merge_archives(request.args[0], mods, prefer);
    } catch (const Exception& error) {
        data_error(one_line(error.Message()));
    }
    if (merged.conflicts.empty()) write_archive_file(request.out, merged.merged, request.force);
    return report_three_way(merge_json_version, merged.taken, merged.conflicts, request.json,
                            "--prefer N lets mod N win them");
}

} // namespace

void add_merge_command(CommandLine& cli) {
    auto request = std::make_shared<MergeRequest>();
    Subcommand& m = cli.add(
        "merge",
        "mods merged into the archive they were made from\n"
        "A three-way merge of each MOD against BASE, item by item and image by image, by what\n"
        "the images draw (an image packed anew that draws the same is unchanged): a change\n"
        "one mod makes is taken, the same change made by several is taken once, and different\n"
        "changes to one image (or an item added twice with different images, or removed by one\n"
        "mod and changed by another) are conflicts: listed, and nothing is written unless\n"
        "--prefer N names the mod that wins them. Items keep BASE's order; added items follow\n"
        "in the mods' order; unchanged images keep BASE's packed bytes.",
        [request](const Subcommand& given) { return run_merge(*request, given); });
    m.positionals("BASE MOD...", request->args, 2, 1000, "the original archive and the mods");
    m.value("-o,--out", "OUT.FSU", request->out, "the merged archive to write");
    m.value("--prefer", "N", request->prefer, "mod N (from 1) wins the conflicts it is in");
    m.flag("--json", request->json, "a JSON object: version, taken, conflicts, written");
    m.flag("-f,--force", request->force, "replace an existing OUT.FSU");
}
