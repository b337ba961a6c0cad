// The batch plan of the Monte Carlo tests of a sample (linkage disequilibrium
// by permutation or resampling, Hardy-Weinberg by a Markov chain): N requested
// replicates or steps become B batches of b, B the truncated square root of N
// and b = N / B + 1, so that B x b >= N; the P-value's standard deviation
// comes from the spread of the B batch estimates. The steps of one Markov
// chain are cut into fewer batches of consecutive steps instead (see
// `ChainBatchMeans`). Holds no state of a test.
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

// The number of batches of consecutive steps that the s.d. of a P-value
// estimated from one Markov chain comes from: as many as the plan of the chain
// has (`plan_batches`), but no more than `kChainBatches`. Successive steps of a chain are
// correlated, on a locus with many alleles over thousands of steps, so a batch
// must be much longer than that for the spread of the batch estimates to
// measure the error of P; a million steps give batches of 10,000. A hundred
// batches still estimate the s.d. within about 7 %.
constexpr long kChainBatches = 100;

inline long chain_batch_count(long plan_batches) {
    return plan_batches < kChainBatches ? plan_batches : kChainBatches;
}

// The batch-means estimate of the s.d. of a P-value from one Markov chain:
// its `steps` counted steps, in their order, cut into `batches` runs of
// consecutive steps whose lengths differ by one at most (batch j holds the
// steps from j steps / batches to (j + 1) steps / batches, integer
// quotients). The s.d. is that of `batch_standard_deviation` over the
// batches' shares of extreme steps. The counts live in a vector that the
// caller allocates (`batch_estimates_allocator`), with a place per batch.
class ChainBatchMeans {
  public:
    // `batches` from 1 to `steps`; `counts` holds at least `batches` zeros.
    ChainBatchMeans(long steps, long batches, std::vector<double>& counts)
        : steps_(steps), batches_(batches), counts_(counts), end_(boundary(1)) {}

    // Takes the next counted step of the chain.
    void add(bool extreme) {
        if (extreme) {
            counts_[static_cast<std::size_t>(batch_)] += 1.0;
        }
        if (++step_ == end_ && batch_ + 1 < batches_) {
            ++batch_;
            end_ = boundary(batch_ + 1);
        }
    }

    // The s.d. of `p` (the share of extreme steps of the whole chain) once
    // every step is in; 0 for a single batch.
    double standard_deviation(double p) const {
        std::vector<double> shares(static_cast<std::size_t>(batches_));
        for (long j = 0; j < batches_; ++j) {
            shares[static_cast<std::size_t>(j)] =
                counts_[static_cast<std::size_t>(j)] /
                static_cast<double>(boundary(j + 1) - boundary(j));
        }
        return batch_standard_deviation(shares, batches_, p);
    }

  private:
    // The first step after batch j - 1: j steps / batches, without overflow
    // for any chain that a long counts.
    long boundary(long j) const {
        return j / batches_ * steps_ + (j % batches_) * (steps_ / batches_) +
               (j % batches_) * (steps_ % batches_) / batches_;
    }

    long steps_;
    long batches_;
    std::vector<double>& counts_;
    long batch_ = 0;
    long step_ = 0;
    long end_;
};

// Gives `estimates` n zeroed places; false when they cannot be allocated (the
// test is then not done). Tests put a failing allocation in its place to
// follow that path.
using BatchEstimatesAllocator = bool (*)(std::vector<double>& estimates, std::size_t n);
bool allocate_batch_estimates(std::vector<double>& estimates, std::size_t n);
extern BatchEstimatesAllocator batch_estimates_allocator;
