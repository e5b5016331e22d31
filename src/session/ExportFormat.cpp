// The file writers of an export, chosen by format.
#include "ExportFormat.h"

#include "OutputFolder.h"
#include "PngWriter.h"
#include "TBitmap.h"

#include <fcntl.h>
#include <string_view>
#include <unistd.h>

const char* extension(ExportFormat format) {
    switch (format) {
    case ExportFormat::png:
        return ".png";
    // Leaves the switch for the return below, which also answers for a value outside the
    // enumerators.
    case ExportFormat::bmp:
        break;
    }
    return ".bmp";
}

ImageFileWriter::ImageFileWriter(ExportFormat format, const UnitsPal& pal,
                                 const DisplaySettings& settings, int32_t shadow_alpha,
                                 PaletteChoice palette)
    : format_(format), background_(settings.background), shadow_(settings.shadow) {
    // For PNG the reserved indices replace the settings' ones in the drawing, while the settings'
    // shadow index still goes to the writer. For BMP png_ stays null, so only the png cases may
    // use it.
    if (format == ExportFormat::png) {
        background_ = png_transparent_index;
        shadow_ = png_shadow_index;
        png_ = std::make_unique<PngWriter>(pal, settings.shadow, shadow_alpha);
        png_->set_palette(palette);
    }
}

ImageFileWriter::~ImageFileWriter() {
    if (folder_fd_ >= 0) ::close(folder_fd_);
}

// The handle returned stays owned by this object, and callers must not close it. It is const only
// because the cached folder is mutable, so one writer should not be shared between threads without
// a lock.
int ImageFileWriter::folder_of(const std::string& path, std::string& name) const {
#if defined(O_PATH) && !defined(__EMSCRIPTEN__)
    const size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return -1; // a folder's path: the path-based save says why it fails
    // "out/a.png" gives the folder "out" and the name "a.png"; "a.png" gives "." and "/a.png"
    // gives "/", which would otherwise be cut to an empty string.
    const std::string_view folder = slash == std::string::npos ? std::string_view(".")
                                    : slash == 0               ? std::string_view("/")
                                                 : std::string_view(path).substr(0, slash);
    // Compared as text, so another spelling of the same folder is simply opened anew. After a
    // failed open the handle is -1, and the next file tries again.
    if (folder_fd_ >= 0 && folder == folder_) return folder_fd_;
    if (folder_fd_ >= 0) ::close(folder_fd_);
    folder_.assign(folder);
    // O_PATH: a folder that may be written but not listed is held as well.
    folder_fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Runs once for each opening of a folder, not for each file, and only for PNG.
    if (folder_fd_ >= 0 && format_ == ExportFormat::png) ::clean_stale_temporaries(folder_fd_);
    return folder_fd_;
#else
    (void)path;
    (void)name;
    return -1;
#endif
}

void ImageFileWriter::write(const TBitmap& bitmap, const std::string& path, bool replace) const {
    // The folder is opened once for a run of files into it, not walked again for each; where
    // it cannot be held, each save goes by the path.
    std::string name;
    const int dirfd = folder_of(path, name);
    switch (format_) {
    case ExportFormat::png:
        if (dirfd >= 0)
            save_file_at(dirfd, name, png_->encode(bitmap), replace, path);
        else
            save_file(path, png_->encode(bitmap), replace);
        return;
    case ExportFormat::bmp:
        // Three ways to save: by the held folder, by the path when replacing, and by the path
        // without replacing, where AT_FDCWD resolves a relative path from the working directory.
        if (dirfd >= 0)
            bitmap.save_to(dirfd, name, replace, path);
        else if (replace)
            bitmap.SaveToFile(path);
        else
            bitmap.save_to(AT_FDCWD, path, false, path);
        return;
    }
}

void ImageFileWriter::write_into(const TBitmap& bitmap, const OutputFolder& folder,
                                 const std::string& name, bool replace) const {
    switch (format_) {
    case ExportFormat::png: {
        // Encoded in full before the folder is touched, so a failed encoding leaves no file
        // behind. The view passed on points into bytes, which has to live until write_file
        // returns.
        const std::vector<uint8_t> bytes = png_->encode(bitmap);
        folder.write_file(
            name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            replace);
        return;
    }
    case ExportFormat::bmp:
        bitmap.save_to(folder.fd(), name, replace, folder.file_path(name));
        return;
    }
}
