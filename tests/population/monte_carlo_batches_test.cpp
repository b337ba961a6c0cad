// The batch plan of the Monte Carlo tests and the standard deviation of P
// from the batch estimates.
#include "population/monte_carlo_batches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(MonteCarloBatches, PlansOfRequestedReplicates) {
    struct Case {
        long requested;
        long batches;
        long size;
        long total;
    };
    const std::vector<Case> cases = {
        {1000, 31, 33, 1023},
        {100000, 316, 317, 100172},
        {1, 1, 2, 2},
        {1000000, 1000, 1001, 1001000},
        {200000, 447, 448, 200256},
        {200001, 447, 448, 200256},
        {10000, 100, 101, 10100},
        {0, 1, 2, 2}, // raised to one replicate
        {-5, 1, 2, 2},
        {3, 1, 4, 4},
        {4, 2, 3, 6},
    };
    for (const Case& c : cases) {
        const MonteCarloBatches plan = monte_carlo_batches(c.requested);
        EXPECT_EQ(plan.count, c.batches) << c.requested;
        EXPECT_EQ(plan.size, c.size) << c.requested;
        EXPECT_EQ(plan.total(), c.total) << c.requested;
        EXPECT_GE(plan.total(), plan.requested) << c.requested;
    }
}

TEST(MonteCarloBatches, BatchCountIsTheExactIntegerRootOfLargeRequests) {
    // Around squares where a floating square root could round up.
    for (long root : {94906265L, 3037000499L}) {
        for (long n : {root * root - 1, root * root, root * root + 1}) {
            const MonteCarloBatches plan = monte_carlo_batches(n);
            // count² <= n < (count + 1)², without overflow.
            EXPECT_LE(plan.count, n / plan.count) << n;
            EXPECT_GT(plan.count + 1, n / (plan.count + 1)) << n;
        }
    }
}

TEST(MonteCarloBatches, StandardDeviationOfTheBatchEstimates) {
    // Estimates 0.1, 0.2, 0.3 about P = 0.2: Σd² = 0.02, / (2 × 3) -> √(1/300).
    const std::vector<double> estimates = {0.1, 0.2, 0.3, 99.0};
    EXPECT_NEAR(batch_standard_deviation(estimates, 3, 0.2), std::sqrt(1.0 / 300.0), 1e-15);
    // Only the first `batches` estimates count; one batch gives 0.
    EXPECT_EQ(batch_standard_deviation(estimates, 1, 0.5), 0.0);
}

TEST(MonteCarloBatches, EstimatesAreZeroedOrRefused) {
    std::vector<double> estimates = {4.0};
    ASSERT_TRUE(allocate_batch_estimates(estimates, 5));
    EXPECT_EQ(estimates, std::vector<double>(5, 0.0));
}
