// FSUarchive: a unit archive (FSU file) held whole in memory, its item directory, and the decoded
// images of the one loaded item (row spans in the span store, bounds and grouping).
// Core code: standard C++ and src/platform only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TListBox;
class TBitmap;
class TImage;

// The part of an item's stored name (5 bytes) that the list shows: up to its first zero or '_'.
std::string_view shown_item_name(std::string_view stored);

// One decoded image of the loaded item.
struct FSUimage {
    char name[4];   // the 3 name characters and a zero
    int32_t y;      // top row
    int32_t rows;   // number of rows (row spans in the store, none when 0 or less)
    int32_t left;   // smallest x of a row with groups, 256 when there is none
    int32_t right;  // largest x + n of the rows read from the data, at least 0
    int32_t offset; // first row span in the span store, in bytes (shared by the images whose
                    // entries name one packed range)
    int32_t size;   // bytes of this image's row spans
};

class FSUarchive {
public:
    // The largest file the format can address: an image table at the last 32-bit offset, its
    // 2-byte count and 32767 entries of 9 bytes. A larger file is refused before it is read.
    static constexpr uint64_t max_file_size = 0xFFFFFFFFull + 2 + 9 * 32767ull;

    // Reads the whole file at `path` (nullptr: no path given). Throws Exception on failure,
    // holding nothing afterwards.
    explicit FSUarchive(const wchar_t* path);
    // The same for `path` as the file system's bytes, used unchanged (a path read from a file
    // or a command line need not be UTF-8).
    explicit FSUarchive(const std::string& path);
    // An archive of `size` bytes at `bytes` (copied), named `name` in its messages.
    FSUarchive(const uint8_t* bytes, size_t size, const std::string& name);
    // The same over `file`, shared rather than copied (a file read once into a buffer that its
    // packed bytes also name, as the diff and the merge hold it); never written.
    FSUarchive(std::shared_ptr<const std::vector<uint8_t>> file, const std::string& name);
    ~FSUarchive();
    FSUarchive(const FSUarchive&) = delete;
    FSUarchive& operator=(const FSUarchive&) = delete;

    // Frees the three buffers and zeroes the counts; harmless when already released.
    void release();
    // The file's bytes when they are held shared (the shared constructor), else nullptr.
    const std::shared_ptr<const std::vector<uint8_t>>& shared_file() const { return shared_; }

    // Puts the displayed names of all items into `list`; returns item_count, or 0 when there is
    // no data or no list box (the list is not touched then).
    int32_t fill_list(TListBox* list);

    // Decodes every image of item `index`. 0 success; 1 no data or index out of range (nothing
    // changes); 2 image table not allocated; 3 decoder failure or a damaged item; 4 span store
    // not grown; 5 an image's rows reach past unpack_limit. Results 2 to 5 release the archive.
    int32_t load_item(int32_t index);

    // The bytes of item `index`'s name as the list shows it (up to its first '_' or zero, at
    // most 5), unconverted; empty for an index out of range.
    std::string item_name(int32_t index) const;
    // All 5 bytes of item `index`'s name as the file stores them; empty out of range.
    std::string stored_item_name(int32_t index) const;

    // The number of images item `index`'s table gives, read without decoding the item (the
    // list's counts); -1 when there is no such item or its table lies outside the file.
    int32_t stored_image_count(int32_t index) const;

    // Places the record of image `index` of the loaded item in *image and returns 0, or returns 1
    // when no item is loaded, the index is out of range or `image` is nullptr. The record is valid
    // until the next load_item or release.
    int32_t get_image(int32_t index, const FSUimage** image) const;

    // Draw image `index` of the loaded item into `bitmap`, or into the picture control at its size
    // (FSUrender.cpp): 0, or 1 when there is no such image.
    int32_t render(int32_t index, TBitmap* bitmap, int32_t zoom, uint8_t background,
                   uint8_t shadow);
    int32_t render_to_image(int32_t index, TImage* image, int32_t zoom, uint8_t background,
                            uint8_t shadow);

    uint8_t* data = nullptr;    // the whole file
    FSUimage* images = nullptr; // image_count records of the loaded item
    uint8_t* spans = nullptr;   // the span store
    int32_t spans_len = 0;
    int32_t spans_cap = 0;
    int32_t item_count = 0;
    int32_t image_count = 0;
    int32_t x_min = 0;
    int32_t x_max = 0;
    int32_t y_min = 0;
    int32_t y_max = 0;
    int32_t has_stand = 0;
    int32_t stand_first = 0;
    int32_t stand_count = 0;
    int32_t frame_count = 0;
    int32_t azimuth_count = 0;
    int32_t slope_count = 0;
    // Bytes of `data`; every look-up into the file is checked against it.
    size_t data_size = 0;
    // When above 0, the most bytes load_item decodes of an image's stream: a stream holding more
    // is read to its rows alone when they lie whole in those bytes (what follows them is never
    // drawn); load_item gives 5 otherwise. For a reader with a fixed budget (the thumbnail).
    int32_t unpack_limit = 0;

private:
    std::shared_ptr<const std::vector<uint8_t>> shared_; // holds `data` when shared: not freed

    void load_file(const std::string& path);
    void check_directory(const std::string& name);
    int32_t fail(int32_t result, uint8_t* unpack);
    void compute_grouping();
};
