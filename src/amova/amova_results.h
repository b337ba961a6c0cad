// amova_results: the record of one analysis of molecular variance (design,
// degrees of freedom, variance components and fixation indices) that the
// project keeps for the locus-by-locus tables. Stand-in until the AMOVA is
// built: an empty record, which the AMOVA replaces; nothing is to be added
// to it meanwhile.
#pragma once

class amova_results {
  public:
    amova_results() = default;
};
