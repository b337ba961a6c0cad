// Test support: while an instance lives, the batch estimates of the Monte
// Carlo tests cannot be allocated, as when memory runs out.
#pragma once

#include <cstddef>
#include <vector>

#include "population/monte_carlo_batches.h"

class FailingBatchAllocation {
  public:
    FailingBatchAllocation() : saved_(batch_estimates_allocator) {
        batch_estimates_allocator = [](std::vector<double>&, std::size_t) { return false; };
    }
    FailingBatchAllocation(const FailingBatchAllocation&) = delete;
    FailingBatchAllocation& operator=(const FailingBatchAllocation&) = delete;
    ~FailingBatchAllocation() { batch_estimates_allocator = saved_; }

  private:
    BatchEstimatesAllocator saved_;
};
