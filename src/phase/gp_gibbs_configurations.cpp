/*
 * Tallies how often each phase configuration of one individual turns up and draws one in
 * proportion to its tally. Values and counts are appended to flat arrays and stay in place;
 * sorting rearranges order_ alone, through which list positions are resolved.
 */
#include "phase/gp_gibbs_configurations.h"

#include <cassert>

#include "foundation/containers.h"

void TPhaseConfigurations::record(const TGenotIndividual& ind) {
    const int n = ind.first_.nb_loci();
    // The first record fixes the layout: 3 loci with repeats give a stride of 12, so configuration
    // 2 starts at value 24.
    if (counts_.empty()) {
        loci_ = n;
        repeats_ = ind.first_.has_repeats();
        stride_ = static_cast<size_t>(n) * (repeats_ ? 4 : 2);
    }
    assert(n == loci_);
    const int* x1 = ind.first_.allele_entries();
    const int* x2 = ind.second_.allele_entries();
    for (int c = 0; c < size(); ++c) {
        const int* v = values(c);
        // The listed configuration goes first because samePhase skips the loci missing in its
        // first pair.
        if (TGenotIndividual::samePhase(v, v + loci_, x1, x2, loci_)) {
            ++counts_[static_cast<size_t>(c)];
            return;
        }
    }
    values_.insert(values_.end(), x1, x1 + n);
    values_.insert(values_.end(), x2, x2 + n);
    if (repeats_) {
        values_.insert(values_.end(), ind.first_.repeat_numbers(), ind.first_.repeat_numbers() + n);
        values_.insert(values_.end(), ind.second_.repeat_numbers(),
                       ind.second_.repeat_numbers() + n);
    }
    // size() must be read before counts_ grows, or the stored index would be one too high.
    order_.push_back(size());
    counts_.push_back(1);
}

void TPhaseConfigurations::sort() {
    container_quicksort(size(), order_.data(), [this](int a, int b) {
        return counts_[static_cast<size_t>(a)] > counts_[static_cast<size_t>(b)];
    });
}

const int* TPhaseConfigurations::alleles(const int& k, const int& g) const {
    return values(order_[static_cast<size_t>(k)]) + (g == 0 ? 0 : loci_);
}

TGenotIndividual TPhaseConfigurations::individual(const int& k, const TGenotIndividual& ind) const {
    TGenotIndividual out(ind);
    const int* v = values(order_[static_cast<size_t>(k)]);
    out.first_.alleles_.assign(v, v + loci_);
    out.second_.alleles_.assign(v + loci_, v + 2 * loci_);
    if (repeats_) {
        out.first_.repeats_.assign(v + 2 * loci_, v + 3 * loci_);
        out.second_.repeats_.assign(v + 3 * loci_, v + 4 * loci_);
    }
    out.count_ = count(k);
    if (out.work_alleles1_ != nullptr) {
        out.useOwnViews();
    }
    return out;
}

int getRandomPhase(const TPhaseConfigurations& list, const int& n) {
    const double u = gibbs_uniform();
    double sum = 0.0;
    for (int k = 0; k < list.size(); ++k) {
        // Counts 6, 3 and 1 with n = 10 give sums 0.6, 0.9 and 1.0, so a draw of 0.7 returns
        // position 1.
        sum += static_cast<double>(list.count(k)) / static_cast<double>(n);
        if (u <= sum) {
            return k;
        }
    }
    return 0;
}
