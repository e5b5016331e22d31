// fsutool common: COMMON.FS opened up through the session's CommonArchive: list its members,
// extract them, replace one, or make a palette mod from an editor's palette file. Every new
// archive is checked as start-up checks it and written through the safe write; nothing existing
// is replaced without --force.
#include "Args.h"
#include "CommandLine.h"
#include "Commands.h"
#include "CommonArchive.h"
#include "DisplaySettings.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSarchive.h"
#include "IndexedImage.h"
#include "PaletteFile.h"
#include "PictureFiles.h"
#include "Selection.h"
#include "Tool.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace {

// The version of the JSON below; raised when a field changes meaning or goes away.
constexpr int common_json_version = 1;

// Filled by the parser through the references bound in add_common_command, then read by the action
// that runs.
struct CommonRequest {
    // args[0] is the action and args[1] the archive; what follows depends on the action: member
    // names for extract, a member and a file for replace, a palette file for palette.
    std::vector<std::string> args; // ACTION COMMON.FS ...
    std::string out, gamma;
    bool json = false, all = false, force = false;
};

std::unique_ptr<FSarchive> open_common(const std::string& path) {
    std::unique_ptr<FSarchive> archive;
    // The archive is made inside the lambda, so it is handed out through the outer pointer; the
    // caller owns it.
    core_step([&] { archive = std::make_unique<FSarchive>(path.c_str()); });
    return archive;
}

std::vector<uint8_t> read_input(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A member is a small file; the picture readers' cap (256 MiB) is far above any.
    core_step([&] { bytes = read_picture_file(path); });
    return bytes;
}

// Gives the same three values per member in both forms: a versioned JSON object, or one line each
// with tabs between name, size and offset.
int run_list(const CommonRequest& request, const FSarchive& archive) {
    const std::vector<CommonListing> members = common_listing(archive);
    if (request.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const CommonListing& m : members)
            list.push_back({{"name", m.name}, {"size", m.size}, {"offset", m.offset}});
        const nlohmann::ordered_json doc = {
            {"version", common_json_version}, {"archive", request.args[1]}, {"members", list}};
        // Member names need not be valid UTF-8, and dump would throw on a bad byte by default; the
        // replace handler writes a replacement character instead.
        write_out(doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        return exit_ok;
    }
    std::string text;
    for (const CommonListing& m : members)
        text += printable(m.name) + "\t" + std::to_string(m.size) + "\t" +
                std::to_string(m.offset) + "\n";
    write_out(text);
    return exit_ok;
}

// Works in three passes: choose the entries, settle a target path for each, then write. `found`
// and `targets` run in parallel, so entry i goes to target i. The entries are pointers into the
// archive, which must outlive the call.
int run_extract(const CommonRequest& request, const FSarchive& archive, const std::string& hint) {
    const std::vector<std::string> asked(request.args.begin() + 2, request.args.end());
    // True when both sides agree: no names and no --all, or names together with --all. Exactly one
    // of the two must be given.
    if (asked.empty() == !request.all) usage_error("give the MEMBER names or --all" + hint);
    if (request.out.empty()) usage_error("missing --out DIR|FILE" + hint);
    std::vector<const FSentry*> found;
    // Keyed by entry, not by the typed name, so two spellings that find resolves to one member
    // extract it once and do not collide as targets.
    std::set<const FSentry*> seen;
    if (request.all)
        for (int32_t i = 0; i < archive.entry_count; ++i)
            found.push_back(&archive.entries[i]);
    // With --all this list is empty and the loop does nothing.
    for (const std::string& name : asked) {
        const FSentry* e = archive.find(name.c_str());
        if (e == nullptr)
            data_error("\"" + printable(request.args[1]) + "\" holds no member \"" +
                       printable(name) + "\" (see fsutool common list)");
        if (seen.insert(e).second) found.push_back(e);
    }
    struct stat info;
    // A single named member goes to the path itself unless that is an existing folder. --all means
    // a folder even for an archive of one member, so the result's shape does not depend on the
    // member count.
    const bool to_folder = found.size() > 1 || request.all ||
                           (::stat(request.out.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    std::vector<std::string> targets;
    if (to_folder) {
        require_folder_or_nothing(request.out);
        std::error_code error;
        std::filesystem::create_directories(request.out, error);
        const std::string dir = as_folder(request.out);
        // Different stored names can become the same safe name, and the second would then land on
        // the first one's file. The clash is found while the targets are collected, before any
        // member is written.
        std::set<std::string> names;
        for (const FSentry* e : found) {
            // A stored name is bytes from a stranger: one safe component inside DIR.
            const std::string name = safe_file_name(e->full_name);
            if (!names.insert(name).second)
                data_error("members \"" + printable(e->full_name) +
                           "\" and another one are both "
                           "written as \"" +
                           printable(name) + "\"; extract them one at a time");
            targets.push_back(dir + name);
        }
    } else {
        targets.push_back(request.out);
    }
    // Every target is checked before the first write, so one existing file stops the run with no
    // member written; the force flag also goes on to each write.
    if (!request.force) refuse_existing(existing_paths(targets));
    for (size_t i = 0; i < found.size(); ++i)
        write_archive_file(targets[i],
                           std::vector<uint8_t>(found[i]->data, found[i]->data + found[i]->size),
                           request.force);
    write_out(counted(int64_t(found.size()), "member") + " written to " +
              printable(to_folder ? as_folder(request.out) : request.out) + "\n");
    return exit_ok;
}

// Builds the whole new archive in memory before the output is written, so a failure in reading or
// replacing leaves no output file.
int run_replace(const CommonRequest& request, const FSarchive& archive, const std::string& hint) {
    if (request.args.size() != 4) usage_error("replace takes COMMON.FS MEMBER FILE" + hint);
    if (request.out.empty()) usage_error("missing --out NEW.FS" + hint);
    // Asked before the input is read, so a refused target costs no work.
    if (!request.force) refuse_existing(request.out);
    const std::vector<uint8_t> member = read_input(request.args[3]);
    std::vector<uint8_t> bytes;
    core_step([&] { bytes = replace_common_member(archive, request.args[2], member); });
    write_archive_file(request.out, bytes, request.force);
    // Shows the name as the archive stores it, which may differ in case from the one typed.
    write_out("member \"" + printable(archive.find(request.args[2].c_str())->full_name) +
              "\" replaced (" + counted(int64_t(member.size()), "byte") + "), " +
              counted(archive.entry_count - 1, "other member") + " kept; written to " +
              printable(request.out) + "\n");
    return exit_ok;
}

// Takes the command as well as the request, because whether --gamma was given decides which gamma
// counts.
int run_palette(const CommonRequest& request, const FSarchive& archive, const std::string& hint,
                const Subcommand& command) {
    if (request.args.size() != 3) usage_error("palette takes COMMON.FS PALETTE-FILE" + hint);
    if (request.out.empty()) usage_error("missing --out NEW.FS" + hint);
    if (!request.force) refuse_existing(request.out);
    const std::vector<uint8_t> file = read_input(request.args[2]);
    // The gamma is settled in rising priority: this default, then a value read_palette_colours may
    // store through the pointer, then --gamma.
    double gamma = default_palette_gamma;
    PaletteColours colours{};
    core_step([&] { colours = read_palette_colours(file, request.args[2], &gamma); });
    // The option is turned into a bar position first: 1.50 becomes position 10, which gamma_of
    // turns back into a gamma. This overrides what the file told, so it must come after the
    // reading.
    if (command.given("--gamma"))
        gamma = DisplaySettings::gamma_of(parse_gamma_position(request.gamma));
    std::vector<uint8_t> bytes;
    core_step([&] { bytes = common_with_palette(archive, colours, gamma); });
    write_archive_file(request.out, bytes, request.force);
    char g[16];
    std::snprintf(g, sizeof g, "%.2f", gamma);
    write_out(std::string("UNITS.PAL and SYSTEM.PAL made from the palette at gamma ") + g +
              ", every other member kept; written to " + printable(request.out) + "\n");
    return exit_ok;
}

// Checks the action and the options that do not belong to it before the archive is opened, so a
// mistyped call is reported without touching COMMON.FS. Argument counts for replace and palette
// are left to their own functions.
int run_common(const CommonRequest& request, const Subcommand& command) {
    const std::string hint = command.hint();
    // The positionals are declared with a minimum of 2, so args[0] and args[1] exist here.
    const std::string& action = request.args[0];
    if (action != "list" && action != "extract" && action != "replace" && action != "palette")
        usage_error("common takes list, extract, replace or palette (got \"" + printable(action) +
                    "\")" + hint);
    if (action == "list" && request.args.size() > 2) usage_error("too many arguments" + hint);
    if (action != "extract" && request.all) usage_error("--all is for extract" + hint);
    if (action != "list" && request.json) usage_error("--json is for list" + hint);
    if (action != "palette" && command.given("--gamma"))
        usage_error("--gamma is for palette" + hint);
    if (action == "list" && command.given("--out")) usage_error("list writes no file" + hint);
    // Compares the files themselves, not the spelling of the paths, so a link or "./COMMON.FS" is
    // recognised too. An output that does not exist yet sets the error code and compares as
    // different. The test holds with --force as well.
    if (action != "list" && action != "extract") {
        std::error_code same;
        if (!request.out.empty() && std::filesystem::equivalent(request.args[1], request.out, same))
            usage_error("--out names COMMON.FS itself; write a new archive" + hint);
    }
    // Owned here until the action returns; the run functions only borrow it.
    const std::unique_ptr<FSarchive> archive = open_common(request.args[1]);
    if (action == "list") return run_list(request, *archive);
    if (action == "extract") return run_extract(request, *archive, hint);
    if (action == "replace") return run_replace(request, *archive, hint);
    // The action names were checked above, so only palette is left.
    return run_palette(request, *archive, hint, command);
}

} // namespace

void add_common_command(CommandLine& cli) {
    // The options bind to fields of this object and are filled after this function has returned.
    // The copy of the pointer in the lambda keeps it alive until then.
    auto request = std::make_shared<CommonRequest>();
    Subcommand& c = cli.add(
        "common",
        "the game's COMMON.FS opened up\n"
        "  common list COMMON.FS [--json]: the members with their size and offset\n"
        "  common extract COMMON.FS MEMBER... (or --all) -o DIR|FILE: the members' bytes; names\n"
        "    found as the viewer finds them, in any case\n"
        "  common replace COMMON.FS MEMBER FILE -o NEW.FS: MEMBER holds FILE, every other member\n"
        "    kept byte for byte, the directory sorted as the look-up needs it\n"
        "  common palette COMMON.FS PALETTE-FILE -o NEW.FS: UNITS.PAL and SYSTEM.PAL made from a\n"
        "    gpl, pal, act, png or json palette (see fsutool palette), at --gamma or the gamma\n"
        "    the file tells, else 1.30; refused naming the entries that cannot be stored\n"
        "A new UNITS.PAL or SYSTEM.PAL is checked as the viewer's start-up checks it before\n"
        "anything is written. Nothing existing is replaced without --force.",
        [request](const Subcommand& given) { return run_common(*request, given); });
    // At least the action and the archive; the high maximum leaves room for a long list of members
    // to extract, and the actions narrow it themselves.
    c.positionals("ACTION COMMON.FS [ARG...]", request->args, 2, 1000,
                  "list, extract, replace or palette, the archive, and the action's arguments");
    c.value("-o,--out", "PATH", request->out, "the file or folder to write");
    c.value("--gamma", "G", request->gamma, "palette: the gamma the file's colours are seen at");
    c.flag("--json", request->json, "list: a JSON object: version, archive, members");
    c.flag("--all", request->all, "extract: every member, into DIR");
    c.flag("-f,--force", request->force, "replace existing files");
}
