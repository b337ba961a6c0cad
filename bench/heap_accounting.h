// Heap accounting for one benchmark program: replaces the global allocation
// functions so that the bytes held now and the highest level since the last
// reset can be read. Include it in one source file of the program only.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace heap_accounting {

inline std::atomic<long long> live{0};
inline std::atomic<long long> peak{0};

inline void* take(std::size_t n) {
    void* p = std::malloc(n > 0 ? n : 1);
    if (p != nullptr) {
        const long long now = live += static_cast<long long>(malloc_usable_size(p));
        long long high = peak.load();
        while (now > high && !peak.compare_exchange_weak(high, now)) {
        }
    }
    return p;
}

inline void give(void* p) {
    if (p != nullptr) {
        live -= static_cast<long long>(malloc_usable_size(p));
        std::free(p);
    }
}

// Starts a new measurement: the peak becomes the level held now, which is returned.
inline long long reset_peak() {
    peak = live.load();
    return live.load();
}

} // namespace heap_accounting

void* operator new(std::size_t n) {
    void* p = heap_accounting::take(n);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return heap_accounting::take(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return heap_accounting::take(n);
}
void operator delete(void* p) noexcept {
    heap_accounting::give(p);
}
void operator delete[](void* p) noexcept {
    heap_accounting::give(p);
}
void operator delete(void* p, std::size_t) noexcept {
    heap_accounting::give(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    heap_accounting::give(p);
}
