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

TEST(MonteCarloBatches, ChainBatchesAreRunsOfConsecutiveSteps) {
    // Ten steps in three batches of 3, 3 and 4 steps: extreme at steps 0, 1
    // and 6 to 9. Shares 2/3, 0, 1 about P = 0.6: Σd² = 1/225 + 0.36 + 0.16,
    // / (2 × 3).
    std::vector<double> counts(3, 0.0);
    ChainBatchMeans means(10, 3, counts);
    for (bool extreme : {true, true, false, false, false, false, true, true, true, true}) {
        means.add(extreme);
    }
    EXPECT_EQ(counts, (std::vector<double>{2.0, 0.0, 4.0}));
    EXPECT_NEAR(means.standard_deviation(0.6), std::sqrt((1.0 / 225.0 + 0.52) / 6.0), 1e-15);

    // A chain that alternates: batches of every other step would see shares 1
    // and 0; runs of consecutive steps see one half each, the s.d. 0.
    std::vector<double> halves(2, 0.0);
    ChainBatchMeans alternating(8, 2, halves);
    for (int k = 0; k < 8; ++k) {
        alternating.add(k % 2 == 0);
    }
    EXPECT_EQ(halves, (std::vector<double>{2.0, 2.0}));
    EXPECT_EQ(alternating.standard_deviation(0.5), 0.0);

    // One batch: s.d. 0.
    std::vector<double> one(1, 0.0);
    ChainBatchMeans single(5, 1, one);
    for (int k = 0; k < 5; ++k) {
        single.add(k < 2);
    }
    EXPECT_EQ(one[0], 2.0);
    EXPECT_EQ(single.standard_deviation(0.4), 0.0);
}

TEST(MonteCarloBatches, ChainBatchCountAndBatchLengths) {
    struct Case {
        long plan_batches;
        long batches;
    };
    for (const Case& c : std::vector<Case>{{1, 1}, {31, 31}, {100, 100}, {316, 100}, {1000, 100}}) {
        EXPECT_EQ(chain_batch_count(c.plan_batches), c.batches) << c.plan_batches;
    }
    // A million steps run as 1,001,000: 100 batches of 10,010 steps. Every
    // step but the last falls into a batch before the last one's end.
    std::vector<double> counts(100, 0.0);
    ChainBatchMeans means(1001000, 100, counts);
    for (long k = 0; k < 1001000; ++k) {
        means.add(k % 10010 == 10009); // the last step of each batch
    }
    EXPECT_EQ(counts, std::vector<double>(100, 1.0));
}
