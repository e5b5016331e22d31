// Checks on an FSUarchive shared by the archive tests.
#pragma once

#include "FSUarchive.h"
#include "TListBox.h"

#include <gtest/gtest.h>

// A released archive holds nothing and answers every call with "nothing there"; releasing it
// again is harmless.
inline void expect_released(FSUarchive& a) {
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.item_count, 0);
    EXPECT_EQ(a.images, nullptr);
    EXPECT_EQ(a.image_count, 0);
    EXPECT_EQ(a.spans, nullptr);
    EXPECT_EQ(a.spans_len, 0);
    EXPECT_EQ(a.spans_cap, 0);
    EXPECT_EQ(a.load_item(0), 1);
    class NoList : public TListBox {
        TStrings* Items() override {
            ADD_FAILURE() << "list touched";
            return nullptr;
        }
    } list;
    EXPECT_EQ(a.fill_list(&list), 0);
    const FSUimage* image = nullptr;
    EXPECT_EQ(a.get_image(0, &image), 1);
    a.release();
    EXPECT_EQ(a.data, nullptr);
}
