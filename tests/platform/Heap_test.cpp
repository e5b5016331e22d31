/*
 * Checks that heap_fail_nth makes one chosen later attempt of heap_alloc or heap_realloc return
 * null, that attempts before and after it succeed, that a failed reallocation loses nothing, and
 * that attempts are counted.
 */
#include "Heap.h"

#include <gtest/gtest.h>

TEST(Heap, FailsExactlyTheNthAttemptThenRecovers) {
    heap_fail_nth(3);
    void* a = heap_alloc(16);
    void* b = heap_realloc(a, 32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(heap_alloc(8), nullptr); // the third attempt
    void* c = heap_alloc(8);
    EXPECT_NE(c, nullptr);
    heap_free(b);
    heap_free(c);
}

TEST(Heap, FailedReallocationKeepsTheOldBlock) {
    auto* block = static_cast<unsigned char*>(heap_alloc(4));
    ASSERT_NE(block, nullptr);
    block[0] = 0xAB;
    heap_fail_nth(1);
    EXPECT_EQ(heap_realloc(block, 1 << 20), nullptr);
    EXPECT_EQ(block[0], 0xAB);
    heap_free(block);
}

TEST(Heap, ZeroTurnsFailingOffAndAttemptsAreCounted) {
    heap_fail_nth(1);
    heap_fail_nth(0);
    // The counter may already hold earlier attempts, so the difference is what counts.
    const long before = heap_allocations();
    void* a = heap_alloc(1);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(heap_allocations(), before + 1);
    heap_free(a);
    heap_free(nullptr);
}
