// TPhaseConfigurations: the distinct phase configurations of one individual
// that the Gibbs sampler has met, each with the number of samples that showed
// it, in the order of their first appearance (or by decreasing count once
// sorted). A configuration is kept as the allele entries (and repeat numbers)
// of its two gametes, not as a whole individual, so that a long sampling run
// costs memory for each distinct configuration only, never for each sample.
#pragma once

#include <vector>

#include "phase/gp_gibbs_individual.h"

class TPhaseConfigurations {
  public:
    TPhaseConfigurations() = default;

    // Counts the individual's current configuration: one more sample for the
    // first listed configuration equal to it (TGenotIndividual::operator== of
    // the listed one), else a new configuration sampled once.
    void record(const TGenotIndividual& ind);
    // Orders the list by decreasing count as the container sort does: the
    // first of the most frequent configurations leads.
    void sort();

    int size() const { return static_cast<int>(counts_.size()); }
    // Count of the configuration at list position k.
    int count(const int& k) const {
        return counts_[static_cast<size_t>(order_[static_cast<size_t>(k)])];
    }
    // Allele entries of gamete g (0 or 1) of the configuration at position k.
    const int* alleles(const int& k, const int& g) const;
    // A copy of `ind` (the same individual in any configuration) holding the
    // configuration at position k with its count.
    TGenotIndividual individual(const int& k, const TGenotIndividual& ind) const;

  private:
    // Values of configuration c: first gamete's alleles, second's, then
    // their repeat numbers when the gametes have them.
    const int* values(int c) const { return values_.data() + static_cast<size_t>(c) * stride_; }

    int loci_ = 0;
    bool repeats_ = false;
    size_t stride_ = 0;
    std::vector<int> values_;
    std::vector<int> counts_;
    std::vector<int> order_; // list position -> stored configuration
};

// Draws one configuration of the list, each with probability count / n (a
// real division), walking the list in order; when the counts do not reach
// the draw, the first. Returns its list position.
int getRandomPhase(const TPhaseConfigurations& list, const int& n);
