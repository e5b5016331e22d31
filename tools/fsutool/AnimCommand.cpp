// fsutool anim: animated GIF or APNG files of the chosen items through the session, as the
// viewer's "Export animation..." writes them: by default one file per azimuth, NAME-aN.gif, with
// --azimuth N that one, with --turn FRAME (or --turn stand) the turntable NAME-turn.gif. One
// item's files are named after it in DIR; with --all or several items INDEX-NAME-aN.gif. Nothing
// existing is replaced without --force, settled for every target before the first is written.
#include "AnimationExport.h"
#include "AnimationPlan.h"
#include "Args.h"
#include "CommandLine.h"
#include "Commands.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "GifEncoder.h"
#include "ItemOutput.h"
#include "OutputFolder.h"
#include "PictureFiles.h"
#include "Progress.h"
#include "Selection.h"
#include "Session.h"
#include "Tool.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct AnimRequest : ItemOutputOptions {
    std::string azimuth, turn, format, speed, shadow_alpha, palette;
};

// One file to write and the item whose images it draws. The item travels with the file because
// planning loads the items one after another, and the write loop must load the right one again.
struct Planned {
    int32_t item;
    AnimationFile file;
};

// The largest azimuth or frame number taken: far above any unit's, and no overflow anywhere.
constexpr int32_t max_position = 1 << 20;

// Folds --azimuth and --turn into one choice. With neither given, the choice keeps the kind it is
// constructed with. The usage errors leave by exception, so a returned choice has passed its
// checks.
AnimationChoice choice_of(const AnimRequest& request, const Subcommand& command) {
    AnimationChoice choice;
    if (command.given("--azimuth") && command.given("--turn"))
        usage_error("give --azimuth or --turn, not both" + command.hint());
    if (command.given("--azimuth")) {
        choice.kind = AnimationChoice::one_azimuth;
        choice.azimuth = parse_count("--azimuth", request.azimuth, max_position);
    } else if (command.given("--turn")) {
        // The word has to be tested before the number form, since parse_count would refuse it.
        // "--turn stand" gives standing, and "--turn 3" gives turntable with frame 3.
        if (request.turn == "stand") {
            choice.kind = AnimationChoice::standing;
        } else {
            choice.kind = AnimationChoice::turntable;
            choice.frame = parse_count("--turn", request.turn, max_position);
        }
    }
    return choice;
}

// What an item without the chosen images lacks, for the warning.
std::string lacking(const AnimationChoice& choice) {
    // Each text completes the warning "has ...; it is left out", so azimuth 9 reads "has no
    // azimuth 9". The switch has no default, and every_azimuth falls through to the general text
    // at the end.
    switch (choice.kind) {
    case AnimationChoice::one_azimuth:
        return "no azimuth " + std::to_string(choice.azimuth);
    case AnimationChoice::turntable:
        return "no frame " + std::to_string(choice.frame);
    case AnimationChoice::standing:
        return "no standing images";
    case AnimationChoice::every_azimuth:
        break;
    }
    return "no images";
}

// Joins the names with ", " for a message. The separator goes in only once something precedes it,
// so one file gives its bare name and an empty list gives an empty string.
std::string file_names(const std::vector<AnimationFile>& files) {
    std::string out;
    for (const AnimationFile& file : files)
        out += (out.empty() ? "" : ", ") + file.name;
    return out;
}

int run_anim(const AnimRequest& request, const Subcommand& command) {
    require_common_out_items(command, request.items, request.all);
    const AnimationChoice choice = choice_of(request, command);
    AnimationFormat format = AnimationFormat::gif;
    if (command.given("--format")) {
        if (request.format == "apng")
            format = AnimationFormat::apng;
        else if (request.format != "gif")
            usage_error("--format takes gif or apng (got \"" + printable(request.format) + "\")");
    }
    int32_t speed = ViewSettings::default_speed;
    if (command.given("--speed")) {
        speed = parse_count("--speed", request.speed, max_animation_speed);
        if (speed < min_animation_speed)
            usage_error("--speed takes a number from " + std::to_string(min_animation_speed) +
                        " to " + std::to_string(max_animation_speed) + " (got \"" +
                        printable(request.speed) + "\")");
    }

    Archive archive(request.args[0]);
    Session& session = archive.session();
    session.settings = drawing_settings(command, request, session.settings);
    if (command.given("--shadow-alpha")) {
        session.shadow_alpha = parse_alpha("--shadow-alpha", request.shadow_alpha);
        if (format != AnimationFormat::apng)
            usage_error("--shadow-alpha needs --format apng" + command.hint());
    }
    if (command.given("--palette") && parse_palette_used("--palette", request.palette))
        session.palette_choice = PaletteChoice::used;
    const std::vector<int32_t> items = chosen_items(archive, request.items, request.all);
    load_common(archive, request.common);
    const int64_t max_bytes = max_image_bytes(command, request);

    require_folder_or_nothing(request.out);
    // Every item's files and their check before anything is written.
    const std::string dir = as_folder(request.out);
    std::vector<Planned> plan;
    std::vector<std::string> targets;
    int64_t passed_over = 0;        // animations of items with an empty or too large box
    int64_t too_wide = 0;           // of them, those past a GIF's side
    std::vector<std::string> notes; // said once the progress bar is done
    {
        Progress progress("check", int64_t(items.size()));
        for (size_t k = 0; k < items.size(); ++k) {
            const int32_t index = items[k];
            archive.load(index);
            require_image_bytes(archive, index, max_bytes);
            const std::string base = labelled(request.all, items.size())
                                         ? item_label_name(archive, index)
                                         : safe_file_name(archive.name(index));
            const auto files = animation_files(session.grouping(), base, choice, format);
            if (files.empty() && archive.fsu().image_count > 0)
                warn("item " + Archive::label(index) + " \"" + printable(archive.name(index)) +
                     "\" has " + lacking(choice) + "; it is left out");
            // Nothing can be drawn on a 0 x 0 box: the item is passed over, the others written.
            if (!files.empty() && session.empty_box()) {
                notes.push_back("item " + Archive::label(index) + " \"" +
                                printable(archive.name(index)) +
                                "\" has an empty bounding box, which an animation cannot hold; " +
                                "not written: " + printable(file_names(files)));
                passed_over += int64_t(files.size());
                continue;
            }
            // Nor can a GIF hold a side past 65535 pixels: found here, before anything is
            // written, and passed over as an empty box is.
            const FSUarchive& fsu = archive.fsu();
            const int64_t scale = session.settings.zoom ? 2 : 1;
            const int64_t width = (int64_t(fsu.x_max) - fsu.x_min) * scale;
            const int64_t height = (int64_t(fsu.y_max) - fsu.y_min) * scale;
            if (!files.empty() && format == AnimationFormat::gif &&
                std::max(width, height) > GifEncoder::max_side) {
                notes.push_back("item " + Archive::label(index) + " \"" +
                                printable(archive.name(index)) + "\" is " + std::to_string(width) +
                                " x " + std::to_string(height) + " pixels, more than the " +
                                std::to_string(GifEncoder::max_side) +
                                " a GIF side holds; not written: " + printable(file_names(files)));
                passed_over += int64_t(files.size());
                too_wide += int64_t(files.size());
                continue;
            }
            for (const AnimationFile& file : files) {
                plan.push_back({index, file});
                targets.push_back(dir + file.name);
            }
            progress.set(int64_t(k + 1));
        }
    }
    for (const std::string& note : notes)
        warn(note);
    if (plan.empty()) data_error("nothing to animate in the chosen items");
    if (!request.force) refuse_existing(existing_paths(targets));

    std::error_code error;
    const bool made = !fs::exists(dir, error);
    make_folder(dir);
    // A run that writes nothing (its first animation refused) takes away the folder it made.
    struct TakeBackFolder {
        const std::string& dir;
        bool armed;
        ~TakeBackFolder() {
            std::error_code ignored;
            if (armed) fs::remove(dir, ignored); // removes only an empty folder
        }
    } take_back{dir, made};
    // Relative to DIR's handle, never through a link in a file's place, and without --force
    // never over a file, even one that appeared after the check.
    const OutputFolder out = OutputFolder::open(dir, false);
    out.clean_stale_temporaries();
    Progress progress("anim", int64_t(plan.size()));
    for (size_t k = 0; k < plan.size(); ++k) {
        archive.load(plan[k].item);
        const int32_t refused = write_animation_into(session, {plan[k].file.images, format, speed},
                                                     out, plan[k].file.name, request.force);
        if (refused >= 0)
            data_error(one_line(export_failed_message(archive.fsu().images[refused])));
        take_back.armed = false;
        progress.set(int64_t(k + 1));
    }
    progress.finish();
    return report_written(counted(int64_t(plan.size()), "animation"), request.out,
                          passed_over ? std::to_string(passed_over) : "",
                          too_wide ? "an empty box or a GIF side past 65535"
                                   : "empty bounding box");
}

} // namespace

void add_anim_command(CommandLine& cli) {
    auto request = std::make_shared<AnimRequest>();
    Subcommand& a = cli.add(
        "anim",
        "animated GIF or APNG files of the units' movement\n"
        "Writes the frames (or slopes) of each azimuth of the chosen items as one looping\n"
        "animation per azimuth, NAME-aN.gif, drawn as the PNG export draws them: index 254\n"
        "transparent, the shadow in its own colour (APNG: at --shadow-alpha). --azimuth N\n"
        "writes that azimuth only; --turn FRAME writes NAME-turn.gif, frame FRAME at every\n"
        "azimuth so the unit turns on the spot, and --turn stand the standing images. One\n"
        "item's files go into DIR; with --all or several items they are INDEX-NAME-aN.gif.\n"
        "Nothing is written when any target exists, unless --force.",
        [request](const Subcommand& given) { return run_anim(*request, given); });
    add_item_choice(a, *request);
    a.value("--azimuth", "N", request->azimuth, "only azimuth N (counted from 0)");
    a.value("--turn", "FRAME", request->turn,
            "a turntable of frame FRAME (from 0) at every azimuth, or \"stand\" for the "
            "standing images");
    a.value("--format", "gif|apng", request->format,
            "the file format (default gif; apng files end in .png)");
    a.value("--speed", "N", request->speed, "images per second, 2 to 30 (default 10)");
    add_zoom_gamma(a, *request);
    a.value("--shadow", "N", request->shadow, "palette index of the shadow colour (default 136)");
    a.value("--shadow-alpha", "A", request->shadow_alpha,
            "APNG only: shadows black at alpha A (0 to 254) instead of opaque in the shadow "
            "colour");
    a.value("--palette", "full|used", request->palette,
            "the exact 256-colour table (full, the default) or only the colours the animation "
            "uses, with the smallest GIF code size");
    add_max_image_bytes(a, *request);
    add_force_quiet(a, *request);
}
