/*
 * Loads a picture file through the shared whole-file reader and supplies the wording for its
 * faults, kept apart so that other readers can use it.
 */
#include "IndexedImage.h"

#include "Exception.h"
#include "FileOpen.h"

std::string input_read_message(const std::string& path, const ReadFault& fault,
                               const std::string& too_large) {
    // Stands as the system's reason unless the kind has its own wording or it is empty.
    std::string why = fault.reason;
    if (fault.kind == ReadFault::too_large)
        why = too_large;
    else if (fault.kind == ReadFault::cannot_read)
        why = "The file could not be read whole.";
    else if (why.empty())
        why = "It is not a regular file.";
    return "Cannot read \"" + path + "\". " + why;
}

std::vector<uint8_t> read_picture_file(const std::string& path) {
    return read_whole_file(path, max_picture_file, [&](const ReadFault& fault) {
        return input_read_message(path, fault, "The file is too large for a picture.");
    });
}
