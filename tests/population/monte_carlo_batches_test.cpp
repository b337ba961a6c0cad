// The batch plan of the Monte Carlo tests and the standard deviation of P
// from the batch estimates.
#include "population/monte_carlo_batches.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// Feeds a chain's steps to `means`: each step's extreme flag and log ratio.
void feed(ChainBatchMeans& means, const std::vector<bool>& extreme,
          const std::vector<double>& log_ratio) {
    for (size_t k = 0; k < extreme.size(); ++k) {
        means.add(extreme[k], log_ratio[k]);
    }
}

} // namespace

TEST(MonteCarloBatches, ChainBatchesAreRunsOfConsecutiveSteps) {
    // Ten steps in three batches of 3, 3 and 4 steps: extreme at steps 0, 1
    // and 6 to 9. Shares 2/3, 0, 1 about P = 0.6: Σd² = 1/225 + 0.36 + 0.16,
    // / (2 × 3). Successive deviations 1/15, -3/5, 2/5 give a lag-1
    // correlation of -0.28 / 0.5244 + 1/3 < 0: nothing to widen.
    std::vector<double> sums(ChainBatchMeans::places(3), 0.0);
    ChainBatchMeans means(10, 3, sums);
    feed(means, {true, true, false, false, false, false, true, true, true, true},
         std::vector<double>(10, 0.0));
    EXPECT_EQ(std::vector<double>(sums.begin(), sums.begin() + 3),
              (std::vector<double>{2.0, 0.0, 4.0}));
    EXPECT_NEAR(means.error(0.6).standard_deviation, std::sqrt((1.0 / 225.0 + 0.52) / 6.0), 1e-15);

    // A chain that alternates: batches of every other step would see shares 1
    // and 0; runs of consecutive steps see one half each, the s.d. 0.
    std::vector<double> halves(ChainBatchMeans::places(2), 0.0);
    ChainBatchMeans alternating(8, 2, halves);
    for (int k = 0; k < 8; ++k) {
        alternating.add(k % 2 == 0, 0.0);
    }
    EXPECT_EQ(halves[0], 2.0);
    EXPECT_EQ(halves[1], 2.0);
    EXPECT_EQ(alternating.error(0.5).standard_deviation, 0.0);

    // One batch: s.d. 0.
    std::vector<double> one(ChainBatchMeans::places(1), 0.0);
    ChainBatchMeans single(5, 1, one);
    for (int k = 0; k < 5; ++k) {
        single.add(k < 2, 0.0);
    }
    EXPECT_EQ(one[0], 2.0);
    EXPECT_EQ(single.error(0.4).standard_deviation, 0.0);
}

TEST(MonteCarloBatches, CorrelatedBatchesWidenTheStandardDeviation) {
    struct Case {
        const char* name;
        std::vector<bool> shares; // one step per batch, extreme or not
        double p;
        double sd;
    };
    const std::vector<Case> cases = {
        // 0, 0, 1, 1 about 1/2: Σd² = 1, Σ d_j d_(j+1) = 1/4, r = 1/4 + 1/4;
        // variance 1 / (4 × 3) × (1 + r) / (1 - r) = 1/4.
        {"a chain that stays, then moves", {false, false, true, true}, 0.5, 0.5},
        // 0, 1, 0, 1: Σ d_j d_(j+1) = -3/4, r = -3/4 + 1/4 < 0: 1/12 unwidened.
        {"successive batches that alternate",
         {false, true, false, true},
         0.5,
         std::sqrt(1.0 / 12.0)},
        // Twenty zeros, twenty ones: Σd² = 10, Σ d_j d_(j+1) = 38/4 - 1/4, r =
        // 0.925 + 0.025, held at 0.9: 10 / (40 × 39) × 19.
        {"a correlation held at its bound",
         [] {
             std::vector<bool> v(40, false);
             std::fill(v.begin() + 20, v.end(), true);
             return v;
         }(),
         0.5, std::sqrt(190.0 / 1560.0)},
    };
    for (const Case& c : cases) {
        const long n = static_cast<long>(c.shares.size());
        std::vector<double> sums(ChainBatchMeans::places(n), 0.0);
        ChainBatchMeans means(n, n, sums);
        feed(means, c.shares, std::vector<double>(c.shares.size(), 0.0));
        EXPECT_NEAR(means.error(c.p).standard_deviation, c.sd, 1e-12) << c.name;
    }
}

TEST(MonteCarloBatches, ChainTooShortForItsStandardDeviation) {
    struct Case {
        const char* name;
        long batches;
        std::vector<bool> extreme;
        std::vector<double> log_ratio;
        double p;
        long steps_needed;
    };
    const std::vector<double> flat(8, 0.0);
    const std::vector<bool> never(8, false);
    const std::vector<bool> late = {false, false, false, false, true, true, true, true};
    std::vector<double> tiny(64, 1e-9);
    std::fill(tiny.begin() + 32, tiny.end(), 0.0);
    std::vector<double> slow(6400, 5.0);
    std::fill(slow.begin() + 3200, slow.end(), 7.0);
    std::vector<double> quick(6400, 5.0);
    for (size_t k = 1; k < quick.size(); k += 2) {
        quick[k] = 6.0;
    }
    const std::vector<Case> cases = {
        // Four batches of 2 steps, extreme in the last two: variance of P
        // 1/4 (see above), of one step 1/4: correlation time 8 × (1/4) /
        // (2 × 1/4) = 4; 64 × 4 = 256 steps, asked for as 260.
        {"extreme steps that stay together", 4, late, flat, 0.5, 260},
        // P 0: the log ratio, 0 then 2 (from 1 then 3), shows the same: its
        // batch means 0, 0, 2, 2 about 1 give a variance of the mean of 1, its
        // steps a variance of 1: correlation time 8 × 1 / 2.
        {"a log ratio that moves once", 4, never, {1, 1, 1, 1, 3, 3, 3, 3}, 0.0, 260},
        // 64 steps whose log ratio moves once, by less than the tolerance
        // of ties: flat, and 64 steps are more than 32.
        {"a log ratio within the tolerance", 4, std::vector<bool>(64, false), tiny, 0.0, 0},
        // 6400 steps in 32 batches of 200: a log ratio that moves at every
        // step leaves equal batch means, a correlation time below that of
        // independent steps, taken as 1/2: 32 steps suffice.
        {"a log ratio that moves at every step", 32, std::vector<bool>(6400, false), quick, 0.0, 0},
        // The same steps with the log ratio that moves once, half-way: batch
        // means 0 (16 times) then 2 about 1, Σd² = 32, Σ d_j d_(j+1) = 29, r =
        // 29/32 + 1/32, held at 0.9: variance of the mean 32 / (32 × 31) ×
        // 19; of one step 1: correlation time 3200 × 19 / 31 = 1961.3; × 64 =
        // 125,522, asked for as 130,000.
        {"a log ratio that moves once in a long chain", 32, std::vector<bool>(6400, false), slow,
         0.0, 130000},
        // A single batch measures nothing: the correlation time is taken as
        // 1/2, and 4 steps are fewer than 32.
        {"a single batch", 1, {true, false, true, false}, {0, 0, 0, 0}, 0.5, 32},
    };
    for (const Case& c : cases) {
        const long n = static_cast<long>(c.extreme.size());
        std::vector<double> sums(ChainBatchMeans::places(c.batches), 0.0);
        ChainBatchMeans means(n, c.batches, sums);
        feed(means, c.extreme, c.log_ratio);
        EXPECT_EQ(means.error(c.p).steps_needed, c.steps_needed) << c.name;
    }
}

TEST(MonteCarloBatches, StepsToAskForAreRoundedUpToTwoDigits) {
    struct Case {
        double steps;
        long asked;
    };
    for (const Case& c : std::vector<Case>{{32.0, 32},
                                           {99.2, 100},
                                           {256.0, 260},
                                           {96234.0, 97000},
                                           {100000.0, 100000},
                                           {100001.0, 110000},
                                           {1234567.0, 1300000}}) {
        EXPECT_EQ(steps_to_ask(c.steps), c.asked) << c.steps;
    }
    EXPECT_EQ(chain_too_short_note(97000),
              "(chain too short for this s.d.: ask for at least 97000 steps)");
}

TEST(MonteCarloBatches, ChainBatchCountAndBatchLengths) {
    struct Case {
        long plan_batches;
        long batches;
    };
    for (const Case& c : std::vector<Case>{{1, 1}, {31, 31}, {32, 32}, {100, 32}, {1000, 32}}) {
        EXPECT_EQ(chain_batch_count(c.plan_batches), c.batches) << c.plan_batches;
    }
    // A million steps run as 1,001,000: 32 batches of 31,281 or 31,282
    // steps, batch j ending before step (j + 1) × 1,001,000 / 32. Every step
    // but the last falls into a batch before the last one's end.
    std::vector<double> sums(ChainBatchMeans::places(32), 0.0);
    ChainBatchMeans means(1001000, 32, sums);
    long next_end = 1001000 / 32;
    long j = 0;
    for (long k = 0; k < 1001000; ++k) {
        const bool last_of_batch = k + 1 == next_end;
        means.add(last_of_batch, 0.0);
        if (last_of_batch) {
            ++j;
            next_end = (j + 1) * 1001000 / 32;
        }
    }
    EXPECT_EQ(std::vector<double>(sums.begin(), sums.begin() + 32), std::vector<double>(32, 1.0));
}
