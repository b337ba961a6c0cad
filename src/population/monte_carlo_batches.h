// The batch plan of the Monte Carlo tests of a sample (linkage disequilibrium
// by permutation or resampling, Hardy-Weinberg by a Markov chain): N requested
// replicates or steps become B batches of b, B the truncated square root of N
// and b = N / B + 1, so that B x b >= N; the P-value's standard deviation
// comes from the spread of the B batch estimates. Holds no state of a test.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

struct MonteCarloBatches {
    long requested = 1; // N
    long count = 1;     // B
    long size = 2;      // b
    long total() const { return count * size; }
};

// The number of replicates or steps to run: a request below 1 is raised to
// 1, and the log says so ("\t<test>: <n> <units> asked for, 1 is done").
long at_least_one(long requested, const char* test, const char* units);

// The integer part of √n for n >= 0.
inline long truncated_square_root(long n) {
    long root = static_cast<long>(std::sqrt(static_cast<double>(n)));
    // The floating square root can be one off for large n: settle it exactly
    // (r * r <= n written as r <= n / r, which cannot overflow).
    while (root > 1 && root > n / root) {
        --root;
    }
    while (root + 1 <= n / (root + 1)) {
        ++root;
    }
    return root;
}

// The plan for n replicates; n below 1 is taken as 1 (see at_least_one), so
// there is always at least one batch.
inline MonteCarloBatches monte_carlo_batches(long n) {
    MonteCarloBatches plan;
    plan.requested = n < 1 ? 1 : n;
    plan.count = truncated_square_root(plan.requested);
    plan.size = plan.requested / plan.count + 1;
    return plan;
}

// The plan of the likelihood-ratio test with inbreeding: B = trunc(√n)
// batches of n / B + 1, and for n below 1 (B 0) one batch of one.
inline MonteCarloBatches permutation_batches_at_least_one(long n) {
    MonteCarloBatches plan;
    plan.requested = n < 0 ? 0 : n;
    plan.count = truncated_square_root(plan.requested);
    if (plan.count == 0) {
        plan.count = 1;
        plan.size = 1;
    } else {
        plan.size = plan.requested / plan.count + 1;
    }
    return plan;
}

// √(Σ(estimate − p)² / ((B − 1) B)) over the first `batches` estimates; 0 for
// a single batch.
inline double batch_standard_deviation(const std::vector<double>& estimates, long batches,
                                       double p) {
    if (batches < 2) {
        return 0.0;
    }
    double sum = 0.0;
    for (long k = 0; k < batches; ++k) {
        const double d = estimates[static_cast<std::size_t>(k)] - p;
        sum += d * d;
    }
    return std::sqrt(sum / (static_cast<double>(batches - 1) * static_cast<double>(batches)));
}

// Gives `estimates` n zeroed places; false when they cannot be allocated (the
// test is then not done). Tests put a failing allocation in its place to
// follow that path.
using BatchEstimatesAllocator = bool (*)(std::vector<double>& estimates, std::size_t n);
bool allocate_batch_estimates(std::vector<double>& estimates, std::size_t n);
extern BatchEstimatesAllocator batch_estimates_allocator;
