// OutputFolder: a folder the export writes into, held open as a handle, so that every folder and
// file below it is created and opened relative to it and a symbolic link planted where an item
// folder or a file should be is never followed. POSIX (Linux) only; no Qt. Built on SafeFile.
//
// An export uses it like this:
//
//     ignore_file_size_signal();                        // once, at start-up (SafeFile.h)
//     OutputFolder out = OutputFolder::open(out_path, true);
//     OutputFolder item = out.subfolder("01-TA000", true);
//     item.clean_stale_temporaries();                   // what a killed export left there
//     bitmap.save_to(item.fd(), "A00.bmp", force, item.file_path("A00.bmp"));
//     // or: item.write_file("A00.bmp", [&](int fd) { return bitmap.write_bmp(fd); }, force);
//     ...
//     if (failed) out.remove_subfolder_if_empty("01-TA000");
//
// Every file goes to a temporary name of ours beside its final name and is renamed into place:
// with `replace` over what holds the name, without it never over anything (a file that appears
// after an up-front existence check is not replaced either). Every failure raises Exception with
// a message naming the path and leaves no temporary file behind.
#pragma once

#include "SafeFile.h"

#include <string>
#include <string_view>

class OutputFolder {
public:
    // The folder `path`, as the user named it: links on the way are followed, since the user
    // chose them. With `create` the missing folders of the path are made (as mkdir -p does).
    // Raises "Cannot open folder \"PATH\". REASON".
    static OutputFolder open(const std::string& path, bool create);

    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    // The folder `name` (one path component) inside this one, never through a symbolic link:
    // a link in its place raises "Cannot open folder \"PATH\". It is a symbolic link.", a file
    // there "... It is not a folder.". With `create` it is made when nothing has the name.
    OutputFolder subfolder(const std::string& name, bool create) const;
    // Whether this folder was made by the call that opened it (so a failed export may take it
    // away again with remove_subfolder_if_empty).
    bool created() const { return created_; }
    // Removes the folder `name` inside this one when it is empty; true when it did.
    bool remove_subfolder_if_empty(const std::string& name) const;

    // Writes the file `name` inside this folder: `writer` fills a temporary file (returning false
    // with errno set on failure), which is then renamed into place as above. The first write into
    // a folder takes away the temporaries killed runs left there first (clean_stale_temporaries),
    // so every writer cleans up after a killed run the same way. Raises "Cannot create
    // file \"PATH\". REASON" (REASON "File exists" when `replace` is false and the name is taken).
    void write_file(const std::string& name, const FileWriter& writer, bool replace) const;
    void write_file(const std::string& name, std::string_view bytes, bool replace) const;

    // Whether anything (a file, folder or link, even a dangling one) holds `name` here.
    bool exists(const std::string& name) const;
    // Removes the temporaries of our pattern in this folder left by processes no longer running
    // (SafeFile.h); how many.
    int clean_stale_temporaries() const;

    // The handle, for TBitmap::save_to and the *at calls.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // `name` inside this folder, for messages.
    std::string file_path(const std::string& name) const;

private:
    OutputFolder(int fd, std::string path, bool created)
        : fd_(fd), path_(std::move(path)), created_(created) {}

    int fd_ = -1;
    std::string path_;
    bool created_ = false;
    mutable bool cleaned_ = false; // its stale temporaries were taken away
};
