#include "Heap.h"

#include <cstdlib>

namespace {

long attempts = 0;
long fail_at = 0; // the attempt number that fails, 0 for none

bool this_attempt_fails() {
    ++attempts;
    if (fail_at != 0 && attempts == fail_at) {
        fail_at = 0;
        return true;
    }
    return false;
}

} // namespace

void* heap_alloc(size_t size) {
    if (this_attempt_fails()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* heap_realloc(void* block, size_t size) {
    if (this_attempt_fails()) return nullptr;
    return std::realloc(block, size == 0 ? 1 : size);
}

void heap_free(void* block) {
    std::free(block);
}

void heap_fail_nth(long n) {
    fail_at = n > 0 ? attempts + n : 0;
}

long heap_allocations() {
    return attempts;
}
