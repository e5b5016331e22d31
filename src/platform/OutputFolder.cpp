// OutputFolder: folder handles and the files written through them. POSIX (Linux) only.
#include "OutputFolder.h"

#include "Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void cannot_open(const std::string& path, int error) {
    // With links not followed, open_folder reports a link as ELOOP and a plain file as ENOTDIR, so
    // these two get words of their own.
    const std::string reason = error == ELOOP     ? "It is a symbolic link."
                               : error == ENOTDIR ? "It is not a folder."
                                                  : std::string(std::strerror(error));
    throw Exception("Cannot open folder \"" + path + "\". " + reason);
}

[[noreturn]] void cannot_create(const std::string& path, int error) {
    throw Exception("Cannot create file \"" + path + "\". " + std::strerror(error));
}

// One component: no separator, and not a name that means another folder.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

OutputFolder OutputFolder::open(const std::string& path, bool create) {
    bool created = false;
    std::string whole = path;
    // With "a/b/" left as it is, the loop below would make "a/b" and then find "a/b/" existing, so
    // created would wrongly end up false.
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    if (create && !whole.empty()) {
        // Each folder of the path in turn; one that is there already is fine.
        for (size_t at = whole.find('/', 1);; at = whole.find('/', at + 1)) {
            // For "/a/b" this gives "/a", then "/a/b" when find returns npos. The search starts at
            // 1 to skip the root slash, and created keeps the result of the last mkdir only.
            const std::string part = whole.substr(0, at);
            created = ::mkdir(part.c_str(), 0777) == 0;
            // EEXIST may also mean a file holds the name; open_folder below then fails.
            if (!created && errno != EEXIST) cannot_open(path, errno);
            if (at == std::string::npos) break;
        }
    }
    const int fd = open_folder(AT_FDCWD, path.empty() ? "." : path.c_str(), true);
    if (fd < 0) cannot_open(path, errno);
    return OutputFolder(fd, path, created);
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), created_(other.created_),
      cleaned_(other.cleaned_) {
    // Leaves one owner of the descriptor, so the moved-from destructor closes nothing.
    other.fd_ = -1;
}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        created_ = other.created_;
        cleaned_ = other.cleaned_;
        other.fd_ = -1;
    }
    return *this;
}

OutputFolder::~OutputFolder() {
    if (fd_ >= 0) ::close(fd_);
}

std::string OutputFolder::file_path(const std::string& name) const {
    if (path_.empty() || path_.back() == '/') return path_ + name;
    return path_ + "/" + name;
}

OutputFolder OutputFolder::subfolder(const std::string& name, bool create) const {
    const std::string shown = file_path(name);
    // A name such as ".." or "a/b" could lead the relative calls out of this folder, so it is
    // refused before any of them.
    if (!plain_name(name)) cannot_open(shown, EINVAL);
    bool created = false;
    const int fd =
        create ? make_folder(fd_, name.c_str(), created) : open_folder(fd_, name.c_str(), false);
    if (fd < 0) cannot_open(shown, errno);
    return OutputFolder(fd, shown, created);
}

bool OutputFolder::remove_subfolder_if_empty(const std::string& name) const {
    // AT_REMOVEDIR makes the call fail on a file or a folder with content, so neither is lost; a
    // bad name gives false and does not raise.
    return plain_name(name) && ::unlinkat(fd_, name.c_str(), AT_REMOVEDIR) == 0;
}

void OutputFolder::write_file(const std::string& name, const FileWriter& writer,
                              bool replace) const {
    if (!plain_name(name)) cannot_create(file_path(name), EINVAL);
    if (!cleaned_) clean_stale_temporaries();
    // The writer can run twice: when an unnamed file was filled but cannot be given a name,
    // write_file_at starts again with a named one. It must therefore produce the whole content on
    // each call.
    const int error = write_file_at(fd_, name, writer, replace);
    if (error != 0) cannot_create(file_path(name), error);
}

void OutputFolder::write_file(const std::string& name, std::string_view bytes, bool replace) const {
    write_file(
        name, [bytes](int fd) { return write_all(fd, bytes.data(), bytes.size()); }, replace);
}

bool OutputFolder::exists(const std::string& name) const {
    struct stat info {};
    // Not following links lets a dangling one count as present.
    return ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

int OutputFolder::clean_stale_temporaries() const {
    // Set before the sweep, so a sweep that removes nothing is not repeated by later writes
    // through this handle.
    cleaned_ = true;
    return ::clean_stale_temporaries(fd_);
}
