/*
 * Fills a vector with zeros, reached through a function pointer; false means there was no memory.
 */
#include "samples/monte_carlo_batches.h"

#include <new>

bool allocate_batch_estimates(std::vector<double>& estimates, std::size_t n) {
    try {
        estimates.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        // Swapping with an empty vector also gives back storage, which clear() need not do.
        std::vector<double>().swap(estimates);
        return false;
    }
    return true;
}

BatchEstimatesAllocator batch_estimates_allocator = &allocate_batch_estimates;
