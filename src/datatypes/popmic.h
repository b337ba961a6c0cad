// PopulMicrosat: a sample of microsatellite data, one allele size per locus.
// It adds to the statistics layer the choice of the allele-size distance
// (number of loci with different sizes, or the sum of squared size
// differences) and the molecular diversity indices. The samples collection
// owns the object, which is never copied.
//
// Lifecycle: built from the generic sample; the driver sets _distanceMethod
// before each distance computation.
#pragma once

#include <fstream>

#include "popgen/popgen.h"
#include "population/popbase.h"

class settings;

// The size given to a missing allele while a row of distances is computed.
inline constexpr double MISSING_ALLELE_SIZE = -99999.0;

class PopulMicrosat : public PopGenetics {
  public:
    PopulMicrosat();
    // The sample read from the project, as a microsatellite sample.
    explicit PopulMicrosat(Population const& sample);
    PopulMicrosat(const PopulMicrosat&) = delete;
    PopulMicrosat& operator=(const PopulMicrosat&) = delete;
    ~PopulMicrosat() override = default;

    PopulMicrosat& operator=(Population const& sample);

    // _distanceMethod to 1, the diversity values to 0.
    void initialize_micr();

    // ---- Virtual slots ----
    // The within-sample analyses of the run's task mask, in their fixed
    // order, as sections of the result document and batch summary lines
    // (the frame is AllelicDriver).
    void test_methods(settings& run) override;
    // Sample size (WARNING 110) and haplotype count (ERROR 111). 1 when
    // nothing was reported.
    int check_data() override;
    // Over the usable loci where neither allele is missing: with method 0
    // the number of loci with different sizes, else the sum of squared size
    // differences (sizes read as decimal numbers). Lower triangle only. 1
    // when complete; 0 after ERROR 108 or 121, or on a stop request.
    int compute_distance_matrix(std::fstream* out, settings* run, int scaleByLoci) override;
    // The genotype comparison for unphased genotypes, else the comparison
    // of the haplotypes locus by locus. 1.
    int evaluate_polymorphism(settings const& run) override;

    // Mean number of pairwise differences (counted only under method 0)
    // and gene diversity over loci with their s.d. 1; 0 after ERROR 108 or
    // 136.
    int compute_molecular_diversity(settings& run);

    double _geneDiversityOverLoci = 0.0;
    double _sdGeneDiversityOverLoci = 0.0;
    // 0: number of loci with different allele sizes; else sum of squared
    // size differences.
    int _distanceMethod = 1;
};
