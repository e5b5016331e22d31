// fsutool replace: the images of one item taken from edited PNG or BMP files, under the names the
// export gives them, and a new archive written where that item's images are replaced and every
// other packed image is copied byte for byte. ARCHIVE itself changes only with --in-place, which
// keeps the original as ARCHIVE.bak; nothing existing is replaced without --force.
#include "Args.h"
#include "CommandLine.h"
#include "Commands.h"
#include "DisplaySettings.h"
#include "Exception.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "FSUbuilder.h"
#include "PackFolder.h"
#include "PictureFiles.h"
#include "Progress.h"
#include "SafeFile.h"
#include "Selection.h"
#include "TBitmap.h"
#include "Tool.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Holds the options as the raw text given on the command line. add_replace_command binds the
// parser to these fields, and run_replace converts and checks them later, so an empty string here
// can also mean that an option was not given.
struct ReplaceRequest {
    std::vector<std::string> args;
    std::string common, item, from, out, background;
    PictureOptions pictures;
    bool in_place = false, force = false;
};

// Image `index` of the loaded item drawn in the item's box with the reserved indices (254
// transparent, 253 shadow); empty when the renderer refuses it.
IndexedImage drawing(FSUarchive& fsu, int32_t index) {
    // The bitmap must be 8-bit before render draws into it, since the rows are read below as one
    // palette index per byte.
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    // A refused image is no error here: the caller still passes the empty picture on to
    // rules.load.
    if (fsu.render(index, &bitmap, 0, 254, 253) != 0) return {};
    IndexedImage image{bitmap.Width(), bitmap.Height(), {}};
    // Copied row by row and only Width() bytes of each, so any padding at the end of a bitmap row
    // stays out and pixels holds exactly width times height indices.
    for (int32_t r = 0; r < bitmap.Height(); ++r)
        image.pixels.insert(image.pixels.end(), bitmap.ScanLine(r),
                            bitmap.ScanLine(r) + bitmap.Width());
    return image;
}

// Runs in an order that puts the one write last: options, archive, item and palette, then the
// targets, then every picture, then the whole new archive in memory. usage_error and data_error
// leave by throwing, so a failure in any earlier step leaves both ARCHIVE and the target as they
// were.
int run_replace(const ReplaceRequest& request, const Subcommand& command) {
    const std::string hint = command.hint();
    if (!command.given("--common")) usage_error("missing --common COMMON.FS" + hint);
    if (!command.given("--item")) usage_error("missing --item ITEM" + hint);
    if (!command.given("--from")) usage_error("missing --from DIR" + hint);
    // Equality catches both mistakes at once: --out together with --in-place is true == true,
    // neither of them is false == false. Exactly one of the two passes.
    if (command.given("--out") == request.in_place)
        usage_error("give either --out NEW.FSU or --in-place" + hint);
    const uint8_t background = command.given("--background")
                                   ? parse_index("--background", request.background)
                                   : DisplaySettings::default_background;
    const std::string& source = request.args[0];
    const std::string target = archive_target(source, request.in_place, request.out, hint);

    Archive archive(source);
    const int32_t index = archive.find(request.item);
    PictureRules rules =
        picture_rules(archive.session(), request.common, command, request.pictures);
    // picture_rules takes only the shadow, alpha, gamma and --nearest from the options, so the
    // background for BMP files is set separately.
    rules.background = background;
    // find works on the list of names alone; the frame, image_count and images read below belong
    // to the loaded item, so this must come before them.
    archive.load(index);
    const std::string backup = target + ".bak";
    // Checked before any picture is read, so a long run does not end in a refusal. With --in-place
    // the target is expected to exist, and it is the .bak that must not.
    if (!request.force) {
        if (request.in_place)
            refuse_existing(backup);
        else
            refuse_existing(target);
    }
    std::error_code error;
    // The error_code overloads report trouble as false instead of throwing. A false is_directory
    // covers a missing path as well as a plain file, and exists then picks the message.
    if (!fs::is_directory(request.from, error))
        data_error("Cannot open folder \"" + printable(request.from) + "\". " +
                   (fs::exists(request.from, error) ? "It is not a folder."
                                                    : "No such file or directory."));

    const FSUarchive& fsu = archive.fsu();
    const std::string item_text =
        Archive::label(index) + " \"" + printable(archive.name(index)) + "\"";
    const ItemFrame frame{fsu.x_min, fsu.y_min, fsu.x_max, fsu.y_max};
    if (fsu.image_count > 0) core_step([&] { check_item_frame(frame, "item " + item_text); });
    const std::string dir = as_folder(request.from);
    // Built with the export's own naming functions, so edited files are found under the names
    // export gave them. Both lists run parallel to fsu.images: entry i is the file for image i.
    const std::vector<std::string> pngs =
        export_paths(fsu, default_export_path(dir, fsu, ExportFormat::png), ExportFormat::png);
    const std::vector<std::string> bmps =
        export_paths(fsu, default_export_path(dir, fsu, ExportFormat::bmp), ExportFormat::bmp);

    std::vector<ImageReplacement> replacements;
    // File names relative to dir, the form stray_pictures compares with: with dir "edit/" the path
    // "edit/a.png" is cut after 5 characters to "a.png".
    std::vector<std::string> used;
    bool bmp_used = false;
    // Encoded one at a time, so that one picture at a time is held; what the new images keep
    // of the item's frame is checked after the last, as the builder checks it.
    FSUbuilder builder;
    // Handed to each packed call and then to check_edges, so it must outlive the loop.
    FSUbuilder::ItemEdges edges;
    Progress progress("read", fsu.image_count);
    for (int32_t i = 0; i < fsu.image_count; ++i) {
        const std::string what =
            "image \"" + printable(image_name(fsu.images[i].name)) + "\" of item " + item_text;
        const bool png = !existing_paths({pngs[size_t(i)]}).empty();
        const bool bmp = !existing_paths({bmps[size_t(i)]}).empty();
        if (png && bmp) {
            // The BMP passed over is listed too; otherwise stray_pictures would warn about it a
            // second time as matching no image.
            used.push_back(bmps[size_t(i)].substr(dir.size()));
            warn("both \"" + printable(pngs[size_t(i)]) +
                 "\" and its BMP are there; the PNG is used");
        }
        if (png || bmp) {
            const std::string& path = png ? pngs[size_t(i)] : bmps[size_t(i)];
            used.push_back(path.substr(dir.size()));
            bmp_used = bmp_used || !png;
            // The loaded item is not changed by this loop, so drawing shows the old image even
            // after earlier ones have been replaced.
            core_step([&] {
                // The image as it is now decides between entries of one colour.
                const IndexedImage before = drawing(archive.fsu(), i);
                const PlacedPicture picture = rules.load(
                    path, png ? ExportFormat::png : ExportFormat::bmp, frame, what, warn, &before);
                // At most one entry per image, in ascending index order; the count of kept images
                // at the end relies on that.
                replacements.push_back(
                    {i, builder.packed("item " + item_text, image_name(fsu.images[i].name), picture,
                                       edges)});
            });
        }
        progress.set(i + 1);
    }
    // Ends the bar's line before the warnings below are printed; if an error leaves the loop
    // early, the destructor does it.
    progress.finish();
    core_step([&] {
        FSUbuilder::check_edges(edges, [&] {
            // Only images without a replacement count here, with their bounds from the old
            // archive. The last bound is y plus rows: y -20 with 30 rows gives -20 and 10, one
            // past the last row.
            std::vector<ImageBounds> kept; // the images without a file, as the reader has them
            for (int32_t k = 0; k < fsu.image_count; ++k)
                if (std::none_of(replacements.begin(), replacements.end(),
                                 [k](const ImageReplacement& r) { return r.index == k; }))
                    kept.push_back({fsu.images[k].left, fsu.images[k].right, fsu.images[k].y,
                                    fsu.images[k].y + fsu.images[k].rows});
            return kept;
        });
    });
    // Has to wait until the loop has filled used, or files still to be read would be reported as
    // strays.
    for (const std::string& name : stray_pictures(dir, used))
        warn("\"" + printable(dir + name) + "\" matches no image of item " + item_text +
             "; it is not used");
    // Either index being different is enough, so with the defaults (144 and 136) a single BMP
    // brings the warning. PNG files alone never do.
    if (bmp_used && (background != 254 || rules.shadow != 253))
        warn("BMP files are read with background " + std::to_string(background) + " and shadow " +
             std::to_string(rules.shadow) +
             "; a BMP is exact only when exported with --background 254 "
             "--shadow 253, since otherwise a sprite pixel of either index becomes transparent or "
             "shadow");

    std::vector<uint8_t> bytes;
    // Builds from the bytes of the open archive, which the in-place branch below also hands over
    // as the old content, so archive must stay open until the writing is done.
    core_step([&] { bytes = builder.replace({fsu.data, fsu.data_size}, index, replacements); });
    // Here force lets an existing .bak be replaced; below it lets an existing NEW.FSU be. Passing
    // it again means a file that appeared after the early check is still refused without --force.
    if (request.in_place) {
        write_keeping_backup(target, backup, fsu.data, fsu.data_size, bytes, request.force);
    } else {
        write_archive_file(target, bytes, request.force);
    }
    // Cannot go below zero, as each image is replaced at most once: 12 images with 3 files leave 9
    // kept.
    const size_t kept = size_t(fsu.image_count) - replacements.size();
    write_out(std::to_string(replacements.size()) +
              (replacements.size() == 1 ? " image" : " images") + " of item " + item_text +
              " replaced, " + std::to_string(kept) + " kept; written to " + printable(target) +
              (request.in_place ? " (the original is " + printable(backup) + ")" : "") + "\n");
    return exit_ok;
}

} // namespace

// The parser fills the request through the references bound here, and the callback shares its
// ownership, so the fields are still alive when run_replace reads them after this function has
// returned.
void add_replace_command(CommandLine& cli) {
    auto request = std::make_shared<ReplaceRequest>();
    Subcommand& r = cli.add(
        "replace",
        "one item's images from edited PNG or BMP files, into a new archive\n"
        "For every image of ITEM reads DIR/NAME.png or DIR/NAME.bmp, NAME as export names the\n"
        "files. A file with the export's own colour table is read by its indices (a PNG's\n"
        "254 transparent, 253 shadow; a BMP's --background and --shadow); any other (an\n"
        "editor's palette, true colour, grey, 16-bit) by its colours at --gamma: alpha 0 is\n"
        "transparent, each colour the palette entry holding it, a colour in none refused\n"
        "unless --nearest. Each file is the item's bounding box, or twice it from an export\n"
        "with --zoom. Images without a file keep their data; every\n"
        "other item is copied unchanged. Writes NEW.FSU, or with --in-place ARCHIVE itself\n"
        "(through a temporary file and a rename) keeping the original as ARCHIVE.bak.\n"
        "Nothing existing is replaced without --force.",
        [request](const Subcommand& given) { return run_replace(*request, given); });
    // Exactly one positional is accepted, which is what lets run_replace use args[0] unchecked.
    r.positionals("ARCHIVE", request->args, 1, 1, "the FSU archive");
    r.value("-c,--common", "COMMON.FS", request->common,
            "the game's archive holding UNITS.PAL and SYSTEM.PAL");
    r.value("--item", "ITEM", request->item, "the item by listed name or #INDEX");
    r.value("--from", "DIR", request->from, "the folder with the edited images");
    r.value("-o,--out", "NEW.FSU", request->out, "the new archive");
    r.flag("--in-place", request->in_place, "replace ARCHIVE itself and keep ARCHIVE.bak");
    r.value("--background", "N", request->background,
            "palette index of the background in BMP files (default 144)");
    // Stored among the picture options although it is registered here, since picture_rules reads
    // it from there.
    r.value("--shadow", "N", request->pictures.shadow,
            "palette index of shadows in BMP files and of the PNG shadow's colour (default 136)");
    add_picture_options(r, request->pictures);
    r.flag("-f,--force", request->force, "replace an existing NEW.FSU (or ARCHIVE.bak)");
    r.quiet_flag();
}
