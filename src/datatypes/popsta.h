// PopulStandard: a sample of standard multi-allelic data or of haplotype
// frequencies (and of any other data type). It adds to the statistics
// layer the number of loci with different alleles as the distance between
// haplotypes and the molecular diversity indices, which it keeps in its own
// fields. The samples collection owns the object, which is never copied.
#pragma once

#include <fstream>

#include "popgen/popgen.h"
#include "population/popbase.h"

class settings;

class PopulStandard : public PopGenetics {
  public:
    PopulStandard() = default;
    // The sample read from the project, as a standard sample.
    explicit PopulStandard(Population const& sample);
    PopulStandard(const PopulStandard&) = delete;
    PopulStandard& operator=(const PopulStandard&) = delete;
    ~PopulStandard() override = default;

    PopulStandard& operator=(Population const& sample);

    // ---- Virtual slots ----
    // The within-sample analyses of the run's task mask, in their fixed
    // order, as sections of the result document and batch summary lines
    // (the frame is AllelicDriver).
    void test_methods(settings& run) override;
    // Sample size (WARNING 110) and haplotype count (WARNING 111). 1 when
    // nothing was reported.
    int check_data() override;
    // The number of usable loci at which two haplotypes carry different
    // alleles, neither of them missing. Lower triangle only. 1 when
    // complete; 0 after ERROR 108, or on a stop request.
    int compute_distance_matrix(std::fstream* out, settings* run, int scaleByLoci) override;
    // The genotype comparison for unphased genotypes, else the comparison
    // of the haplotypes locus by locus. 1.
    int evaluate_polymorphism(settings const& run) override;

    // Mean number of pairwise differences and gene diversity over loci
    // with their s.d., into the four fields below (pi() of the statistics
    // layer stays 0). 1; 0 after ERROR 108 or 136.
    int compute_molecular_diversity(settings& run);

    double _geneDiversityOverLoci = 0.0;
    double _sdGeneDiversityOverLoci = 0.0;
    double _meanPairwiseDiff = 0.0;
    double _sdMeanPairwiseDiff = 0.0;
};
