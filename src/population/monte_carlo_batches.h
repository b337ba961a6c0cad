// The batch plan of the Monte Carlo tests of a sample (linkage disequilibrium
// by permutation or resampling, Hardy-Weinberg by a Markov chain): N requested
// replicates or steps become B batches of b, B the truncated square root of N
// and b = N / B + 1, so that B x b >= N; the P-value's standard deviation
// comes from the spread of the B batch estimates. The steps of one Markov
// chain are cut into fewer batches of consecutive steps instead, which also
// tell whether the chain is long enough for its s.d. (see
// `ChainBatchMeans`). Holds no state of a test.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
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
// has (`plan_batches`), but no more than `kChainBatches`. Successive steps of a
// chain are correlated, on a locus with many alleles over thousands of steps,
// so the batches are few and long, and the correlation that is left between
// successive batches widens the s.d. (see `ChainBatchMeans`).
constexpr long kChainBatches = 32;

inline long chain_batch_count(long plan_batches) {
    return plan_batches < kChainBatches ? plan_batches : kChainBatches;
}

// A chain is long enough for its s.d. when it runs at least this many times
// its correlation time: each of its 32 batches then spans two correlation
// times, and the chain holds at least 32 independent steps.
constexpr double kStepsPerCorrelationTime = 2.0 * static_cast<double>(kChainBatches);

// The correlation between successive batches that the s.d. takes into
// account at most: above it the batches say little about the error of P,
// and the chain is far too short for them anyway.
constexpr double kMaxBatchCorrelation = 0.9;

// The log-probability of the chain state counts as constant while its
// variance over the steps stays below this (the square of the tolerance
// within which a table counts as probable as the observed one): a chain
// that moves only between equally probable tables.
constexpr double kFlatLogRatioVariance = 1e-12;

// The Monte Carlo error of one chain's P-value: its s.d., and the steps to
// ask for when the chain is too short for that s.d. to measure its error (0
// when it is long enough).
struct ChainError {
    double standard_deviation = 0.0;
    long steps_needed = 0;
};

// The number of steps to ask for, at least `steps`: rounded up to two
// significant digits (96,234 -> 97,000), a number a user can type.
long steps_to_ask(double steps);

// The note that a locus's or pair's line carries after its s.d. when the
// chain was too short: "(chain too short for this s.d.: ask for at least N
// steps)".
std::string chain_too_short_note(long steps_needed);

// The Monte Carlo error of a P-value from one Markov chain, by batch means:
// its `steps` counted steps, in their order, cut into `batches` runs of
// consecutive steps whose lengths differ by one at most (batch j holds the
// steps from j steps / batches to (j + 1) steps / batches, integer
// quotients). Each batch keeps its count of extreme steps and the sum of the
// chain state's log-probability relative to the observed data (the log
// ratio), in a vector that the caller allocates (`batch_estimates_allocator`),
// with `places(batches)` places.
//
// The s.d. is that of `batch_standard_deviation` over the batches' shares of
// extreme steps, widened by the correlation r between successive batches,
// which a chain that moves slowly leaves: the variance times (1 + r) / (1 -
// r), r the lag-1 correlation of the batch shares plus 1 / batches (what
// that correlation lacks, on average, when measured about the chain's own
// P), taken between 0 and `kMaxBatchCorrelation`. From 3 batches on.
//
// The chain's correlation time is the number of its steps that count as one
// independent step: steps x variance of P / (2 x variance of one step), the
// larger of that of the extreme steps (whose variance is P (1 - P)) and that
// of the log ratio, each with the widened variance of its batch means. The
// log ratio moves whatever P is: a chain that never reaches an extreme table
// (P 0, s.d. 0) still shows whether it has mixed. The chain is too short for
// its s.d. when its steps are fewer than `kStepsPerCorrelationTime` times its
// correlation time (taken as at least 1/2, the time of independent steps);
// the steps to ask for are that product, by `steps_to_ask`.
class ChainBatchMeans {
  public:
    static std::size_t places(long batches) { return 2 * static_cast<std::size_t>(batches); }

    // `batches` from 1 to `steps`; `sums` holds at least `places(batches)`
    // places, which the batches fill as they end.
    ChainBatchMeans(long steps, long batches, std::vector<double>& sums)
        : steps_(steps), batches_(batches), sums_(sums), end_(boundary(1)) {}

    // Takes the next of the chain's `steps` counted steps: whether its table
    // is at least as extreme as the observed one, and its log ratio.
    void add(bool extreme, long double log_ratio) {
        if (step_ == 0) {
            origin_ = log_ratio;
        }
        const auto shifted = static_cast<double>(log_ratio - origin_);
        if (extreme) {
            batch_extreme_ += 1.0;
        }
        batch_log_sum_ += shifted;
        log_squares_ += shifted * shifted;
        if (++step_ == end_) {
            close_batch();
        }
    }

    // The s.d. of `p` (the share of extreme steps of the whole chain) once
    // every step is in, and the steps to ask for when the chain is too
    // short; s.d. 0 for a single batch.
    ChainError error(double p) const;

  private:
    // The first step after batch j - 1: j steps / batches, without overflow
    // for any chain that a long counts.
    long boundary(long j) const {
        return j / batches_ * steps_ + (j % batches_) * (steps_ / batches_) +
               (j % batches_) * (steps_ % batches_) / batches_;
    }

    // Stores the batch just ended and starts the next one.
    void close_batch() {
        const auto j = static_cast<std::size_t>(batch_);
        sums_[j] = batch_extreme_;
        sums_[static_cast<std::size_t>(batches_) + j] = batch_log_sum_;
        log_sum_ += batch_log_sum_;
        batch_extreme_ = 0.0;
        batch_log_sum_ = 0.0;
        ++batch_;
        end_ = batch_ < batches_ ? boundary(batch_ + 1) : 0;
    }

    // The widened variance of the mean of a series from its batch means
    // (`first` the place of batch 0's sum in `sums_`) about `mean`.
    double variance_of_mean(std::size_t first, double mean) const;

    long steps_;
    long batches_;
    std::vector<double>& sums_;
    long batch_ = 0;
    long step_ = 0;
    long end_;
    // The log ratio of the first counted step, from which the sums are
    // taken, so that they hold no large common part.
    long double origin_ = 0.0L;
    // The current batch's extreme steps and sum of log ratios.
    double batch_extreme_ = 0.0;
    double batch_log_sum_ = 0.0;
    // Over the batches ended, and the squares over every step.
    double log_sum_ = 0.0;
    double log_squares_ = 0.0;
};

// Gives `estimates` n zeroed places; false when they cannot be allocated (the
// test is then not done). Tests put a failing allocation in its place to
// follow that path.
using BatchEstimatesAllocator = bool (*)(std::vector<double>& estimates, std::size_t n);
bool allocate_batch_estimates(std::vector<double>& estimates, std::size_t n);
extern BatchEstimatesAllocator batch_estimates_allocator;
