// PackedArchive: an FSU file's directory and image tables as views into the file's one buffer,
// for readers that compare or copy every item (the diff, the merge, the patches): nothing is
// copied per item or image, each field is read from the buffer when asked for. The constructor
// checks the whole file as FSUbuilder::read_packed does, so every later look-up lies inside it.
// Core code: standard C++ and the FSU writer's records only.
#pragma once

#include "FSUwriter.h"
#include "PackedBytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class PackedArchive {
public:
    // Over `file` (shared, never written). Throws Exception "DOING: the archive is damaged: ..."
    // for a header, directory, image table or packed range outside the file.
    PackedArchive(PackedBytes::Source file, const std::string& doing);

    uint32_t first_word() const { return field32(0); }
    size_t size() const { return count_; }
    // All 5 bytes of item `i`'s stored name.
    std::string_view name(size_t i) const;
    size_t image_count(size_t i) const;
    // All 3 bytes of image `k`'s stored name, and its packed bytes.
    std::string_view image_name(size_t i, size_t k) const;
    std::span<const uint8_t> packed(size_t i, size_t k) const;

    // The same as the writer's records: every packed image a range of the shared buffer.
    FSUwriter::Image image(size_t i, size_t k) const;
    FSUwriter::Item item(size_t i) const;
    const PackedBytes::Source& file() const { return file_; }

private:
    // `n` bytes at `at`; the one place every read of the buffer goes through.
    const uint8_t* bytes(uint64_t at, uint64_t n) const;
    uint32_t field32(uint64_t at) const;
    int32_t field16(uint64_t at) const;
    uint64_t table(size_t i) const;
    uint64_t entry(size_t i, size_t k) const;

    PackedBytes::Source file_;
    size_t count_ = 0;
};
