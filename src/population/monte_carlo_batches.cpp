#include "population/monte_carlo_batches.h"

#include <new>
#include <ostream>

#include "foundation/errors.h"

long at_least_one(long requested, const char* test, const char* units) {
    if (requested >= 1) {
        return requested;
    }
    engine_log() << "\t" << test << ": " << requested << " " << units << " asked for, 1 is done"
                 << std::endl;
    return 1;
}

bool allocate_batch_estimates(std::vector<double>& estimates, std::size_t n) {
    try {
        estimates.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        std::vector<double>().swap(estimates);
        return false;
    }
    return true;
}

BatchEstimatesAllocator batch_estimates_allocator = &allocate_batch_estimates;
