/*
 * Turns picture options into rules, core exceptions into data errors, and finished archives into
 * files on disk. The write_archive_file forms meet in write_through, which splits the path and
 * gives OutputFolder a writer to call with an open descriptor. Bytes already in memory go out in
 * one call, while an FSUwriter archive passes through write_pieces and its buffer. Replacing an
 * archive in place goes another way: archive_target settles the name, then write_keeping_backup
 * stores the old bytes and the new ones.
 */
#include "PictureFiles.h"

#include "Args.h"
#include "CommandLine.h"
#include "Exception.h"
#include "ExportNames.h"
#include "OutputFolder.h"
#include "SafeFile.h"
#include "Selection.h"
#include "Session.h"
#include "Tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

// The options are bound to fields of the caller's object, which must live until the command has
// run. picture_rules also reads --shadow, which is not registered here, so a command that offers
// it has to bind it to options.shadow itself.
void add_picture_options(Subcommand& command, PictureOptions& options) {
    command.value("--gamma", "G", options.gamma,
                  "the gamma the pictures were exported at: 1.00 to 2.00 in steps of 0.05 "
                  "(default 1.30)");
    command.value("--shadow-alpha", "A", options.shadow_alpha,
                  "the shadow's alpha the PNG files were exported with (default 255)");
    command.flag("--nearest", options.nearest,
                 "a colour the palette does not hold takes the nearest one (with a warning)");
}

// The gamma position goes into the session before load_palette, and the rules are built after it
// because they need the loaded palette. Options not given fall back to the default shadow and to
// opaque_shadow.
PictureRules picture_rules(Session& session, const std::string& common, const Subcommand& command,
                           const PictureOptions& options) {
    if (command.given("--gamma"))
        session.settings.gamma_position = parse_gamma_position(options.gamma);
    const uint8_t shadow = command.given("--shadow") ? parse_index("--shadow", options.shadow)
                                                     : DisplaySettings::default_shadow;
    const int32_t alpha = command.given("--shadow-alpha")
                              ? parse_alpha("--shadow-alpha", options.shadow_alpha)
                              : opaque_shadow;
    core_step([&] { session.load_palette(common); });
    char gamma[16];
    std::snprintf(gamma, sizeof gamma, "%.2f", session.settings.gamma());
    PictureRules rules(*session.palette(), shadow, alpha, gamma);
    rules.nearest = options.nearest;
    return rules;
}

// Runs the body at once, so callers can capture locals by reference and read the results
// afterwards. Only Exception is caught; other exceptions pass through.
void core_step(const std::function<void()>& body) {
    try {
        body();
    } catch (const Exception& error) {
        data_error(printable(one_line(error.Message())));
    }
}

// Standard output is flushed first, so that a warning appears after the text printed before it
// when both streams go to the same place.
void warn(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "fsutool: warning: %s\n", printable(text).c_str());
}

namespace {

// Writes `path` through OutputFolder with `writer`; a data error naming the file when that
// fails, or `fault` when the writer left one.
void write_through(const std::string& path, const FileWriter& writer, bool replace,
                   const std::string& fault) {
    // The folder part keeps its trailing separator: out/a.fsu splits into out/ and a.fsu, while
    // a.fsu alone gives an empty folder, opened as the current one. A path ending in a separator
    // leaves no name and is refused.
    const std::string folder = folder_part(path);
    const std::string name = path.substr(folder.size());
    if (name.empty()) data_error("\"" + printable(path) + "\" names a folder, not a file");
    try {
        const OutputFolder out = OutputFolder::open(folder.empty() ? "." : folder, false);
        out.write_file(name, writer, replace);
    } catch (const Exception& error) {
        // The fault is a reference that the writer may fill during write_file, so it is looked at
        // only here. When set, it tells the cause better than the general write error.
        data_error(one_line(fault.empty() ? error.Message() : fault));
    }
}

} // namespace

// A negative mode leaves the file's permissions as they were created.
void write_archive_file(const std::string& path, const std::vector<uint8_t>& bytes, bool replace,
                        int mode) {
    write_through(path,
                  [&](int fd) {
                      // Set on the open descriptor before any bytes are written, so the contents
                      // are never on disk under other permissions. Unlike a mode given at
                      // creation, fchmod is not cut down by the umask.
                      if (mode >= 0 && ::fchmod(fd, mode_t(mode)) != 0) return false;
                      return write_all(fd, bytes.data(), bytes.size());
                  },
                  replace, {});
}

namespace {

// `write` hands the archive to its sink in pieces (FSUwriter::write_archive of one kind or the
// other).
void write_pieces(const std::string& path, const std::function<void(const FSUwriter::Sink&)>& write,
                  bool replace) {
    // Carries errno out through the archive writer's calls, and keeps a failed write apart from an
    // Exception about the archive itself.
    struct WriteFailed {
        int error;
    };
    std::string fault;
    // The writer may be called again on a new file, so each call writes the whole archive; it
    // must not throw past write_file, which takes the unfinished file away on false.
    // Pieces (one per item) gathered up to a buffer's worth per write: no more held than that and
    // one item, and a system call per megabyte, not per item.
    constexpr size_t gathered = size_t(1) << 20;
    std::vector<uint8_t> buffer;
    const FileWriter writer = [&](int fd) {
        const auto put = [fd](const uint8_t* bytes, size_t size) {
            if (!write_all(fd, bytes, size)) throw WriteFailed{errno};
        };
        try {
            // A second call of the writer must not start with bytes left over from a failed first
            // one.
            buffer.clear();
            buffer.reserve(gathered);
            write([&](std::span<const uint8_t> piece) {
                // With 1000000 bytes held, a piece of 100000 would pass 1048576, so the buffer is
                // written out and the piece starts a new one. A total of exactly 1048576 still
                // fits.
                if (buffer.size() + piece.size() > gathered) {
                    put(buffer.data(), buffer.size());
                    buffer.clear();
                }
                // A piece this large skips the buffer. The order of bytes holds, because anything
                // buffered together with it would exceed the limit and has just been written.
                if (piece.size() >= gathered)
                    put(piece.data(), piece.size());
                else
                    buffer.insert(buffer.end(), piece.begin(), piece.end());
            });
            // Writes what is left after the last piece; without it the end of the archive would be
            // missing.
            put(buffer.data(), buffer.size());
            return true;
        } catch (const WriteFailed& failed) {
            // Unwinding may have changed errno, so the value saved at the failed write is put back
            // before false is returned.
            errno = failed.error;
        } catch (const Exception& error) {
            fault = error.Message();
            // Gives errno a definite value for the failure; the text shown to the user is the one
            // in fault.
            errno = EFBIG;
        }
        return false;
    };
    // fault is still empty here and is passed by reference, so write_through sees what the writer
    // stores in it during this call.
    write_through(path, writer, replace, fault);
}

} // namespace

void write_archive_file(const std::string& path, const FSUwriter::Archive& archive, bool replace) {
    write_pieces(
        path, [&](const FSUwriter::Sink& sink) { FSUwriter::write_archive(archive, sink); },
        replace);
}

void write_archive_file(const std::string& path, const FSUwriter::MadeArchive& archive,
                        bool replace) {
    write_pieces(
        path, [&](const FSUwriter::Sink& sink) { FSUwriter::write_made_archive(archive, sink); },
        replace);
}

// In place, links are resolved, so that the file behind a symbolic link is replaced and not the
// link itself. If that fails, the source name is returned as given.
std::string archive_target(const std::string& source, bool in_place, const std::string& out,
                           const std::string& hint) {
    namespace fs = std::filesystem;
    std::error_code resolve_error;
    const std::string real = in_place ? fs::canonical(source, resolve_error).string() : "";
    const std::string target = !in_place ? out : resolve_error ? source : real;
    std::error_code same_error;
    // Compares the files themselves, not their names, so another spelling of the path or a link to
    // ARCHIVE is caught too. For an output that does not exist yet the call gives false.
    if (!in_place && fs::equivalent(source, target, same_error))
        usage_error("--out names ARCHIVE itself; --in-place replaces it and keeps a .bak" + hint);
    return target;
}

void write_keeping_backup(const std::string& target, const std::string& backup,
                          const uint8_t* old_bytes, size_t old_size,
                          const std::vector<uint8_t>& bytes, bool replace_backup) {
    // The original's copy goes first, so that it is on disk before its name is given to the
    // new file; both take the original's owner, group and mode where permitted.
    const auto bytes_of = [](const uint8_t* data, size_t size) {
        // Data and size are captured by value because the parameters end with bytes_of. The bytes
        // are only pointed to, so the caller must keep them until the replacement is done.
        return [data, size](int fd) { return write_all(fd, data, size); };
    };
    TakenOver taken;
    std::string failed;
    const int error =
        replace_keeping_backup(target, backup, bytes_of(old_bytes, old_size),
                               bytes_of(bytes.data(), bytes.size()), replace_backup, taken, failed);
    if (error != 0)
        data_error("Cannot create file \"" + printable(failed) + "\". " + std::strerror(error));
    // The new file is already in place at this point, so lost ownership is a warning and not an
    // error. If only the group could not be kept, the text names just the group.
    if (!taken.owner || !taken.group)
        warn("\"" + printable(target) + "\" and \"" + printable(backup) +
             "\" could not be given the original's " +
             (taken.owner   ? "group"
              : taken.group ? "owner"
                            : "owner and group") +
             " (only root can give a file away); they are yours, with the original's "
             "permissions");
    if (taken.other_names > 0)
        warn("the original had " + std::to_string(taken.other_names) +
             (taken.other_names == 1 ? " other name (a hard link), which keeps"
                                     : " other names (hard links), which keep") +
             " the old archive; \"" + printable(target) + "\" is a new file");
}

void refuse_existing(const std::string& path) {
    refuse_existing(existing_paths({path}));
}
