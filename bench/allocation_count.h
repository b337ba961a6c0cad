// Counts the program's requests for memory, so that a benchmark can show
// that its timed loop makes none: it replaces the global operator new (and
// the matching operator delete). Include it in exactly one source file of a
// benchmark program.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

// Requests for memory made so far by the program.
inline std::atomic<long> allocation_count{0};

void* operator new(std::size_t size) {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
