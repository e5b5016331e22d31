/*
 * Wraps malloc, realloc and free, numbering each allocation or reallocation before it runs so that
 * a chosen one can be refused.
 */
#include "Heap.h"

#include <cstdlib>

namespace {

long attempts = 0;
long fail_at = 0; // the attempt number that fails, 0 for none
HeapObserver observer = nullptr;
void* observer_context = nullptr;

bool this_attempt_fails(size_t size) {
    ++attempts;
    const bool fails = fail_at != 0 && attempts == fail_at;
    if (fails) fail_at = 0;
    if (observer) observer(size, fails, observer_context);
    return fails;
}

} // namespace

void* heap_alloc(size_t size) {
    if (this_attempt_fails(size)) return nullptr;
    // malloc(0) may return nullptr, which would look like a failure.
    return std::malloc(size == 0 ? 1 : size);
}

void* heap_realloc(void* block, size_t size) {
    if (this_attempt_fails(size)) return nullptr;
    return std::realloc(block, size == 0 ? 1 : size);
}

void heap_free(void* block) {
    std::free(block);
}

void heap_fail_nth(long n) {
    // Stored as an absolute number: after 10 attempts, n = 3 gives 13.
    fail_at = n > 0 ? attempts + n : 0;
}

long heap_allocations() {
    return attempts;
}

void heap_observe(HeapObserver watcher, void* context) {
    observer = watcher;
    observer_context = context;
}
