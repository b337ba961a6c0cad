// What the linkage-disequilibrium tests of a sample share: the count of
// replicate statistics at least as extreme as the observed one, batch by
// batch, with P and its standard deviation from the batch estimates, and the
// checks that open a test of one pair of loci. The statistic is
// S = −2 (lnL_LD − lnL_LE), so a smaller S is a stronger disequilibrium.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "datamodel/phendb.h"
#include "foundation/errors.h"
#include "foundation/limits.h"
#include "population/monte_carlo_batches.h"
#include "runenv/settings.h"

// A replicate statistic this close to the observed one counts towards P.
inline constexpr double LD_TIE_TOLERANCE = 1e-10;

class ExtremeCounter {
  public:
    // `estimates` must hold a place per batch of the plan.
    ExtremeCounter(const MonteCarloBatches& plan, std::vector<double>& estimates, double observed)
        : plan_(plan), estimates_(estimates), observed_(observed) {}

    // One replicate statistic; `impossible` counts it as extreme unseen.
    void add(double s, bool impossible) {
        if (impossible || s < observed_ || std::fabs(s - observed_) < LD_TIE_TOLERANCE) {
            ++extreme_;
        }
        ++done_;
        if (++in_batch_ == plan_.size) {
            estimates_[static_cast<std::size_t>(batch_++)] =
                static_cast<double>(extreme_) / static_cast<double>(plan_.size);
            extreme_ = 0;
            in_batch_ = 0;
        }
    }
    long done() const { return done_; }
    // The mean of the batch estimates.
    double p_value() const {
        double sum = 0.0;
        for (long k = 0; k < plan_.count; ++k) {
            sum += estimates_[static_cast<std::size_t>(k)];
        }
        return sum / static_cast<double>(plan_.count);
    }
    double standard_deviation() const {
        return batch_standard_deviation(estimates_, plan_.count, p_value());
    }

  private:
    MonteCarloBatches plan_;
    std::vector<double>& estimates_;
    double observed_;
    long extreme_ = 0;
    long in_batch_ = 0;
    long batch_ = 0;
    long done_ = 0;
};

// The checks that open a test of one pair: the selector must name two loci
// (ERROR 118, result `refused_selector`) and the list must hold individuals
// (ERROR 152, result CANNOT_BE_COMPUTED). The out-values start cleared. True
// to go on; otherwise `result` is the test's result.
inline bool pair_accepted(const char* place, const int* pair, const TPhenDB& phenotypes,
                          double refused_selector, long& done, double& statistic, double& ln_l_ld,
                          double& ln_l_le, double& result) {
    done = 0;
    statistic = 0.0;
    ln_l_ld = 0.0;
    ln_l_le = 0.0;
    if (pair[0] != 2) {
        E.report(ERROR, place, MessageCode::INVALID_NUMBER_OF_SELECTED_LOCI);
        result = refused_selector;
        return false;
    }
    if (phenotypes.IsEmpty() != 0) {
        E.report(ERROR, place, MessageCode::PHENOTYPE_DATA_BASE_IS_EMPTY);
        result = CANNOT_BE_COMPUTED;
        return false;
    }
    return true;
}

// Room for the batch estimates of the plan; false when they cannot be
// allocated (ERROR 0, and the P-value slot then says the test cannot be done).
inline bool batch_estimates_ready(const char* place, settings& run, const MonteCarloBatches& plan,
                                  std::vector<double>& estimates) {
    if (!batch_estimates_allocator(estimates, static_cast<std::size_t>(plan.count) + 2)) {
        E.report(ERROR, place, MessageCode::NOT_ENOUGH_MEMORY);
        run.ld_pvalue_slot = CANNOT_BE_COMPUTED;
        return false;
    }
    return true;
}
