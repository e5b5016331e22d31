// FSarchive: the game's general archive COMMON.FS loaded whole into memory, a directory of named
// members sorted by name followed by their bytes. Reads one file; every block goes through Heap.h.
#pragma once

#include <cstdint>

// One directory entry. `data` points at the member's bytes inside the archive's data area and,
// like the entry itself, is valid until the archive is released.
struct FSentry {
    char name[9];       // base name: up to the first dot, or the whole name
    char ext[4];        // the part after the first dot, empty when there is none
    char full_name[13]; // the name as stored, zero-terminated within the 13 bytes
    const uint8_t* data;
    int32_t offset; // position in the data area (0 for entry 0)
    int32_t size;
};

class FSarchive {
public:
    // The largest file the format can address: a member at the largest signed 32-bit offset
    // with the largest size. A larger file is refused before it is read.
    static constexpr uint64_t max_file_size = 2 * 0x7FFFFFFFull;

    // Loads the archive at `path`, used as given. Either completes or releases what it took and
    // throws Exception: path missing, file not found, file damaged, or memory allocation failed.
    explicit FSarchive(const char* path);
    ~FSarchive() { release(); }
    FSarchive(const FSarchive&) = delete;
    FSarchive& operator=(const FSarchive&) = delete;

    // The entry whose full_name equals `file_name` with ASCII letters folded to upper case, or
    // nullptr. A binary search: it relies on the directory being sorted under that comparison.
    const FSentry* find(const char* file_name) const;

    // The comparison find's search orders names by: ASCII letters folded to upper case, then
    // unsigned bytes; <0, 0 or >0.
    static int compare_names(const char* a, const char* b);

    // Frees both blocks and empties the archive; harmless when already released.
    void release();

    FSentry* entries = nullptr; // entry_count entries, in file order
    int32_t entry_count = 0;
    uint8_t* data = nullptr; // the data area: the file from the end of the directory on
};
