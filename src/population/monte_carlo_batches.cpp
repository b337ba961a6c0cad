/*
 * Supplies the parts of the Monte Carlo batch plans that are not inline: raising a request to at
 * least 1, allocating the batch sums, and judging a Markov chain's error. For a chain, the sums
 * stored batch by batch give a variance widened for correlation, from which come the standard
 * deviation and a correlation time. That time decides whether the chain was long enough and, if
 * not, how many steps to suggest.
 */
#include "population/monte_carlo_batches.h"

#include <algorithm>
#include <cmath>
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
        // Swapping with an empty vector also gives back storage held from before, which clear()
        // would keep.
        std::vector<double>().swap(estimates);
        return false;
    }
    return true;
}

BatchEstimatesAllocator batch_estimates_allocator = &allocate_batch_estimates;

// The scale grows until at most two digits are left, then the division rounds up: 12,345.2 becomes
// 12,346, scale 1,000, result 13,000. Values up to 99 keep scale 1 and are only rounded up to an
// integer.
long steps_to_ask(double steps) {
    // Far beyond any chain that a run can do; keeps the conversion in range.
    constexpr double kMostSteps = 1e15;
    const long n = static_cast<long>(std::ceil(std::min(steps, kMostSteps)));
    long scale = 1;
    while (n / scale >= 100) {
        scale *= 10;
    }
    return (n + scale - 1) / scale * scale;
}

std::string chain_too_short_note(long steps_needed) {
    return "(chain too short for this s.d.: ask for at least " + std::to_string(steps_needed) +
           " steps)";
}

double ChainBatchMeans::variance_of_mean(std::size_t first, double mean) const {
    if (batches_ < 2) {
        return 0.0;
    }
    double squares = 0.0;
    double lagged = 0.0;
    double previous = 0.0;
    for (long j = 0; j < batches_; ++j) {
        // Batches can differ by one step, so each sum is divided by its own batch's length.
        const double share = sums_[first + static_cast<std::size_t>(j)] /
                             static_cast<double>(boundary(j + 1) - boundary(j));
        const double d = share - mean;
        squares += d * d;
        if (j > 0) {
            lagged += previous * d;
        }
        previous = d;
    }
    const auto b = static_cast<double>(batches_);
    double variance = squares / (b * (b - 1.0));
    if (batches_ >= 3 && squares > 0.0) {
        // Deviations -0.15, -0.05, 0.05, 0.15 give squares 0.05 and lagged 0.0125, so r = 0.25 +
        // 1/4 = 0.5 and the variance triples. The upper limit of 0.9 keeps 1 - r away from 0 and
        // the factor at 19 or less.
        const double r = std::clamp(lagged / squares + 1.0 / b, 0.0, kMaxBatchCorrelation);
        variance *= (1.0 + r) / (1.0 - r);
    }
    return variance;
}

ChainError ChainBatchMeans::error(double p) const {
    ChainError e;
    const double variance = variance_of_mean(0, p);
    e.standard_deviation = std::sqrt(variance);
    const auto n = static_cast<double>(steps_);
    // Independent steps have a correlation time of 1/2.
    double correlation_time = 0.5;
    const double step_variance = p * (1.0 - p);
    // With P at 0 or 1 the steps show no variance to divide by, and only the log ratio can
    // lengthen the correlation time.
    if (step_variance > 0.0) {
        correlation_time = std::max(correlation_time, 0.5 * n * variance / step_variance);
    }
    // log_sum_ grows only when a batch closes, while log_squares_ grows at each step; the two
    // agree only once the last batch has ended.
    const double log_mean = log_sum_ / n;
    const double log_variance = log_squares_ / n - log_mean * log_mean;
    if (log_variance > kFlatLogRatioVariance) {
        const double log_variance_of_mean =
            variance_of_mean(static_cast<std::size_t>(batches_), log_mean);
        correlation_time =
            std::max(correlation_time, 0.5 * n * log_variance_of_mean / log_variance);
    }
    // For 1,000 steps, P = 0.5 and a variance of 0.01, the time is 0.5 x 1,000 x 0.01 / 0.25 = 20;
    // 64 x 20 = 1,280 steps are needed, and 1,300 are suggested.
    const double needed = kStepsPerCorrelationTime * correlation_time;
    if (n < needed) {
        e.steps_needed = steps_to_ask(needed);
    }
    return e;
}
