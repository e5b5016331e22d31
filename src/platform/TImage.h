// The picture control as the core sees it: its size and the bitmap of its picture. The window's
// Qt widget implements it; the core and its tests never see Qt.
#pragma once

#include "TBitmap.h"

#include <cstdint>
#include <memory>

class TImage {
public:
    virtual ~TImage() = default;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;

    // The picture's bitmap, created on first access and owned by the control.
    TBitmap& Bitmap() {
        if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
        return *bitmap_;
    }
    bool HasBitmap() const { return bitmap_ != nullptr; }

private:
    std::unique_ptr<TBitmap> bitmap_;
};
