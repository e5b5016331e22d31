// PatchSide: a side of fsutool diff given as a patch file, standing for the other side's archive
// with the patch applied, held in a temporary file that goes with this object.
// May touch: the session's patches and the file system; no Qt.
#pragma once

#include <string>

class PatchSide {
public:
    // Whether the file at `path` starts as a patch file does.
    static bool is_patch(const std::string& path);

    // Applies the patch at `patch` to the archive at `archive`; a data error when either cannot
    // be read or the patch has conflicts there.
    PatchSide(const std::string& archive, const std::string& patch);
    ~PatchSide();
    PatchSide(const PatchSide&) = delete;
    PatchSide& operator=(const PatchSide&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};
