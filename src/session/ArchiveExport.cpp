// ArchiveExport: the check and the write walk the same targets; a stop is carried out of the
// session's write loop by an exception of our own, thrown from its progress call before the
// next image is drawn, so every file written is whole.
#include "ArchiveExport.h"

#include "Exception.h"
#include "ExportNames.h"
#include "FSUarchive.h"
#include "ItemNames.h"
#include "OutputFolder.h"
#include "Session.h"

#include <algorithm>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Stopped {
    int32_t written; // files of the item written before the stop
};

bool is_link(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

void load(Session& session, const ArchiveExportJob& job, int32_t index) {
    if (job.load) return job.load(index);
    if (session.load_item(index) != 0) {
        const std::string name =
            index >= 0 && size_t(index) < job.names.size() ? job.names[size_t(index)] : "";
        throw Exception("Loading unit failed! (item #" + std::to_string(index + 1) + " \"" + name +
                        "\")");
    }
}

ExportFormat format_of(ArchiveExportKind kind) {
    return kind == ArchiveExportKind::bmp ? ExportFormat::bmp : ExportFormat::png;
}

// The label or plain name of item `index`.
std::string file_stem(const ArchiveExportJob& job, int32_t index) {
    const std::string& name = job.names.at(size_t(index));
    return job.labelled ? item_label_name(int32_t(job.names.size()), index, name)
                        : safe_file_name(name);
}

// Whether the loaded item is passed over: a PNG or a sheet cannot hold the 0 x 0 drawing of an
// empty bounding box.
bool passed_over(const Session& session, ArchiveExportKind kind) {
    return kind != ArchiveExportKind::bmp && session.empty_box();
}

// The files of the loaded item inside its folder, image by image.
std::vector<std::string> image_names(const Session& session, ArchiveExportKind kind) {
    const ExportFormat format = format_of(kind);
    return session.plan_export(session.proposed_export_path("", format), format);
}

} // namespace

std::vector<std::string> existing_targets(Session& session, const ArchiveExportJob& job,
                                          const std::function<void(size_t k)>& checked) {
    std::string dir = job.folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::vector<std::string> found;
    for (size_t k = 0; k < job.items.size(); ++k) {
        const int32_t index = job.items[k];
        // A sheet's names need no drawing, so its item is not decoded twice.
        if (job.kind != ArchiveExportKind::sheets) load(session, job, index);
        if (checked) checked(k);
        if (job.kind == ArchiveExportKind::sheets) {
            const std::string png = dir + file_stem(job, index) + ".png";
            for (const std::string& path : existing_paths({png, Session::sheet_json_path(png)}))
                found.push_back(path);
        } else if (session.has_images() && !passed_over(session, job.kind)) {
            const std::string folder = job.labelled ? dir + file_stem(job, index) : std::string();
            if (!folder.empty() && is_link(folder)) {
                found.push_back(folder);
                continue;
            }
            std::vector<std::string> paths;
            for (const std::string& name : image_names(session, job.kind))
                paths.push_back((folder.empty() ? dir : folder + "/") + name);
            for (const std::string& path : existing_paths(paths))
                found.push_back(path);
        }
    }
    return found;
}

ArchiveExportResult run_archive_export(Session& session, const ArchiveExportJob& job, bool replace,
                                       const ArchiveExportCalls& calls) {
    ArchiveExportResult result;
    const OutputFolder out = OutputFolder::open(job.folder, true);
    out.clean_stale_temporaries();
    for (size_t k = 0; k < job.items.size(); ++k) {
        const int32_t index = job.items[k];
        if (calls.item) calls.item(k, index);
        load(session, job, index);
        if (!session.has_images()) continue;
        if (passed_over(session, job.kind)) {
            result.passed_over.push_back(
                {index, session.archive()->image_count, session.image_names()});
            continue;
        }
        auto go_on = [&](int32_t file, int32_t files) {
            if (calls.go_on && !calls.go_on(file, files)) throw Stopped{file};
        };
        if (job.kind == ArchiveExportKind::sheets) {
            try {
                go_on(0, 1);
            } catch (const Stopped&) {
                result.stopped = true;
                return result;
            }
            const std::string png = file_stem(job, index) + ".png";
            if (session.write_sheet_into(out, png, Session::sheet_json_path(png),
                                         job.names.at(size_t(index)), index, job.padding,
                                         job.with_palette, replace) == 0) {
                ++result.items;
                result.files += 2;
            }
            continue;
        }
        std::optional<OutputFolder> own;
        const std::string label = job.labelled ? file_stem(job, index) : std::string();
        if (!label.empty()) own.emplace(out.subfolder(label, true));
        const OutputFolder& folder = own ? *own : out;
        // A failed or stopped item takes away the folder made for it, if nothing else is in it.
        auto forget = [&] {
            if (own && own->created()) out.remove_subfolder_if_empty(label);
        };
        folder.clean_stale_temporaries();
        const std::vector<std::string> names = image_names(session, job.kind);
        // What a stop must keep. Without `replace` the link that names each file refuses a taken
        // name, so every file written is new and no check is needed.
        std::set<std::string> there;
        if (replace)
            for (const std::string& name : names)
                if (folder.exists(name)) there.insert(name);
        int32_t refused = -1;
        try {
            refused = session.write_export_into(folder, names, format_of(job.kind), replace,
                                                [&](int32_t i, int32_t count) { go_on(i, count); });
        } catch (const Stopped& stop) {
            for (int32_t i = 0; i < stop.written && size_t(i) < names.size(); ++i)
                if (!there.count(names[size_t(i)]))
                    ::unlinkat(folder.fd(), names[size_t(i)].c_str(), 0);
            forget();
            result.stopped = true;
            return result;
        } catch (...) {
            forget();
            throw;
        }
        if (refused >= 0) {
            forget();
            result.refused = index;
            result.message = export_failed_message(session.archive()->images[size_t(refused)]);
            return result;
        }
        ++result.items;
        result.files += int64_t(names.size());
    }
    return result;
}
