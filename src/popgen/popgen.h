// PopGenetics: the statistics layer shared by every sample. This build holds
// its process-wide allele database over all samples and, as a stand-in until
// the sample statistics are built, only the results of the mismatch
// computation that the expansion fits read; the statistics themselves are not
// built yet (see README).
#pragma once

#include <vector>

#include "datamodel/alldb.h"

class PopGenetics {
  public:
    // The alleles of all samples of a run; emptied at the start of a run list.
    static TAlleleDB globalAllelicDB;

    // Largest number of pairwise differences observed in the sample.
    int max_mismatch() const { return _maxMismatch; }
    // Largest mismatch class (up to twice max_mismatch()) whose expected
    // frequency under the sudden expansion model exceeds 1e-5; 0 when none.
    int exp_max_mismatch() const { return _expMaxMismatch; }
    // The observed mismatch histogram: the number of pairs of gene copies with
    // 0, 1, 2 ... differences, classes 0 to twice max_mismatch().
    const std::vector<int>& obs_mismatch() const { return _obsMismatch; }

  protected:
    // Stand-in fields, filled by the mismatch computation once it is built.
    int _maxMismatch = 0;
    int _expMaxMismatch = 0;
    std::vector<int> _obsMismatch;
};
