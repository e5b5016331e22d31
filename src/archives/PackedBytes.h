// PackedBytes: the packed bytes of one image, either a buffer of its own or a range of a buffer
// shared by many images (an archive's file bytes, read once). Copies share the buffer, so an
// archive whose table entries name one range many times holds that range once, and a writer can
// tell entries of one range apart from equal bytes elsewhere. Core code: standard C++ only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

class PackedBytes {
public:
    using Source = std::shared_ptr<const std::vector<uint8_t>>;

    PackedBytes() = default;
    // A buffer of its own.
    PackedBytes(std::vector<uint8_t> bytes) // NOLINT: implicit, as the vector it stands for
        : source_(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))),
          size_(source_->size()) {}
    PackedBytes(std::initializer_list<uint8_t> bytes) : PackedBytes(std::vector<uint8_t>(bytes)) {}
    // `size` bytes at `at` of `source`; the caller has checked that they lie inside it.
    PackedBytes(Source source, size_t at, size_t size)
        : source_(std::move(source)), at_(at), size_(size) {}

    const uint8_t* data() const { return source_ ? source_->data() + at_ : nullptr; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size_; }
    uint8_t operator[](size_t i) const { return data()[i]; }
    std::span<const uint8_t> span() const { return {data(), size_}; }
    operator std::span<const uint8_t>() const { return span(); } // NOLINT
    operator std::vector<uint8_t>() const { return {begin(), end()}; } // NOLINT

    // `count` bytes of `value`, a buffer of its own.
    void assign(size_t count, uint8_t value) { *this = std::vector<uint8_t>(count, value); }

    // The buffer the bytes lie in and where: equal for copies of one range.
    const std::vector<uint8_t>* source() const { return source_.get(); }
    size_t offset() const { return at_; }

    friend bool operator==(const PackedBytes& a, const PackedBytes& b) {
        if (a.size_ != b.size_) return false;
        if (a.size_ == 0 || (a.source_ == b.source_ && a.at_ == b.at_)) return true;
        return std::memcmp(a.data(), b.data(), a.size_) == 0;
    }
    // Byte by byte, a shorter prefix first, as the vector it stands for orders.
    friend bool operator<(const PackedBytes& a, const PackedBytes& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    Source source_;
    size_t at_ = 0;
    size_t size_ = 0;
};
