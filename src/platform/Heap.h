// The heap allocator every buffer of the core goes through: allocate, reallocate, free.
// Tests can make the Nth allocation from now fail, to reach the core's "allocation failed" paths.
#pragma once

#include <cstddef>

// A block of at least `size` bytes, or nullptr when it cannot be had.
void* heap_alloc(size_t size);

// Grows or shrinks `block` (nullptr allocates). On failure returns nullptr and `block` stays
// valid and owned by the caller, as with realloc.
void* heap_realloc(void* block, size_t size);

// Frees `block`; nullptr is harmless.
void heap_free(void* block);

// Test support. heap_fail_nth(n) makes the nth allocation or reallocation from now fail (n = 1 is
// the next one) and the ones after it succeed again; 0 turns failing off.
// heap_allocations() counts every allocation and reallocation attempted since program start.
void heap_fail_nth(long n);
long heap_allocations();
// Test support: `observer` (nullptr for none) is told the size of every allocation and
// reallocation attempted from now on, in order, and whether it failed.
using HeapObserver = void (*)(size_t size, bool failed, void* context);
void heap_observe(HeapObserver observer, void* context);
